#pragma once

#include <cstddef>

// snprintf into a fixed buffer that reports whether the whole text fitted. On false the buffer
// holds an empty string, so a cut path can never be used by accident.
bool boundedFormat(char* buffer, std::size_t size, const char* format, ...) __attribute__((format(printf, 3, 4)));

template <std::size_t N, typename... Args> bool boundedFormat(char (&buffer)[N], const char* format, Args... args) {
  return boundedFormat(static_cast<char*>(buffer), N, format, args...);
}
