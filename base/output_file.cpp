/*
 * Writes a file under a temporary name beside its target and renames it into place. open() creates
 * the temporary file, the caller writes through stream(), and commit() syncs, closes and renames;
 * finish() is an optional earlier sync that keeps the stream open. The stream and the temporary
 * name together record an unfinished write, and a failure clears both.
 */
#include "base/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

std::string failure(const std::string& path, int error) {
  return "cannot write '" + path + "': " + std::strerror(error);
}

} // namespace

OutputFile::~OutputFile() {
  abandon();
}

bool OutputFile::open(std::string& error) {
  abandon();
  const std::string::size_type slash = path_.rfind('/');
  // The slash stays with the folder, so "out/a.vtu" splits into "out/" and "a.vtu"; the rename
  // needs both names on one file system.
  const std::string folder = slash == std::string::npos ? "" : path_.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? path_ : path_.substr(slash + 1);
  if (name.empty()) {
    error = failure(path_, EISDIR);
    return false;
  }
  std::string pattern = folder + "." + name + ".XXXXXX.part";
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  // The 5 is the length of ".part", which mkstemps keeps while it replaces the six X.
  const int fd = ::mkstemps(buffer.data(), 5);
  if (fd < 0) {
    // A name too long for the file system with the added characters is still the caller's path.
    error = failure(path_, errno);
    return false;
  }
  temporary_ = buffer.data();
  // mkstemps creates the file for its owner alone; the finished file gets the usual permissions.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  ::fchmod(fd, 0666 & ~mask);
  stream_ = ::fdopen(fd, "wb");
  if (stream_ == nullptr) {
    error = failure(path_, errno);
    ::close(fd);
    ::unlink(temporary_.c_str());
    temporary_.clear();
    return false;
  }
  return true;
}

bool OutputFile::finish(std::string& error) {
  if (stream_ == nullptr) {
    error = "cannot write '" + path_ + "': nothing was written";
    return false;
  }
  int problem = 0;
  errno = 0;
  // ferror also reports an earlier failed write, which may leave errno at zero here; EIO then
  // serves as the reason.
  if (std::fflush(stream_) != 0 || std::ferror(stream_) != 0)
    problem = errno != 0 ? errno : EIO;
  if (problem == 0 && ::fsync(::fileno(stream_)) != 0)
    problem = errno;
  if (problem != 0) {
    abandon();
    error = failure(path_, problem);
    return false;
  }
  return true;
}

bool OutputFile::commit(std::string& error) {
  if (stream_ == nullptr) {
    error = "cannot write '" + path_ + "': nothing was written";
    return false;
  }
  int problem = 0;
  errno = 0;
  if (std::fflush(stream_) != 0 || std::ferror(stream_) != 0)
    problem = errno != 0 ? errno : EIO;
  if (problem == 0 && ::fsync(::fileno(stream_)) != 0)
    problem = errno;
  // The stream is closed even after a failed sync, and the first error is the one reported.
  if (std::fclose(stream_) != 0 && problem == 0)
    problem = errno != 0 ? errno : EIO;
  stream_ = nullptr;
  if (problem == 0 && std::rename(temporary_.c_str(), path_.c_str()) != 0)
    problem = errno;
  if (problem != 0) {
    ::unlink(temporary_.c_str());
    temporary_.clear();
    error = failure(path_, problem);
    return false;
  }
  // With the name cleared, the destructor's abandon() has nothing left to unlink.
  temporary_.clear();
  return true;
}

void OutputFile::abandon() {
  if (stream_ != nullptr) {
    std::fclose(stream_);
    stream_ = nullptr;
  }
  if (!temporary_.empty()) {
    ::unlink(temporary_.c_str());
    temporary_.clear();
  }
}
