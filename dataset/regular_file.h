#pragma once

#include <cstdio>

// Opens `path` for reading in binary mode, but only when it is a regular file (after following
// symbolic links). A named pipe, a device or a directory is refused without waiting for a writer
// or reading from it: nullptr, with errno set (EINVAL for a file of another kind).
// Every file the program reads goes through this, because the names come from directory listings
// and patterns that anything may match.
std::FILE* openRegularFile(const char* path);

// Whether `path` names a regular file that openRegularFile would open.
bool isReadableRegularFile(const char* path);
