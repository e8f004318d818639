#include "dataset/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

std::FILE* openRegularFile(const char* path) {
  // Non-blocking, so that opening a pipe does not wait for a writer; the kind is then asked of
  // the open descriptor, so the answer belongs to the file that is read.
  const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0)
    return nullptr;
  struct stat status;
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    ::close(fd);
    errno = EINVAL;
    return nullptr;
  }
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    ::close(fd);
    return nullptr;
  }
  std::FILE* file = ::fdopen(fd, "rb");
  if (file == nullptr)
    ::close(fd);
  return file;
}

bool isReadableRegularFile(const char* path) {
  std::FILE* file = openRegularFile(path);
  if (file == nullptr)
    return false;
  std::fclose(file);
  return true;
}
