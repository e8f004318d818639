/*
 * Subtracts the stream position from the size fstat reports.
 */
#include "dataset/file_length.h"

#include <sys/stat.h>

std::int64_t bytesLeft(std::FILE* file) {
  struct stat status;
  const off_t position = ftello(file);
  if (position < 0 || fstat(fileno(file), &status) != 0 || !S_ISREG(status.st_mode))
    return -1;
  const std::int64_t left = static_cast<std::int64_t>(status.st_size) - position;
  // A position past the end gives 0, since -1 means unknown.
  return left < 0 ? 0 : left;
}
