/*
 * Writes flow results to an open stdio stream: pathlines and streaklines as legacy ASCII VTK
 * polydata, an FTLE lattice as a VTK XML structured grid with raw appended data. Both line writers
 * flatten their points line by line, the order in which writePolylines() numbers them, so the
 * attribute arrays that follow match by position. Single writes go unchecked; each writer asks
 * ferror() at the end, which also reports an error the stream already carried. The stream is
 * neither flushed nor closed here, so the result does not cover data still in its buffer.
 */
#include "flow/flow_export.h"

#include <cinttypes>
#include <cstdint>

// The appended data is written as it lies in memory and declared little-endian.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the FTLE file declares little-endian data");

namespace {

// The legacy header gives the title exactly one line of at most 256 characters, newline included.
// A line break inside it would push the ASCII keyword out of place, so the text is cut at the
// first one.
std::string headerLine(const std::string& title) {
  std::string line = title.substr(0, title.find_first_of("\r\n"));
  if (line.size() > 255)
    line.resize(255);
  return line;
}

// Writes `count` values `value(k)` with `format`, sixteen to a line.
template <typename Value> void writeValues(std::FILE* out, std::size_t count, const char* format, Value value) {
  for (std::size_t k = 0; k < count; ++k) {
    // `format` reaches fprintf as a variable, so it must match the type that value(k) returns.
    std::fprintf(out, format, value(k));
    // The last value also ends its line: 18 values break after the 16th and the 18th. A count of 0
    // writes nothing.
    std::fputc((k + 1) % 16 == 0 || k + 1 == count ? '\n' : ' ', out);
  }
}

// Points and polylines of lines whose k-th has `sizes[k]` points given by point(k, n).
template <typename Point>
void writePolylines(std::FILE* out, const std::string& title, const std::vector<std::size_t>& sizes, Point point) {
  std::size_t total = 0;
  for (std::size_t n : sizes)
    total += n;
  std::fprintf(out, "# vtk DataFile Version 3.0\n%s\nASCII\nDATASET POLYDATA\n", headerLine(title).c_str());
  std::fprintf(out, "POINTS %zu double\n", total);
  for (std::size_t k = 0; k < sizes.size(); ++k) {
    for (std::size_t n = 0; n < sizes[k]; ++n) {
      const PathPoint& p = point(k, n);
      std::fprintf(out, "%.9g %.9g 0\n", p.x, p.y);
    }
  }
  std::fprintf(out, "LINES %zu %zu\n", sizes.size(), total + sizes.size());
  std::size_t first = 0;
  for (std::size_t n : sizes) {
    std::fprintf(out, "%zu", n);
    for (std::size_t k = 0; k < n; ++k)
      std::fprintf(out, " %zu", first + k);
    std::fputc('\n', out);
    first += n;
  }
}

} // namespace

bool writePathlinesVtk(const std::vector<Pathline>& lines, const std::string& title, std::FILE* out) {
  std::vector<std::size_t> sizes;
  // Points into `lines`, which must stay unmodified until the time values are written.
  std::vector<const PathPoint*> points;
  for (const Pathline& line : lines) {
    sizes.push_back(line.points.size());
    for (const PathPoint& p : line.points)
      points.push_back(&p);
  }
  writePolylines(out, title, sizes,
                 [&lines](std::size_t k, std::size_t n) -> const PathPoint& { return lines[k].points[n]; });
  std::fprintf(out, "POINT_DATA %zu\nFIELD FieldData 1\ntime 1 %zu double\n", points.size(), points.size());
  // Seventeen significant digits bring a double back exactly, while the coordinates are written
  // with nine.
  writeValues(out, points.size(), "%.17g", [&points](std::size_t k) { return points[k]->t; });
  std::fprintf(out, "CELL_DATA %zu\nFIELD FieldData 2\nseed 1 %zu int\n", lines.size(), lines.size());
  writeValues(out, lines.size(), "%d", [](std::size_t k) { return static_cast<int>(k); });
  std::fprintf(out, "end 1 %zu int\n", lines.size());
  writeValues(out, lines.size(), "%d", [&lines](std::size_t k) { return static_cast<int>(lines[k].end); });
  return std::ferror(out) == 0;
}

