// libFuzzer target: a grid file of any bytes, read as the loader reads it (header block, then the
// vertices from the same file). The reader must refuse bad input without reading or writing
// past a buffer and without allocating from a size the file cannot hold. The bytes go through a
// real file, as in the program: the reader compares the sizes in the header with its length.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

#include "dataset/grid.h"
#include "dataset/regular_file.h"
#include "fuzz/scratch_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string path = [] {
    std::cout.setstate(std::ios::badbit);
    std::cerr.setstate(std::ios::badbit);
    return makeScratch(false);
  }();
  if (!writeScratch(path, data, size))
    return 0;

  std::FILE* file = openRegularFile(path.c_str());
  if (file == nullptr)
    return 0;
  char header[40];
  std::memset(header, 0, sizeof header);
  if (std::fread(header, 1, sizeof header, file) == sizeof header) {
    Grid grid;
    if (grid.readGrid(header, file) && grid.hasVertices()) {
      // A grid that was accepted must be walkable, and read again in place.
      grid.nearestVertex(0.5f, 0.5f, 0.0f);
      grid.vertexIndex(-1, grid.sizeJ);
      std::fseek(file, 40, SEEK_SET);
      grid.readGrid(header, file);
      grid.nearestVertex(grid.maxCorner[0], grid.maxCorner[1], 0.0f);
    }
  }
  std::fclose(file);
  return 0;
}
