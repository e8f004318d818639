/*
 * Parses a file from top to bottom in one pass and stops at the first mismatch, giving the reason
 * as text. The four header lines are compared as whole lines; after them the values are read as
 * words separated by white space, so line breaks there are not checked. Points come first because
 * the cell indices are checked against their number, and the number of cells in turn fixes the
 * length of the arrays.
 */
#pragma once

// A strict reader of the legacy VTK files the export writes (ASCII POLYDATA with POINTS, LINES
// and integer FIELD arrays in CELL_DATA), for the tests: every count is checked against what
// follows it.

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "base/point3.h"

// Entry c of each array in cellArrays belongs to lines[c], whose values are indices into points.
struct VtkPolylines {
  std::string title;
  std::vector<Point3> points;
  std::vector<std::vector<long>> lines;
  std::map<std::string, std::vector<long>> cellArrays;
};

// On failure, out keeps whatever was read up to then. A file that cannot be opened fails at the
// first getline and is reported as a bad first line with no text after it.
inline bool readVtkPolylines(const std::string& path, VtkPolylines& out, std::string& error) {
  std::ifstream in(path);
  std::string line;
  auto fail = [&](const std::string& why) {
    error = why;
    return false;
  };
  if (!std::getline(in, line) || line != "# vtk DataFile Version 3.0")
    return fail("bad first line: " + line);
  if (!std::getline(in, out.title))
    return fail("no title");
  if (!std::getline(in, line) || line != "ASCII")
    return fail("not ASCII: " + line);
  if (!std::getline(in, line) || line != "DATASET POLYDATA")
    return fail("not POLYDATA: " + line);
  std::string word, type;
  long count = -1;
  if (!(in >> word >> count >> type) || word != "POINTS" || type != "float" || count < 0)
    return fail("bad POINTS");
  out.points.resize(count);
  for (Point3& p : out.points) {
    if (!(in >> p.x >> p.y >> p.z))
      return fail("short POINTS");
  }
  long size = -1;
  if (!(in >> word >> count >> size) || word != "LINES")
    return fail("bad LINES");
  // The size in the LINES header counts the length word of each cell as well as its indices: cells
  // of 3 and 2 points make 4 + 3 = 7.
  long used = 0;
  out.lines.resize(count);
  for (auto& cell : out.lines) {
    long n = 0;
    if (!(in >> n) || n < 0)
      return fail("bad cell size");
    cell.resize(n);
    for (long& index : cell) {
      if (!(in >> index) || index < 0 || index >= static_cast<long>(out.points.size()))
        return fail("bad index");
    }
    used += n + 1;
  }
  if (used != size)
    return fail("LINES size does not match");
  long cells = -1, arrays = -1;
  std::string name;
  if (!(in >> word >> cells) || word != "CELL_DATA" || cells != count)
    return fail("bad CELL_DATA");
  if (!(in >> word >> name >> arrays) || word != "FIELD")
    return fail("bad FIELD");
  for (long a = 0; a < arrays; ++a) {
    long components = 0, tuples = 0;
    if (!(in >> name >> components >> tuples >> type) || components != 1 || tuples != cells || type != "int") {
      return fail("bad array header");
    }
    std::vector<long>& values = out.cellArrays[name];
    values.resize(tuples);
    for (long& v : values) {
      if (!(in >> v))
        return fail("short array " + name);
    }
  }
  // One more word after the last array means that some count was too small for the data that
  // follow.
  if (in >> word)
    return fail("trailing text: " + word);
  return true;
}