bool writeStreaklinesVtk(const std::vector<Streakline>& lines, const std::string& title, std::FILE* out) {
  std::vector<std::size_t> sizes;
  std::vector<const PathPoint*> points;
  std::vector<PathEnd> ends;
  for (const Streakline& line : lines) {
    sizes.push_back(line.points.size());
    for (const PathPoint& p : line.points)
      points.push_back(&p);
    // Each line's ends must run parallel to its points, since they are written as point data; one
    // entry too few would shift the values of all later lines.
    ends.insert(ends.end(), line.ends.begin(), line.ends.end());
  }
  writePolylines(out, title, sizes,
                 [&lines](std::size_t k, std::size_t n) -> const PathPoint& { return lines[k].points[n]; });
  std::fprintf(out, "POINT_DATA %zu\nFIELD FieldData 2\nreleaseTime 1 %zu double\n", points.size(), points.size());
  writeValues(out, points.size(), "%.17g", [&points](std::size_t k) { return points[k]->t; });
  // Here "end" belongs to each point, whereas the pathline writer stores one per line as cell
  // data.
  std::fprintf(out, "end 1 %zu int\n", ends.size());
  writeValues(out, ends.size(), "%d", [&ends](std::size_t k) { return static_cast<int>(ends[k]); });
  std::fprintf(out, "CELL_DATA %zu\nFIELD FieldData 1\nseed 1 %zu int\n", lines.size(), lines.size());
  writeValues(out, lines.size(), "%d", [](std::size_t k) { return static_cast<int>(k); });
  return std::ferror(out) == 0;
}

bool writeFtleVts(const FtleLattice& lattice, const std::vector<float>& ftle, std::FILE* out) {
  const std::size_t count = lattice.size();
  // Refused before anything is written, so a size mismatch leaves the stream untouched.
  if (ftle.size() != count)
    return false;
  const std::uint64_t pointBytes = 3 * sizeof(float) * static_cast<std::uint64_t>(count);
  const std::uint64_t valueBytes = sizeof(float) * static_cast<std::uint64_t>(count);
  char extent[64];
  // Extents are inclusive point indices, so a lattice of 3 x 2 points becomes "0 2 0 1 0 0".
  std::snprintf(extent, sizeof extent, "0 %d 0 %d 0 0", lattice.ni - 1, lattice.nj - 1);
  std::fprintf(out,
               "<?xml version=\"1.0\"?>\n<VTKFile type=\"StructuredGrid\" version=\"1.0\" "
               "byte_order=\"LittleEndian\" header_type=\"UInt64\">\n"
               "  <StructuredGrid WholeExtent=\"%s\">\n    <Piece Extent=\"%s\">\n"
               "      <PointData Scalars=\"ftle\">\n"
               "        <DataArray type=\"Float32\" Name=\"ftle\" NumberOfComponents=\"1\" format=\"appended\" "
               "offset=\"0\"/>\n"
               "      </PointData>\n      <Points>\n"
               "        <DataArray type=\"Float32\" NumberOfComponents=\"3\" format=\"appended\" offset=\"%" PRIu64
               "\"/>\n"
               "      </Points>\n    </Piece>\n  </StructuredGrid>\n  <AppendedData encoding=\"raw\">\n   _",
               extent, extent, sizeof(std::uint64_t) + valueBytes);
  // Each appended array starts with its byte count as a UInt64, and offsets count from just after
  // the underscore. Six values take 24 bytes, so the points begin at 8 + 24 = 32, as the header
  // declares. The arrays must therefore stay in this order, values first.
  std::fwrite(&valueBytes, sizeof valueBytes, 1, out);
  if (count > 0)
    std::fwrite(ftle.data(), sizeof(float), count, out);
  std::fwrite(&pointBytes, sizeof pointBytes, 1, out);
  std::vector<float> row(3 * static_cast<std::size_t>(lattice.ni));
  // Points go out with i running fastest, so `ftle` must be in that order too for values to meet
  // their points.
  for (int j = 0; j < lattice.nj; ++j) {
    for (int i = 0; i < lattice.ni; ++i) {
      row[3 * i] = static_cast<float>(lattice.x(i));
      row[3 * i + 1] = static_cast<float>(lattice.y(j));
      row[3 * i + 2] = 0.0f;
    }
    std::fwrite(row.data(), sizeof(float), row.size(), out);
  }
  std::fputs("\n  </AppendedData>\n</VTKFile>\n", out);
  return std::ferror(out) == 0;
}
