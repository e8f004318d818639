/*
 * Turns streamline sets into an ASCII VTK polydata file. Each set is first formatted on its own as
 * a part (point text, line sizes, line indices), and the writer then appends parts in file order,
 * numbering the points across all of them. Point and cell text go to two scratch files, because
 * the counts that precede them in the output are known only after the last part; finish() then
 * joins the pieces. Parts can also be parked in a spill file and read back in the order they were
 * put.
 */
#include "streamlines/vtk_export.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <vector>

#include "base/output_file.h"
#include "streamlines/streamline_store.h"

namespace {

// Each method's sets, with its number, in the order the file holds them.
struct MethodSets {
  // Borrowed from the store, which must outlive this list.
  const std::vector<std::unique_ptr<StreamlineSet>>* sets;
  int method;
};
std::array<MethodSets, 3> setsInFileOrder(const StreamlineStore& store) {
  return {{{&store.eulerSets, kExportMethods[0]},
           {&store.rungeKuttaSets, kExportMethods[1]},
           {&store.evenlySpacedSets, kExportMethods[2]}}};
}

} // namespace

// Walks sets, steps and lines in the same order, and skips the same short lines, as
// writeStreamlinesVtk, so entry i here describes cell i of that file.
std::vector<ExportedLine> exportedLines(const StreamlineStore& store) {
  std::vector<ExportedLine> lines;
  for (const MethodSets& list : setsInFileOrder(store)) {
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

// Appends `value` in its shortest round-trip spelling.
char* appendFloat(char* at, char* end, float value) {
  return std::to_chars(at, end, value).ptr;
}

char* appendInteger(char* at, char* end, long value) {
  return std::to_chars(at, end, value).ptr;
}

// Puts 16 values on a row: with 18 values the first row ends in a newline after the 16th, and the
// last two get a closing newline after the loop. Write errors are not reported here; finish()
// finds them through the stream's error flag.
void writeIntegerArray(std::FILE* out, const char* name, const std::vector<int>& values) {
  std::fprintf(out, "%s 1 %zu int\n", name, values.size());
  std::string text;
  char number[16];
  std::size_t column = 0;
  for (int value : values) {
    text.append(number, appendInteger(number, number + sizeof number, value));
    column = (column + 1) % 16;
    text.push_back(column == 0 ? '\n' : ' ');
  }
  if (column != 0)
    text.push_back('\n');
  std::fwrite(text.data(), 1, text.size(), out);
}

// A temporary file that is gone when closed: in `folder` when the system allows it there, else
// in the system's temporary folder.
std::FILE* openScratchFile(const std::string& folder) {
#ifdef O_TMPFILE
  const int fd = folder.empty() ? -1 : ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0) {
    // If no stream can be made from the descriptor, it is closed before falling back to tmpfile(),
    // or it would leak.
    if (std::FILE* file = ::fdopen(fd, "w+"))
      return file;
    ::close(fd);
  }
#endif
  return std::tmpfile();
}

// Copies what `from` holds, from its start, to `to`. False when a read or a write failed.
bool copyScratch(std::FILE* from, std::FILE* to) {
  // The flush brings buffered text into the file, and the seek lets a stream that was just written
  // be read.
  if (std::fflush(from) != 0 || std::fseek(from, 0, SEEK_SET) != 0)
    return false;
  std::vector<char> block(1 << 20);
  std::size_t got = 0;
  while ((got = std::fread(block.data(), 1, block.size(), from)) > 0) {
    if (std::fwrite(block.data(), 1, got, to) != got)
      return false;
  }
  // A read of 0 bytes means either the end or an error; only the error flag tells them apart.
  return std::ferror(from) == 0;
}

} // namespace

