#pragma once

#include <cstdint>
#include <cstdio>

// Bytes between the current position of an open regular file and its end; -1 when the file's
// length cannot be known (not a regular file). Readers compare the sizes a header announces
// with this before they allocate anything.
std::int64_t bytesLeft(std::FILE* file);
