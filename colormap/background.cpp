#include "colormap/background.h"

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdint>
#include <limits>

#include "dataset/dataset.h"
#include "dataset/vertex_locator.h"

namespace {

// A channel of one time step with the range its values are placed on.
struct RangedChannel {
  const Channel* channel;
  ValueRange range;
};

RangedChannel rangedChannel(const Dataset& dataset, int channel, int timeStep, const RangeSetting& setting) {
  return {storedChannel(dataset, channel, timeStep), rangeInForce(dataset, channel, timeStep, setting)};
}

float channelValue(const RangedChannel& c, int vertex) {
  if (c.channel == nullptr)
    return 0.0f;
  return valueOnRange(c.channel->values[vertex], c.range);
}

void writeTexel(float* image, std::int64_t texel, float value) {
  float* rgb = image + 3 * texel;
  rgb[0] = value;
  rgb[1] = value;
  rgb[2] = value;
}

} // namespace

float normalisedValue(float v, float minimum, float maximum) {
  const float range = maximum - minimum;
  if (!(range > 0.0f) || !std::isfinite(range))
    return 0.0f;
  const float n = (v - minimum) / range;
  return std::isnan(n) ? 0.0f : n;
}

long double backgroundSetBytes(long long width, long long height, int steps, int pairsHeld) {
  const long double texels = static_cast<long double>(width) * static_cast<long double>(height);
  const long double floatImage = texels * 3 * sizeof(float);
  const long double gpuBytesPerStep = 2 * texels * 4;
  return static_cast<long double>(steps) * gpuBytesPerStep + (2.0L * pairsHeld + 1) * floatImage;
}

long double backgroundMemoryBudget() {
  // MemAvailable counts the page cache the kernel would give back; without /proc, free pages.
  long double available = -1;
  if (std::FILE* meminfo = std::fopen("/proc/meminfo", "r")) {
    char line[128];
    unsigned long long kib = 0;
    while (std::fgets(line, sizeof line, meminfo) != nullptr) {
      if (std::sscanf(line, "MemAvailable: %llu kB", &kib) == 1) {
        available = static_cast<long double>(kib) * 1024;
        break;
      }
    }
    std::fclose(meminfo);
  }
  if (available < 0) {
    const long pages = ::sysconf(_SC_AVPHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    available = (pages > 0 && pageSize > 0) ? static_cast<long double>(pages) * pageSize
                                            : static_cast<long double>(std::numeric_limits<std::int32_t>::max());
  }
  return available / 2;
}

bool backgroundSetFits(long long width, long long height, int steps, int pairsHeld, int maxTextureSize,
                       long double budgetBytes, std::string& reason) {
  const std::string size = std::to_string(width) + " x " + std::to_string(height);
  if (width < 1 || height < 1) {
    reason = "background size " + size + " is empty";
    return false;
  }
  if (width > maxTextureSize || height > maxTextureSize) {
    reason = "background size " + size + " exceeds the largest texture of this GL (" + std::to_string(maxTextureSize) +
             " texels a side)";
    return false;
  }
  const long double bytes = backgroundSetBytes(width, height, steps, pairsHeld);
  if (bytes > budgetBytes) {
    const auto mib = [](long double b) { return std::to_string(static_cast<long long>(b / (1024 * 1024))); };
    reason = "background size " + size + " for " + std::to_string(steps) + " time steps needs " + mib(bytes) +
             " MiB, more than the memory available to them (half of what is free: " + mib(budgetBytes) + " MiB)";
    return false;
  }
  return true;
}

bool backgroundSizeFits(long long width, long long height, int maxTextureSize, std::string& reason) {
  return backgroundSetFits(width, height, 1, 1, maxTextureSize, backgroundMemoryBudget(), reason);
}

void fillEquidistantBackground(const Dataset& dataset, int timeStep, float* pressure, float* temperature,
                               const RangeSetting& range) {
  const Grid& grid = dataset.grid;
  const int n1 = grid.dimX();
  const int n2 = grid.dimY();
  const RangedChannel p = rangedChannel(dataset, kPressureChannel, timeStep, range);
  const RangedChannel t = rangedChannel(dataset, kTemperatureChannel, timeStep, range);
  for (int a = 0; a < n1; ++a) {
    for (int b = 0; b < n2; ++b) {
      const int vertex = grid.vertexIndex(a, b);
      const std::int64_t texel = static_cast<std::int64_t>(a) * n2 + b;
      writeTexel(pressure, texel, channelValue(p, vertex));
      writeTexel(temperature, texel, channelValue(t, vertex));
    }
  }
}

void fillResampledBackground(const Dataset& dataset, int timeStep, int width, int height, float* pressure,
                             float* temperature, const RangeSetting& range, const VertexLocator* locator,
                             const std::atomic<bool>* cancel) {
  const Grid& grid = dataset.grid;
  VertexCursor cursor; // every time step starts its search at the first vertex
  const RangedChannel p = rangedChannel(dataset, kPressureChannel, timeStep, range);
  const RangedChannel t = rangedChannel(dataset, kTemperatureChannel, timeStep, range);
  const float* p0 = grid.vertex(grid.vertexIndex(0, 0));
  const float* px = grid.vertex(grid.vertexIndex(grid.dimX() - 1, 0));
  const float* py = grid.vertex(grid.vertexIndex(0, grid.dimY() - 1));
  // Signed extents: the lattice runs from vertex (0, 0) towards the far vertices, also on a grid
  // whose coordinates decrease, so that it covers the same box as the background quad.
  const float x0 = p0[0];
  const float y0 = p0[1];
  const float dx = px[0] - x0;
  const float dy = py[1] - y0;
  // Outer x, inner y: successive samples lie next to each other, so each search starts next to
  // its answer.
  for (int j = 0; j < width; ++j) {
    if (cancel != nullptr && cancel->load(std::memory_order_relaxed))
      return;
    const float x = x0 + dx * static_cast<float>(j) / static_cast<float>(width);
    for (int k = 0; k < height; ++k) {
      const float y = y0 + dy * static_cast<float>(k) / static_cast<float>(height);
      const int vertex =
          locator != nullptr ? locator->nearest(grid, cursor, x, y, 0.0f) : walkNearestVertex(grid, cursor, x, y, 0.0f);
      const std::int64_t texel = static_cast<std::int64_t>(j) * height + k;
      writeTexel(pressure, texel, channelValue(p, vertex));
      writeTexel(temperature, texel, channelValue(t, vertex));
    }
  }
}