// Point numbers are left out of the part, since they depend on how many points come before it in
// the file; add() assigns them. A null set gives an empty part.
ExportPart formatExportPart(const StreamlineSet* set) {
  ExportPart part;
  if (set == nullptr)
    return part;
  std::size_t points = 0;
  for (const Streamline* line : set->lines)
    points += line->points.size() >= 2 ? line->points.size() : 0;
  // 30 characters per point is only an estimate to save reallocations; the string still grows if
  // the text is longer.
  part.points.reserve(points * 30);
  // A float in shortest form takes at most 15 characters, so three of them with their separators
  // need 48 of these 60.
  char text[3 * 20];
  char* const end = text + sizeof text;
  for (std::size_t k = 0; k < set->lines.size(); ++k) {
    const std::vector<Point3>& linePoints = set->lines[k]->points;
    if (linePoints.size() < 2)
      continue;
    part.lineSizes.push_back(static_cast<int>(linePoints.size()));
    // Keeps the position in set->lines, not in the part: lines of 5, 1 and 7 points give sizes 5,
    // 7 and indices 0, 2.
    part.lineIndices.push_back(static_cast<int>(k));
    for (const Point3& p : linePoints) {
      char* at = appendFloat(text, end, p.x);
      *at++ = ' ';
      at = appendFloat(at, end, p.y);
      *at++ = ' ';
      at = appendFloat(at, end, p.z);
      *at++ = '\n';
      part.points.append(text, at);
    }
  }
  return part;
}

VtkLinesWriter::~VtkLinesWriter() {
  if (points_ != nullptr)
    std::fclose(points_);
  if (cells_ != nullptr)
    std::fclose(cells_);
}

namespace {

// The folder of a path, for the scratch files beside it ("" for an empty path).
std::string folderOf(const std::string& besidePath) {
  // "out/lines.vtk" gives "out/" and "lines.vtk" gives ".". An empty path stays empty, which makes
  // openScratchFile use the system's temporary folder.
  const std::size_t slash = besidePath.find_last_of('/');
  return besidePath.empty() ? "" : slash == std::string::npos ? "." : besidePath.substr(0, slash + 1);
}

} // namespace

ExportPartSpill::~ExportPartSpill() {
  if (file_ != nullptr)
    std::fclose(file_);
}

bool ExportPartSpill::open(const std::string& besidePath) {
  file_ = openScratchFile(folderOf(besidePath));
  return file_ != nullptr;
}

bool ExportPartSpill::put(const ExportPart& part) {
  // One count is stored for both integer arrays, so they must have equal lengths or next() would
  // misread the record.
  if (file_ == nullptr || part.lineIndices.size() != part.lineSizes.size())
    return false;
  // A record is the two sizes, the point text, the line sizes and the line indices, in native
  // binary form. next() must read them in this same order.
  const std::uint64_t sizes[2] = {part.points.size(), part.lineSizes.size()};
  return std::fwrite(sizes, sizeof sizes, 1, file_) == 1 &&
         std::fwrite(part.points.data(), 1, part.points.size(), file_) == part.points.size() &&
         std::fwrite(part.lineSizes.data(), sizeof(int), part.lineSizes.size(), file_) == part.lineSizes.size() &&
         std::fwrite(part.lineIndices.data(), sizeof(int), part.lineSizes.size(), file_) == part.lineSizes.size();
}

// Call this between the last put() and the first next(): a stream open for both needs a flush or
// seek when it turns from writing to reading.
bool ExportPartSpill::rewind() {
  return file_ != nullptr && std::fflush(file_) == 0 && std::fseek(file_, 0, SEEK_SET) == 0;
}

// False means the end of the records as well as a short read, so a caller that must tell them
// apart has to know how many parts it put. The part's old content is overwritten.
bool ExportPartSpill::next(ExportPart& part) {
  std::uint64_t sizes[2] = {0, 0};
  if (file_ == nullptr || std::fread(sizes, sizeof sizes, 1, file_) != 1)
    return false;
  // What this process wrote a moment ago: the sizes are its own, not outside input.
  part.points.resize(static_cast<std::size_t>(sizes[0]));
  part.lineSizes.resize(static_cast<std::size_t>(sizes[1]));
  part.lineIndices.resize(static_cast<std::size_t>(sizes[1]));
  return std::fread(part.points.data(), 1, part.points.size(), file_) == part.points.size() &&
         std::fread(part.lineSizes.data(), sizeof(int), part.lineSizes.size(), file_) == part.lineSizes.size() &&
         std::fread(part.lineIndices.data(), sizeof(int), part.lineIndices.size(), file_) == part.lineIndices.size();
}

bool VtkLinesWriter::open(const std::string& besidePath) {
  const std::string folder = folderOf(besidePath);
  points_ = openScratchFile(folder);
  cells_ = points_ != nullptr ? openScratchFile(folder) : nullptr;
  return points_ != nullptr && cells_ != nullptr;
}

