/*
 * Converts the colour and alpha points to text and back, and moves that text to and from disk.
 * readTransferFile collects the whole file within the size limit and hands it to
 * parseTransferFunctions, which goes line by line through parsePointLine; writeTransferFile stores
 * what formatTransferFunctions produces. Each fault becomes a message in the caller's error
 * string, and the caller's points are replaced only after the complete text has parsed.
 */
#include "colormap/transfer_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

namespace {

// A whole number in low..high with nothing else; false otherwise.
bool parseBounded(const std::string& word, int low, int high, int& out) {
  // strtol would turn an empty word into 0 with nothing left over, so it is refused here.
  if (word.empty() || word.size() > 12)
    return false;
  // strtol sets errno on overflow but does not clear it on success, so an older error would look
  // like a bad number.
  errno = 0;
  char* end = nullptr;
  long v = std::strtol(word.c_str(), &end, 10);
  // The end pointer must reach the terminator: "12abc" stops at the "a" and is refused.
  if (errno != 0 || *end != '\0' || v < low || v > high)
    return false;
  out = static_cast<int>(v);
  return true;
}

// getline removes only the newline, so the carriage return of a CRLF file is stripped here;
// otherwise the header would not compare equal.
std::string trimmed(const std::string& line) {
  const char* blanks = " \t\r";
  std::string::size_type first = line.find_first_not_of(blanks);
  if (first == std::string::npos)
    return "";
  std::string::size_type last = line.find_last_not_of(blanks);
  return line.substr(first, last - first + 1);
}

// Parses "KIND P R G B A" into a point and its list; on a fault the reason.
bool parsePointLine(const std::string& line, bool& isColor, ControlPoint& point, std::string& reason) {
  std::istringstream words(line);
  std::string kind;
  words >> kind;
  if (kind != "color" && kind != "alpha") {
    reason = "expected 'color' or 'alpha', not '" + kind + "'";
    return false;
  }
  isColor = kind == "color";
  static const char* const kNames[] = {"position", "red", "green", "blue", "alpha"};
  int values[5];
  for (int k = 0; k < 5; ++k) {
    std::string word;
    if (!(words >> word)) {
      reason = std::string("missing ") + kNames[k] + " (a point is: " + kind + " position red green blue alpha)";
      return false;
    }
    if (!parseBounded(word, 0, k == 0 ? 100 : 255, values[k])) {
      reason = std::string(kNames[k]) + " '" + word + "' is not a whole number from 0 to " + (k == 0 ? "100" : "255");
      return false;
    }
  }
  std::string extra;
  if (words >> extra) {
    reason = "unexpected '" + extra + "' after the point";
    return false;
  }
  // The file puts the position first, the point takes it last: "color 50 255 0 0 255" becomes
  // {255, 0, 0, 255, 50}.
  point = {values[1], values[2], values[3], values[4], values[0]};
  return true;
}

} // namespace

std::string formatTransferFunctions(const TransferFunctions& functions) {
  std::string text = std::string(kTransferFileHeader) + "\n# kind position red green blue alpha\n";
  char line[96];
  for (int list = 0; list < 2; ++list) {
    for (const ControlPoint& p : list == 0 ? functions.color : functions.alpha) {
      std::snprintf(line, sizeof line, "%s %d %d %d %d %d\n", list == 0 ? "color" : "alpha", p.position, p.red, p.green,
                    p.blue, p.alpha);
      text += line;
    }
  }
  return text;
}

bool parseTransferFunctions(const std::string& text, const std::string& fileName, TransferFunctions& out,
                            std::string& error) {
  // Points gather here, so a fault on a later line leaves the caller's functions as they were.
  TransferFunctions read;
  std::istringstream lines(text);
  std::string line;
  int number = 0;
  bool headerSeen = false;
  auto fail = [&](const std::string& reason) {
    error = fileName + ":" + std::to_string(number) + ": " + reason;
    return false;
  };
  while (std::getline(lines, line)) {
    // Skipped lines count as well, so that the number in a message matches the line in an editor.
    ++number;
    const std::string content = trimmed(line);
    if (content.empty() || content[0] == '#')
      continue;
    // The header is the first line that is neither blank nor a comment, so comments may stand
    // above it.
    if (!headerSeen) {
      if (content != kTransferFileHeader)
        return fail(std::string("not a transfer-function file (the first line must be '") + kTransferFileHeader + "')");
      headerSeen = true;
      continue;
    }
    bool isColor = false;
    ControlPoint point;
    std::string reason;
    if (!parsePointLine(content, isColor, point, reason))
      return fail(reason);
    std::vector<ControlPoint>& list = isColor ? read.color : read.alpha;
    // Tested before the point is added: each list accepts its 1000th point and refuses the next.
    if (static_cast<int>(list.size()) >= kMaxTransferPoints)
      return fail("more than " + std::to_string(kMaxTransferPoints) + " points in one bar");
    list.push_back(point);
  }
  if (!headerSeen) {
    number = std::max(number, 1);
    return fail(std::string("empty: no '") + kTransferFileHeader + "' line");
  }
  out = std::move(read);
  return true;
}

bool readTransferFile(const std::string& path, TransferFunctions& out, std::string& error) {
  // Opened without waiting, so that a named pipe without a writer cannot hold the start up; only
  // a regular file is read.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    error = path + ": " + std::strerror(errno);
    return false;
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    error =
        path + ": " + (S_ISDIR(info.st_mode) ? "a folder" : "not a regular file") + ", not a transfer-function file";
    return false;
  }
  // On success the stream owns the descriptor and fclose closes it; only when fdopen fails must it
  // be closed directly.
  std::FILE* file = ::fdopen(fd, "rb");
  if (file == nullptr) {
    error = path + ": " + std::strerror(errno);
    ::close(fd);
    return false;
  }
  std::string text;
  char buffer[4096];
  std::size_t n;
  bool tooLarge = false;
  while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
    // Checked before appending, so the text never grows past the limit; a file of exactly that
    // size still passes.
    if (static_cast<long>(text.size() + n) > kMaxTransferFileBytes) {
      tooLarge = true;
      break;
    }
    text.append(buffer, n);
  }
  // fread returns 0 at the end of the file and on an error alike; the stream has to be asked
  // before fclose ends it.
  const bool failed = std::ferror(file) != 0;
  std::fclose(file);
  if (tooLarge) {
    error =
        path + ": larger than " + std::to_string(kMaxTransferFileBytes / 1024) + " KiB, not a transfer-function file";
    return false;
  }
  if (failed) {
    error = path + ": read error";
    return false;
  }
  if (text.find('\0') != std::string::npos) {
    error = path + ": binary data, not a transfer-function file";
    return false;
  }
  return parseTransferFunctions(text, path, out, error);
}

bool writeTransferFile(const std::string& path, const TransferFunctions& functions, std::string& error) {
  // In the same folder as the target, so that the rename does not have to cross file systems.
  const std::string temporary = path + ".part";
  std::FILE* file = std::fopen(temporary.c_str(), "wb");
  if (file == nullptr) {
    error = path + ": " + std::strerror(errno);
    return false;
  }
  const std::string text = formatTransferFunctions(functions);
  const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  // fclose writes out what is still buffered, so a full disk may show only here; it must come
  // before the rename.
  const bool closed = std::fclose(file) == 0;
  if (!written || !closed || std::rename(temporary.c_str(), path.c_str()) != 0) {
    error = path + ": " + std::strerror(errno);
    std::remove(temporary.c_str());
    return false;
  }
  return true;
}
