/*
 * Formats text into a caller's buffer and treats a truncated result as a failure.
 */
#include "base/bounded_format.h"

#include <cstdarg>
#include <cstdio>

bool boundedFormat(char* buffer, std::size_t size, const char* format, ...) {
  if (size == 0)
    return false;
  va_list args;
  va_start(args, format);
  int written = std::vsnprintf(buffer, size, format, args);
  va_end(args);
  // vsnprintf returns the full length without the terminator, so 8 characters need a size of 9.
  if (written < 0 || static_cast<std::size_t>(written) >= size) {
    buffer[0] = '\0';
    return false;
  }
  return true;
}
