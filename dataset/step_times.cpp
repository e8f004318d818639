/*
 * Supplies one time per step, either from the dataset's times file or evenly spaced, and writes
 * that file. readStepTimes checks the file's kind and size before allocating, then scans its text
 * number by number. A problem found on the way goes through one lambda that logs it and returns
 * the even times, so callers get the file's whole list or the even one, never a mixture.
 * writeStepTimes formats with stepTimeText, so the values survive the round trip.
 */
#include <algorithm>
#include "dataset/step_times.h"

#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "dataset/regular_file.h"

namespace {

// A time as the messages show it: "0.1", "2.5e-05".
std::string timeText(double t) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", t);
  return text;
}

std::string joined(const std::string& directory, const char* name) {
  if (directory.empty())
    return name;
  return directory.back() == '/' ? directory + name : directory + "/" + name;
}

bool isSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

} // namespace

std::string stepTimeText(double t) {
  // The shortest of 15 to 17 significant digits that reads back as the same double.
  char text[40];
  // Seventeen digits identify any finite double, so the last pass needs no check: 0.1 stops at 15,
  // while 0.1 + 0.2 needs all 17 (0.30000000000000004).
  for (int digits = 15; digits <= 17; ++digits) {
    std::snprintf(text, sizeof text, "%.*g", digits, t);
    if (std::strtod(text, nullptr) == t)
      break;
  }
  return text;
}

std::vector<double> evenStepTimes(int count, double stepTime) {
  // A negative count would wrap to a huge size, so it gives an empty list.
  std::vector<double> times(static_cast<std::size_t>(count > 0 ? count : 0));
  for (std::size_t k = 0; k < times.size(); ++k)
    times[k] = static_cast<double>(k) * stepTime;
  return times;
}

std::vector<double> readStepTimes(const std::string& directory, int count, double stepTime, LogSink& log) {
  const std::string name = joined(directory, kStepTimesFile);
  struct stat info;
  if (::stat(name.c_str(), &info) != 0)
    return evenStepTimes(count, stepTime); // no file: the steps are stepTime apart, as always
  auto refuse = [&](int line, const std::string& reason) {
    char where[32] = "";
    if (line > 0)
      std::snprintf(where, sizeof where, ", line %d", line);
    log.log(name + where + ": " + reason + "; the time steps are " + timeText(stepTime) + " apart instead.");
    return evenStepTimes(count, stepTime);
  };
  if (!S_ISREG(info.st_mode))
    return refuse(0, "not a regular file");
  // The per-step share takes over above 13107 steps: 20000 steps allow 1600000 bytes instead of
  // 1048576.
  const long long limit = std::max<long long>(kMaxStepTimesBytes, static_cast<long long>(count) * kStepTimeBytes);
  if (info.st_size > limit)
    return refuse(0, "larger than " + std::to_string(limit) + " bytes");
  std::FILE* file = openRegularFile(name.c_str());
  if (file == nullptr)
    return refuse(0, std::string("cannot be read: ") + std::strerror(errno));
  std::string text(static_cast<std::size_t>(info.st_size), '\0');
  const std::size_t got = std::fread(text.data(), 1, text.size(), file);
  std::fclose(file);
  // Drops the zero tail left when the file shrank after stat; the scan would refuse it.
  text.resize(got);

  std::vector<double> times;
  int line = 1;
  int lastLine = 1; // the line of the last number read
  std::size_t at = 0;
  while (at < text.size()) {
    const char c = text[at];
    if (c == '\n')
      ++line;
    if (isSpace(c)) {
      ++at;
      continue;
    }
    std::size_t end = at;
    // Ending at a zero byte too makes the next pass refuse it as an empty word; strtod would
    // silently stop there.
    while (end < text.size() && !isSpace(text[end]) && text[end] != '\0')
      ++end;
    const std::string word = text.substr(at, end - at);
    if (end == at || word.size() > 64)
      return refuse(line, "'" + word.substr(0, 64) + "' is not a number");
    char* stop = nullptr;
    // strtod sets errno only on failure, so a stale ERANGE would refuse a good number.
    errno = 0;
    const double value = std::strtod(word.c_str(), &stop);
    if (stop == word.c_str() || *stop != '\0' || errno == ERANGE || !std::isfinite(value))
      return refuse(line, "'" + word + "' is not a number");
    if (!times.empty() && !(value > times.back()))
      return refuse(line, "the times must increase strictly, but " + word + " follows " + timeText(times.back()));
    if (static_cast<int>(times.size()) >= count)
      return refuse(line, "more than the " + std::to_string(count) + " times the dataset has steps for");
    times.push_back(value);
    lastLine = line;
    at = end;
  }
  // Surplus numbers were refused above. Trailing blank lines advance line but not lastLine, so the
  // message points at the last number.
  if (static_cast<int>(times.size()) != count)
    return refuse(lastLine, std::to_string(times.size()) + " times for " + std::to_string(count) + " time steps");
  return times;
}

bool writeStepTimes(const std::string& directory, const std::vector<double>& times) {
  std::FILE* file = std::fopen(joined(directory, kStepTimesFile).c_str(), "w");
  if (file == nullptr)
    return false;
  for (double t : times)
    std::fprintf(file, "%s\n", stepTimeText(t).c_str());
  // Read before fclose invalidates the stream; fclose flushes the buffer, so a full disk may show
  // only there.
  const bool written = std::ferror(file) == 0;
  return std::fclose(file) == 0 && written;
}
