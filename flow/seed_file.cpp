/*
 * Reads a text file of points into a list, all or nothing: the list is cleared first, and a
 * refusal leaves it empty with one line in `error`. Type and size are checked before the file is
 * opened, then the whole text is read at once and parsed line by line.
 */
#include "flow/seed_file.h"

#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "dataset/regular_file.h"

bool readSeedFile(const std::string& path, std::vector<Seed>& seeds, std::string& error) {
  seeds.clear();
  struct stat info;
  if (::stat(path.c_str(), &info) != 0) {
    error = "cannot read the seed file '" + path + "': " + std::strerror(errno);
    return false;
  }
  // Directories, pipes and devices stop here, before st_size is relied on as the length of the
  // content.
  if (!S_ISREG(info.st_mode)) {
    error = "the seed file '" + path + "' is not a regular file";
    return false;
  }
  if (info.st_size > kMaxSeedFileBytes) {
    error = "the seed file '" + path + "' is larger than " + std::to_string(kMaxSeedFileBytes >> 20) + " MB";
    return false;
  }
  std::FILE* file = openRegularFile(path.c_str());
  if (file == nullptr) {
    error = "cannot read the seed file '" + path + "': " + std::strerror(errno);
    return false;
  }
  std::string text(static_cast<std::size_t>(info.st_size), '\0');
  // A file that shrank since stat() gives fewer bytes; the text is cut to what was read.
  text.resize(std::fread(text.data(), 1, text.size(), file));
  const bool failed = std::ferror(file) != 0;
  std::fclose(file);
  if (failed) {
    error = "cannot read the seed file '" + path + "': the read failed";
    return false;
  }

  int lineNumber = 0;
  std::size_t at = 0;
  while (at < text.size()) {
    ++lineNumber;
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos)
      end = text.size();
    std::string line = text.substr(at, end - at);
    // For a last line without a newline this is text.size() + 1, which ends the loop.
    at = end + 1;
    const std::size_t comment = line.find('#');
    if (comment != std::string::npos)
      line.resize(comment);
    auto fault = [&](const std::string& reason) {
      error = "the seed file '" + path + "', line " + std::to_string(lineNumber) + ": " + reason;
      seeds.clear();
      return false;
    };
    // The parsing below stops at the first NUL and would silently drop the rest of the line.
    // Comments are already cut off, so a NUL inside one passes.
    if (line.find('\0') != std::string::npos)
      return fault("holds a NUL byte; a seed file is text");
    double numbers[3];
    int count = 0;
    const char* cursor = line.c_str();
    for (;;) {
      while (*cursor == ' ' || *cursor == '\t' || *cursor == '\r' || *cursor == ',')
        ++cursor;
      if (*cursor == '\0')
        break;
      char* stop = nullptr;
      // strtod sets errno on a range error but never clears it, so an older value would count
      // against this number.
      errno = 0;
      const double value = std::strtod(cursor, &stop);
      // A number must end at a separator or the line's end: "1.5abc" stops at 'a' and is refused,
      // while "1,2" gives two numbers.
      if (stop == cursor || (*stop != '\0' && *stop != ' ' && *stop != '\t' && *stop != '\r' && *stop != ','))
        return fault("'" + line.substr(0, 60) + "' is not a seed (x y)");
      if (errno == ERANGE || !std::isfinite(value))
        return fault("a coordinate is not a finite number");
      // Checked before the store, so a fourth number never writes past the array.
      if (count == 3)
        return fault("more than three numbers; a seed is x y (and an ignored z)");
      numbers[count++] = value;
      cursor = stop;
    }
    if (count == 0)
      continue;
    if (count == 1)
      return fault("one number; a seed is x y");
    if (static_cast<int>(seeds.size()) >= kMaxSeeds)
      return fault("more than " + std::to_string(kMaxSeeds) + " seeds");
    seeds.push_back(Seed{numbers[0], numbers[1]});
  }
  if (seeds.empty()) {
    error = "the seed file '" + path + "' holds no seed (one 'x y' per line)";
    return false;
  }
  return true;
}
