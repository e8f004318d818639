// libFuzzer target: a whole dataset directory from any bytes. The first two bytes give the
// length of the grid file; the rest is split into up to three time-step files.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

#include "dataset/dataset.h"
#include "fuzz/scratch_file.h"
#include "state/framework.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string dir = [] {
    std::cout.setstate(std::ios::badbit);
    std::cerr.setstate(std::ios::badbit);
    std::freopen("/dev/null", "w", stdout);
    return makeScratch(true);
  }();
  if (size < 2)
    return 0;
  std::size_t gridSize = std::min<std::size_t>(size - 2, data[0] | (data[1] << 8));
  const std::uint8_t* rest = data + 2 + gridSize;
  std::size_t restSize = size - 2 - gridSize;
  writeScratch(dir + "f.gri", data + 2, gridSize);
  const std::size_t third = restSize / 3;
  for (int t = 0; t < 3; ++t) {
    char name[32];
    std::snprintf(name, sizeof name, "f.%.5u.dat", static_cast<unsigned>(t));
    writeScratch(dir + name, rest + t * third, t == 2 ? restSize - 2 * third : third);
  }
  framework.logText.clear();
  framework.loadDataset(dir.c_str());
  Dataset* dataset = framework.dataset.get();
  if (dataset != nullptr && dataset->stepCount > 0 && dataset->grid.hasVertices()) {
    // Every announced step must be stored and every channel readable at its last vertex.
    for (int t = 0; t < dataset->stepCount; ++t) {
      dataset->selectTimeStep(t);
      for (int c = 0; c < dataset->channelCount; ++c) {
        volatile float last = dataset->current[c]->values[dataset->grid.vertexCount() - 1];
        (void)last;
      }
    }
  }
  return 0;
}
