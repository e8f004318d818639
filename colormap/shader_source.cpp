#include "colormap/shader_source.h"

#include <sys/stat.h>

#include <cstdio>

#include "base/bounded_format.h"
#include "dataset/regular_file.h"

namespace {
constexpr long kMaxSourceBytes = 16L * 1024 * 1024; // far above any shader source
} // namespace

std::unique_ptr<char[]> readTextFile(const char* path) {
  if (path == nullptr)
    return nullptr;
  // A named pipe in place of a source would block the open itself.
  std::FILE* file = openRegularFile(path);
  if (file == nullptr)
    return nullptr;
  std::unique_ptr<char[]> text;
  // Only a regular file of sensible size is read: a directory opens as well, and its "size" can
  // be anything.
  struct stat info;
  const bool regular = ::fstat(::fileno(file), &info) == 0 && S_ISREG(info.st_mode) && info.st_size <= kMaxSourceBytes;
  if (regular && std::fseek(file, 0, SEEK_END) == 0) {
    long size = std::ftell(file);
    std::rewind(file);
    if (size >= 1 && size <= kMaxSourceBytes) {
      text.reset(new char[static_cast<std::size_t>(size) + 1]);
      std::size_t read = std::fread(text.get(), 1, static_cast<std::size_t>(size), file);
      text[read] = '\0'; // right after the bytes read, never after stale ones
    }
  }
  std::fclose(file);
  return text;
}

bool formatShaderPaths(const char* workingDirectory, char (&shaderDirectory)[255], char (&vertexPath)[255],
                       char (&fragmentPath)[255]) {
  return boundedFormat(shaderDirectory, "%s/shaders", workingDirectory) &&
         boundedFormat(vertexPath, "%s/%s", shaderDirectory, "shader.vert") &&
         boundedFormat(fragmentPath, "%s/%s", shaderDirectory, "shader.frag");
}
