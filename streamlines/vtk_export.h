#pragma once

#include <cstdio>
#include <string>
#include <vector>

struct Streamline;
struct StreamlineStore;

// Method numbers of the export, as the control panel numbers the methods.
constexpr int kExportEuler = 10;
constexpr int kExportRungeKutta = 20;
constexpr int kExportEvenlySpaced = 30;

// One exported line with its cell values.
struct ExportedLine {
  const Streamline* line;
  int method;   // kExportEuler, kExportRungeKutta or kExportEvenlySpaced
  int timestep; // 1-based
  int index;    // index in the set's lines
};

// The lines an export writes, in file order: every line with two or more points of every set,
// the Euler sets of time steps 1..T, then the Runge-Kutta sets, then the evenly spaced sets.
std::vector<ExportedLine> exportedLines(const StreamlineStore& store);

struct ExportCounts {
  long lines = 0;  // polyline cells written
  long points = 0; // points written
};

// Writes the store as one legacy VTK file (ASCII, DATASET POLYDATA) to an open stream: every
// line with two or more points of every set's `lines`, as one polyline cell each, in this order:
// the Euler sets of time steps 1..T, then the Runge-Kutta sets, then the evenly spaced sets; in
// each set the lines in their order. Points are the lines' (x, y, z) in world units. Integer
// cell arrays: `method` (10, 20, 30), `timestep` (1-based) and `line` (index in the set's lines).
// `title` becomes the header's second line (cut to one line of at most 255 characters).
// Returns false when a write failed.
bool writeStreamlinesVtk(const StreamlineStore& store, const std::string& title, std::FILE* out,
                         ExportCounts* counts = nullptr);

// Removes `path` if it is a regular file (what a failed write leaves); anything else stays.
void removePartialFile(const std::string& path);

// The same into the file `path`, written aside (base/output_file.h) and put in place, replacing an
// earlier file, only when complete. On false `error` is one line naming the file and the
// system's reason, and `path` keeps what it held.
bool writeStreamlinesVtkFile(const StreamlineStore& store, const std::string& title, const std::string& path,
                             std::string& error, ExportCounts* counts = nullptr);