// Parts must arrive in file order, because cells refer to points by their running number. Once a
// write fails, failed_ stays set and both add() and finish() refuse, as the counts may no longer
// match the scratch files.
bool VtkLinesWriter::add(const ExportPart& part, int method, int timestep) {
  if (failed_ || points_ == nullptr || cells_ == nullptr)
    return false;
  if (std::fwrite(part.points.data(), 1, part.points.size(), points_) != part.points.size())
    failed_ = true;
  // Each polyline cell: its point count, then the indices of its points in the file.
  buffer_.clear();
  char number[24];
  char* const end = number + sizeof number;
  for (std::size_t k = 0; k < part.lineSizes.size(); ++k) {
    const long n = part.lineSizes[k];
    buffer_.append(number, appendInteger(number, end, n));
    for (long i = 0; i < n; ++i) {
      buffer_.push_back(' ');
      // With no points so far, lines of 3 and 2 points become "3 0 1 2" and "2 3 4", and
      // pointCount_ ends at 5.
      buffer_.append(number, appendInteger(number, end, pointCount_ + i));
    }
    buffer_.push_back('\n');
    pointCount_ += n;
    methods_.push_back(method);
    timesteps_.push_back(timestep);
    indices_.push_back(part.lineIndices[k]);
  }
  if (std::fwrite(buffer_.data(), 1, buffer_.size(), cells_) != buffer_.size())
    failed_ = true;
  return !failed_;
}

bool VtkLinesWriter::finish(const std::string& title, std::FILE* out, ExportCounts* counts) {
  if (failed_ || points_ == nullptr || cells_ == nullptr)
    return false;
  // The title must stay on one line, as the format's next line is read as a keyword; it is cut at
  // the first line break and at 255 characters.
  std::string header = title.substr(0, title.find_first_of("\r\n"));
  if (header.size() > 255)
    header.resize(255);
  const std::size_t lines = methods_.size();
  std::fprintf(out, "# vtk DataFile Version 3.0\n%s\nASCII\nDATASET POLYDATA\n", header.c_str());
  std::fprintf(out, "POINTS %ld float\n", pointCount_);
  if (!copyScratch(points_, out))
    return false;
  // The second number counts all integers in the cell list: each line's point indices plus its
  // leading count, so 2 lines with 5 points in total give 7.
  std::fprintf(out, "LINES %zu %ld\n", lines, pointCount_ + static_cast<long>(lines));
  if (!copyScratch(cells_, out))
    return false;
  std::fprintf(out, "CELL_DATA %zu\nFIELD FieldData 3\n", lines);
  writeIntegerArray(out, "method", methods_);
  writeIntegerArray(out, "timestep", timesteps_);
  writeIntegerArray(out, "line", indices_);
  if (counts != nullptr) {
    counts->lines = static_cast<long>(lines);
    counts->points = pointCount_;
  }
  // The error flag is sticky, so this one test also covers the unchecked writes of the headers and
  // integer arrays.
  return std::ferror(out) == 0;
}

void removePartialFile(const std::string& path) {
  // Only a regular file holds a half-written export; devices and pipes are left alone.
  struct stat info;
  if (::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode))
    std::remove(path.c_str());
}

bool writeStreamlinesVtk(const StreamlineStore& store, const std::string& title, std::FILE* out, ExportCounts* counts) {
  VtkLinesWriter writer;
  // Only a stream is known here, not its path, so the scratch files go to the system's temporary
  // folder.
  if (!writer.open(""))
    return false;
  for (const MethodSets& list : setsInFileOrder(store)) {
    for (std::size_t t = 0; t < list.sets->size(); ++t) {
      // A null set adds an empty part and no cells, while t still advances, so later sets keep
      // their own time step numbers.
      if (!writer.add(formatExportPart((*list.sets)[t].get()), list.method, static_cast<int>(t) + 1))
        return false;
    }
  }
  return writer.finish(title, out, counts);
}

bool writeStreamlinesVtkFile(const StreamlineStore& store, const std::string& title, const std::string& path,
                             std::string& error, ExportCounts* counts) {
  // Written aside and put in place when complete: a file that was there stays until then.
  OutputFile out(path);
  if (!out.open(error))
    return false;
  // Cleared so that an error left from earlier work is not reported; if the failure sets no errno,
  // the message falls back to EIO.
  errno = 0;
  if (!writeStreamlinesVtk(store, title, out.stream(), counts)) {
    error = "cannot write '" + path + "': " + std::strerror(errno != 0 ? errno : EIO);
    return false;
  }
  return out.commit(error);
}
