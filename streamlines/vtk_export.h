#pragma once

#include <cstdio>
#include <string>
#include <vector>

struct Streamline;
struct StreamlineSet;
struct StreamlineStore;

// Method numbers of the export, as the control panel numbers the methods.
constexpr int kExportEuler = 10;
constexpr int kExportRungeKutta = 20;
constexpr int kExportEvenlySpaced = 30;
// The methods in the order the file holds them.
constexpr int kExportMethods[3] = {kExportEuler, kExportRungeKutta, kExportEvenlySpaced};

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

// One set's share of an export, formatted apart from the file so that the sets of many time steps
// can be formatted on many threads while one thread writes them in file order.
struct ExportPart {
  std::string points;           // "x y z\n" per point of every exported line, shortest round-trip spelling
  std::vector<int> lineSizes;   // points of each exported line (two or more), in the set's order
  std::vector<int> lineIndices; // each exported line's index in the set's lines
};

// The part of `set` (null: a step without lines): its lines of two or more points. Floats are
// spelled as the shortest text that reads back as the same float (std::to_chars).
ExportPart formatExportPart(const StreamlineSet* set);

// Writes a streamline export from parts handed over in file order. The points and the polyline
// cells go to two temporary files as the parts come (the counts in the file's header are known
// only at the end); finish() writes the header, copies the two and adds the cell arrays.
class VtkLinesWriter {
public:
  VtkLinesWriter() = default;
  ~VtkLinesWriter();
  VtkLinesWriter(const VtkLinesWriter&) = delete;
  VtkLinesWriter& operator=(const VtkLinesWriter&) = delete;

  // Creates the temporary files, in the folder of `besidePath` when it can (the export's own
  // disk), else (and for an empty path) in the system's temporary folder. False when neither works (errno says why).
  bool open(const std::string& besidePath);
  // The next part of the file, with its method (kExportEuler, ...) and 1-based time step. False
  // when a write failed.
  bool add(const ExportPart& part, int method, int timestep);
  // Writes the whole file to `out`: header, points, cells and cell arrays. False when a write
  // failed.
  bool finish(const std::string& title, std::FILE* out, ExportCounts* counts = nullptr);

private:
  std::FILE* points_ = nullptr;
  std::FILE* cells_ = nullptr;
  long pointCount_ = 0;
  std::vector<int> methods_;
  std::vector<int> timesteps_;
  std::vector<int> indices_;
  std::string buffer_;
  bool failed_ = false;
};

// Parts kept on disk until their turn in the file: put them in order, rewind, take them back in
// the same order. The export holds the Runge-Kutta and evenly spaced parts here while the Euler
// parts of every step are written first, so that its memory does not grow with the file.
class ExportPartSpill {
public:
  ExportPartSpill() = default;
  ~ExportPartSpill();
  ExportPartSpill(const ExportPartSpill&) = delete;
  ExportPartSpill& operator=(const ExportPartSpill&) = delete;

  // A temporary file beside `besidePath`, as VtkLinesWriter::open makes them. False (errno says
  // why) when none can be made.
  bool open(const std::string& besidePath);
  bool put(const ExportPart& part);
  bool rewind();
  // The next part put; false at the end or when a read failed.
  bool next(ExportPart& part);

private:
  std::FILE* file_ = nullptr;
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
