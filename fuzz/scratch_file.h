#pragma once

// Scratch files of the fuzz targets, in the system's temporary directory: the readers work on
// real files, whose length they check, as in the program.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

// A new empty file (or, with `directory`, a new directory; its path then ends in '/').
inline std::string makeScratch(bool directory) {
  std::string pattern = (std::filesystem::temp_directory_path() / "tarnix-fuzz-XXXXXX").string();
  if (directory)
    return mkdtemp(pattern.data()) != nullptr ? pattern + "/" : std::string();
  const int fd = mkstemp(pattern.data());
  if (fd < 0)
    return std::string();
  close(fd);
  return pattern;
}

// Replaces the contents of `path` with the bytes.
inline bool writeScratch(const std::string& path, const std::uint8_t* data, std::size_t size) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr)
    return false;
  const bool written = std::fwrite(data, 1, size, file) == size;
  return std::fclose(file) == 0 && written;
}
