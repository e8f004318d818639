// libFuzzer target: a grid file of any bytes, read as the loader reads it (header block, then the
// vertices from the same file). The reader must refuse bad input without reading or writing
// past a buffer and without allocating from a size the file cannot hold.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iostream>

#include "dataset/grid.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static bool quiet = [] {
    std::cout.setstate(std::ios::badbit);
    std::cerr.setstate(std::ios::badbit);
    return true;
  }();
  (void)quiet;
  std::FILE* file = fmemopen(const_cast<std::uint8_t*>(data), size, "rb");
  if (file == nullptr)
    return 0;
  char header[40];
  std::memset(header, 0, sizeof header);
  std::size_t got = std::fread(header, 1, sizeof header, file);
  (void)got;
  Grid grid;
  if (grid.readGrid(header, file) && grid.hasVertices()) {
    // A grid that was accepted must be walkable.
    grid.nearestVertex(0.5f, 0.5f, 0.0f);
    grid.vertexIndex(-1, grid.sizeJ);
  }
  std::fclose(file);
  return 0;
}
