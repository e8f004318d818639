#include "streamlines/vtk_export.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "base/output_file.h"
#include "streamlines/streamline_store.h"

std::vector<ExportedLine> exportedLines(const StreamlineStore& store) {
  std::vector<ExportedLine> lines;
  const struct {
    const std::vector<std::unique_ptr<StreamlineSet>>* sets;
    int method;
  } lists[] = {{&store.eulerSets, kExportEuler},
               {&store.rungeKuttaSets, kExportRungeKutta},
               {&store.evenlySpacedSets, kExportEvenlySpaced}};
  for (const auto& list : lists) {
    for (std::size_t t = 0; t < list.sets->size(); ++t) {
      if (!(*list.sets)[t])
        continue; // a time step whose computation was cancelled has no lines
      const StreamlineSet& set = *(*list.sets)[t];
      for (std::size_t k = 0; k < set.lines.size(); ++k) {
        if (set.lines[k]->points.size() < 2)
          continue;
        lines.push_back({set.lines[k], list.method, static_cast<int>(t) + 1, static_cast<int>(k)});
      }
    }
  }
  return lines;
}

namespace {

void writeIntegerArray(std::FILE* out, const char* name, const std::vector<ExportedLine>& lines,
                       int ExportedLine::*field) {
  std::fprintf(out, "%s 1 %zu int\n", name, lines.size());
  std::size_t column = 0;
  for (const ExportedLine& line : lines) {
    std::fprintf(out, column + 1 == 16 ? "%d\n" : "%d ", line.*field);
    column = (column + 1) % 16;
  }
  if (column != 0)
    std::fputc('\n', out);
}

} // namespace

void removePartialFile(const std::string& path) {
  // Only a regular file holds a half-written export; devices and pipes are left alone.
  struct stat info;
  if (::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode))
    std::remove(path.c_str());
}

bool writeStreamlinesVtk(const StreamlineStore& store, const std::string& title, std::FILE* out, ExportCounts* counts) {
  const std::vector<ExportedLine> lines = exportedLines(store);
  long pointCount = 0;
  for (const ExportedLine& line : lines)
    pointCount += static_cast<long>(line.line->points.size());

  std::string header = title.substr(0, title.find_first_of("\r\n"));
  if (header.size() > 255)
    header.resize(255);
  std::fprintf(out, "# vtk DataFile Version 3.0\n%s\nASCII\nDATASET POLYDATA\n", header.c_str());
  std::fprintf(out, "POINTS %ld float\n", pointCount);
  for (const ExportedLine& line : lines) {
    for (const Point3& p : line.line->points)
      std::fprintf(out, "%.9g %.9g %.9g\n", p.x, p.y, p.z);
  }
  std::fprintf(out, "LINES %zu %ld\n", lines.size(), pointCount + static_cast<long>(lines.size()));
  long first = 0;
  for (const ExportedLine& line : lines) {
    const long n = static_cast<long>(line.line->points.size());
    std::fprintf(out, "%ld", n);
    for (long k = 0; k < n; ++k)
      std::fprintf(out, " %ld", first + k);
    std::fputc('\n', out);
    first += n;
  }
  std::fprintf(out, "CELL_DATA %zu\nFIELD FieldData 3\n", lines.size());
  writeIntegerArray(out, "method", lines, &ExportedLine::method);
  writeIntegerArray(out, "timestep", lines, &ExportedLine::timestep);
  writeIntegerArray(out, "line", lines, &ExportedLine::index);
  if (counts != nullptr) {
    counts->lines = static_cast<long>(lines.size());
    counts->points = pointCount;
  }
  return std::ferror(out) == 0;
}

bool writeStreamlinesVtkFile(const StreamlineStore& store, const std::string& title, const std::string& path,
                             std::string& error, ExportCounts* counts) {
  // Written aside and put in place when complete: a file that was there stays until then.
  OutputFile out(path);
  if (!out.open(error))
    return false;
  errno = 0;
  if (!writeStreamlinesVtk(store, title, out.stream(), counts)) {
    error = "cannot write '" + path + "': " + std::strerror(errno != 0 ? errno : EIO);
    return false;
  }
  return out.commit(error);
}
