#include "colormap/background.h"

#include <unistd.h>

#include <cmath>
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

bool backgroundSizeFits(long long width, long long height, int maxTextureSize, std::string& reason) {
  if (width < 1 || height < 1) {
    reason = "background size " + std::to_string(width) + " x " + std::to_string(height) + " is empty";
    return false;
  }
  if (width > maxTextureSize || height > maxTextureSize) {
    reason = "background size " + std::to_string(width) + " x " + std::to_string(height) +
             " exceeds the largest texture of this GL (" + std::to_string(maxTextureSize) + " texels a side)";
    return false;
  }
  // Two scratch images plus the driver's own copy of the texture being uploaded.
  const long double bytes = static_cast<long double>(width) * height * 3 * sizeof(float) * 3;
  long pages = ::sysconf(_SC_AVPHYS_PAGES);
  long pageSize = ::sysconf(_SC_PAGESIZE);
  long double available = (pages > 0 && pageSize > 0)
                              ? static_cast<long double>(pages) * pageSize
                              : static_cast<long double>(std::numeric_limits<std::int32_t>::max());
  if (bytes > available / 2) {
    reason = "background size " + std::to_string(width) + " x " + std::to_string(height) + " needs " +
             std::to_string(static_cast<long long>(bytes / (1024 * 1024))) + " MiB, more than the memory available";
    return false;
  }
  return true;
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
