/*
 * Evaluates a layout's callbacks at every vertex, gathers the floats in memory and writes each
 * file from one complete array. The grid goes first, then the time steps in ascending order, so a
 * record callback may carry state forward from step to step. The first failed write ends the run
 * with false and leaves the files already written in place.
 */
#include "dataset/dataset_writer.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

namespace {

// The formats are little-endian; so are the machines this runs on, which a static check keeps true.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "file formats are written little-endian");

bool writeBytes(const std::string& path, const char* header, std::size_t headerSize, const std::vector<float>& values) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr)
    return false;
  bool ok = headerSize == 0 || std::fwrite(header, 1, headerSize, file) == headerSize;
  if (ok && !values.empty())
    ok = std::fwrite(values.data(), sizeof(float), values.size(), file) == values.size();
  // fclose stands first so that the file is closed even after a failed write; its result counts
  // because buffered data may reach the disk only here.
  return std::fclose(file) == 0 && ok;
}

} // namespace

bool writeGridFile(const std::string& path, int sizeI, int sizeJ, int channelCount, int stepCount,
                   const std::vector<float>& vertices) {
  char header[40];
  std::memset(header, 0, sizeof header);
  // A 100 x 100 grid with 2 channels and 60 steps gives 24 characters, leaving 16 NULs.
  std::snprintf(header, sizeof header, "SN4DB %d %d 1 %d %d 0.0", sizeI, sizeJ, channelCount, stepCount);
  return writeBytes(path, header, sizeof header, vertices);
}

bool writeTimeStepFile(const std::string& path, const std::vector<float>& values) {
  return writeBytes(path, nullptr, 0, values);
}

std::string timeStepFileName(const std::string& basePath, unsigned index) {
  char suffix[32];
  // The precision pads to at least five digits: 7 gives ".00007.dat", while 123456 keeps all six.
  std::snprintf(suffix, sizeof suffix, ".%.5u.dat", index);
  return basePath + suffix;
}

bool writeDataset(const DatasetLayout& layout) {
  ::mkdir(layout.dir.c_str(), 0755);
  std::vector<float> vertices;
  vertices.reserve(static_cast<std::size_t>(layout.sizeI) * layout.sizeJ * 3);
  for (int j = 0; j < layout.sizeJ; ++j) {
    for (int i = 0; i < layout.sizeI; ++i) {
      float x = 0, y = 0;
      layout.position(i, j, x, y);
      vertices.insert(vertices.end(), {x, y, 0.0f});
    }
  }
  std::string base = layout.dir + "/" + layout.base;
  int headerSteps = layout.headerSteps < 0 ? layout.steps : layout.headerSteps;
  if (!writeGridFile(base + ".gri", layout.sizeI, layout.sizeJ, layout.channelCount, headerSteps, vertices))
    return false;
  const int stride = layout.channelCount + 3;
  std::vector<float> values(static_cast<std::size_t>(layout.sizeI) * layout.sizeJ * stride);
  for (int t = 0; t < layout.steps; ++t) {
    for (int j = 0; j < layout.sizeJ; ++j) {
      for (int i = 0; i < layout.sizeI; ++i) {
        // With sizeI 100 and stride 5, vertex (3, 1) starts at float 515.
        float* record = &values[(static_cast<std::size_t>(j) * layout.sizeI + i) * stride];
        // The buffer is reused between steps, so clearing keeps components the callback leaves
        // unset from repeating older values.
        std::fill(record, record + stride, 0.0f);
        layout.record(t, i, j, record);
      }
    }
    if (!writeTimeStepFile(timeStepFileName(base, static_cast<unsigned>(t)), values))
      return false;
  }
  return true;
}
