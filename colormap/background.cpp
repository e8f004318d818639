/*
 * Turns the pressure and temperature of a time step into float images for the background, and
 * judges beforehand whether a set of such images fits the texture limit and memory. Both fills
 * take the same path: a channel is paired with its range, a value is fetched at a vertex or
 * interpolated in a cell, placed on the range and written as a texel. NaN stands for missing data
 * along that path until the texel writer turns it into a flag. The last part thins mesh lines by
 * zoom.
 */
#include "colormap/background.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <limits>

#include "dataset/cell_point.h"
#include "dataset/dataset.h"
#include "dataset/vertex_locator.h"

namespace {

// A channel of one time step with the range its values are placed on; no channel when the dataset
// does not hold it.
struct RangedChannel {
  const Channel* channel;
  ValueRange range;
};

// A negative channel index means the dataset lacks the scalar; it is caught here, before any
// lookup uses it.
RangedChannel rangedChannel(const Dataset& dataset, int channel, int timeStep, const RangeSetting& setting) {
  if (channel < 0)
    return {nullptr, ValueRange{}};
  return {storedChannel(dataset, channel, timeStep), rangeInForce(dataset, channel, timeStep, setting)};
}

// The image of one scalar as a fill writes it: where to, from which channel, and whether a texel
// without data was written.
struct ScalarImage {
  // May be null when the caller does not want this scalar; both fills then skip it and its noData
  // stays false.
  float* image;
  RangedChannel source;
  bool noData = false;
};

// Index 0 is pressure and index 1 temperature, an order both fills must keep when they build the
// array.
BackgroundFill fillResult(const ScalarImage (&images)[2]) {
  return {images[0].noData, images[1].noData};
}

// A missing channel yields NaN for every vertex, so a wanted image is still written completely, as
// texels without data.
float valueAt(const RangedChannel& c, int vertex) {
  if (c.channel == nullptr)
    return std::numeric_limits<float>::quiet_NaN();
  return placedOnRange(c.channel->values[vertex], c.range);
}

float interpolatedAt(const RangedChannel& c, const Grid& grid, const CellPoint& point) {
  if (c.channel == nullptr)
    return std::numeric_limits<float>::quiet_NaN();
  return placedOnRange(interpolateInCell(grid, c.channel->values.get(), point), c.range);
}

} // namespace

// Writes the value and a data flag of 1 or 0. The flag tells a real 0 from a missing value, and
// NaN itself never gets into the image. Returns false for a texel without data.
bool writeBackgroundTexel(float* image, std::int64_t texel, float value) {
  float* texelData = image + kBackgroundTexelFloats * texel;
  const bool data = !std::isnan(value);
  texelData[0] = data ? value : 0.0f;
  texelData[1] = data ? 1.0f : 0.0f;
  return data;
}

// Background channel 40 selects pressure and any other number temperature; a negative result means
// the dataset has no such scalar.
int backgroundScalarChannel(const Dataset& dataset, int backgroundChannel) {
  const ChannelRoles roles = channelRoles(dataset);
  return backgroundChannel == 40 ? roles.pressure : roles.temperature;
}

// The message is empty when the scalar exists or there are fewer than 4 channels. The first 4
// channels are not counted as scalars, so 5 channels read "1 scalar".
std::string missingScalarMessage(const Dataset& dataset, int backgroundChannel) {
  if (dataset.channelCount < 4 || backgroundScalarChannel(dataset, backgroundChannel) >= 0)
    return "";
  const int scalars = dataset.channelCount - 4;
  const std::string name = backgroundChannel == 40 ? "Pressure" : "Temperature";
  return "The dataset has no " + name + " (it holds " + std::to_string(scalars) +
         (scalars == 1 ? " scalar" : " scalars") + "); no background is shown.";
}

// Maps minimum to 0 and maximum to 1 without clamping: on 10 to 20, 15 gives 0.5 and 25 gives 1.5.
float normalisedValue(float v, float minimum, float maximum) {
  const float range = maximum - minimum;
  // Written as a negation so that a NaN range is caught along with an empty or reversed one; all
  // of them give 0 instead of a division by zero.
  if (!(range > 0.0f) || !std::isfinite(range))
    return 0.0f;
  const float n = (v - minimum) / range;
  return std::isnan(n) ? 0.0f : n;
}

float placedOnRange(float v, const ValueRange& range) {
  // NaN has to leave before normalisedValue, which would turn it into 0 and make missing data look
  // like the minimum.
  if (std::isnan(v))
    return v;
  return normalisedValue(v, range.minimum, range.maximum);
}

// Estimates the bytes for two textures per step plus 2 * pairsHeld + 1 images in main memory. Ten
// steps with one pair held come to 10 * 8/3 + 3, about 29.7 images. Floating point keeps huge
// sizes from overflowing.
long double backgroundSetBytes(long long width, long long height, int steps, int pairsHeld) {
  const long double texels = static_cast<long double>(width) * static_cast<long double>(height);
  const long double image = texels * kBackgroundTexelFloats * sizeof(float);
  // The smaller levels of a texture add a third.
  const long double gpuBytesPerStep = 2 * image * 4 / 3;
  return static_cast<long double>(steps) * gpuBytesPerStep + (2.0L * pairsHeld + 1) * image;
}

long double backgroundMemoryBudget() {
  // MemAvailable counts the page cache the kernel would give back; without /proc, free pages.
  long double available = -1;
  if (std::FILE* meminfo = std::fopen("/proc/meminfo", "r")) {
    char line[128];
    unsigned long long kib = 0;
    while (std::fgets(line, sizeof line, meminfo) != nullptr) {
      // Lines with another label convert nothing, so the scan goes on until the wanted one yields
      // its number.
      if (std::sscanf(line, "MemAvailable: %llu kB", &kib) == 1) {
        available = static_cast<long double>(kib) * 1024;
        break;
      }
    }
    std::fclose(meminfo);
  }
  // Still -1 when the file could not be opened or lacks the line. If the page counts fail as well,
  // about 2 GiB is assumed.
  if (available < 0) {
    const long pages = ::sysconf(_SC_AVPHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    available = (pages > 0 && pageSize > 0) ? static_cast<long double>(pages) * pageSize
                                            : static_cast<long double>(std::numeric_limits<std::int32_t>::max());
  }
  return available / 2;
}

// Checks for an empty size, then the texture limit, then memory, and sets reason only on refusal.
// A set that needs exactly the budget still fits.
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

// Tests the smallest set, one step with one pair held, against the memory free at the moment of
// the call.
bool backgroundSizeFits(long long width, long long height, int maxTextureSize, std::string& reason) {
  return backgroundSetFits(width, height, 1, 1, maxTextureSize, backgroundMemoryBudget(), reason);
}

BackgroundFill fillEquidistantBackground(const Dataset& dataset, int timeStep, float* pressure, float* temperature,
                                         const RangeSetting& range) {
  const Grid& grid = dataset.grid;
  const int n1 = grid.dimX();
  const int n2 = grid.dimY();
  const ChannelRoles roles = channelRoles(dataset);
  ScalarImage images[2] = {{pressure, rangedChannel(dataset, roles.pressure, timeStep, range)},
                           {temperature, rangedChannel(dataset, roles.temperature, timeStep, range)}};
  for (ScalarImage& target : images) {
    if (target.image == nullptr)
      continue;
    for (int a = 0; a < n1; ++a) {
      for (int b = 0; b < n2; ++b) {
        // The second grid index runs fastest: with n2 = 5, vertex (2, 3) goes to texel 13. The
        // image must hold n1 * n2 texels.
        const std::int64_t texel = static_cast<std::int64_t>(a) * n2 + b;
        if (!writeBackgroundTexel(target.image, texel, valueAt(target.source, grid.vertexIndex(a, b))))
          target.noData = true;
      }
    }
  }
  return fillResult(images);
}

namespace {

// Sample k of n from `start` over `extent`, both ends included; a lattice of one sample takes the
// middle.
float latticeCoordinate(float start, float extent, int k, int n) {
  if (n <= 1)
    return start + 0.5f * extent;
  // Five samples from 2 over an extent of 8 fall on 2, 4, 6, 8 and 10.
  return start + extent * static_cast<float>(k) / static_cast<float>(n - 1);
}

} // namespace

BackgroundFill fillResampledBackground(const Dataset& dataset, int timeStep, int width, int height, float* pressure,
                                       float* temperature, const RangeSetting& range, const VertexLocator* locator,
                                       const std::atomic<bool>* cancel) {
  const Grid& grid = dataset.grid;
  VertexCursor cursor; // every time step starts its search at the first vertex
  const ChannelRoles roles = channelRoles(dataset);
  ScalarImage images[2] = {{pressure, rangedChannel(dataset, roles.pressure, timeStep, range)},
                           {temperature, rangedChannel(dataset, roles.temperature, timeStep, range)}};
  // Only the x of one far corner and the y of the other are used, so the lattice is a box along
  // the axes.
  const float* p0 = grid.vertex(grid.vertexIndex(0, 0));
  const float* px = grid.vertex(grid.vertexIndex(grid.dimX() - 1, 0));
  const float* py = grid.vertex(grid.vertexIndex(0, grid.dimY() - 1));
  // Signed extents: the lattice runs from vertex (0, 0) towards the far vertices, also on a grid
  // whose coordinates decrease, so that it covers the same box as the background quad.
  const float x0 = p0[0];
  const float y0 = p0[1];
  const float dx = px[0] - x0;
  const float dy = py[1] - y0;
  // A grid one vertex wide in either direction has no cell to interpolate in; its samples take the
  // value of the nearest vertex instead.
  const bool hasCells = grid.dimX() > 1 && grid.dimY() > 1;
  // Outer x, inner y: successive samples lie next to each other, so each search starts next to
  // its answer.
  for (int j = 0; j < width; ++j) {
    // Polled once per column. After a cancel the remaining columns are left unwritten, and the
    // result speaks only for those already filled.
    if (cancel != nullptr && cancel->load(std::memory_order_relaxed))
      return fillResult(images);
    const float x = latticeCoordinate(x0, dx, j, width);
    for (int k = 0; k < height; ++k) {
      const float y = latticeCoordinate(y0, dy, k, height);
      // The search must come before locateInCell, which starts from the cursor it leaves behind.
      // The vertex returned is needed only on a grid without cells.
      const int vertex =
          locator != nullptr ? locator->nearest(grid, cursor, x, y, 0.0f) : walkNearestVertex(grid, cursor, x, y, 0.0f);
      CellPoint point;
      const bool inCell = hasCells && locateInCell(grid, cursor.i, cursor.j, x, y, point);
      const std::int64_t texel = static_cast<std::int64_t>(j) * height + k;
      // The cell is located once per sample and serves both scalars.
      for (ScalarImage& target : images) {
        if (target.image == nullptr)
          continue;
        float value = std::numeric_limits<float>::quiet_NaN(); // outside every cell: no data
        if (inCell)
          value = interpolatedAt(target.source, grid, point);
        else if (!hasCells)
          value = valueAt(target.source, vertex);
        if (!writeBackgroundTexel(target.image, texel, value))
          target.noData = true;
      }
    }
  }
  return fillResult(images);
}

namespace {

// The power of two that makes `count - 1` cells over `extent` at least kMeshCellPixels wide.
int strideAlong(int count, double extent, double pixelsPerDataUnit) {
  const double cell = std::fabs(extent) / (count - 1) * pixelsPerDataUnit; // pixels across a cell
  // A zero extent or a value that is not finite keeps every line; a zero cell would otherwise
  // double the stride up to its limit.
  if (!std::isfinite(cell) || !(cell > 0.0))
    return 1;
  int stride = 1;
  // The second condition ends the doubling however small the cells are: with count = 5 the stride
  // stops at 8 at the latest.
  while (stride * cell < kMeshCellPixels && stride < count)
    stride *= 2;
  return stride;
}

} // namespace

// Each direction gets its own stride, so stretched cells can be thinned along one axis only.
// Without cells or a usable scale, the default MeshStride is returned.
MeshStride meshLineStride(int dimX, int dimY, double width, double height, double pixelsPerDataUnit) {
  MeshStride stride;
  if (dimX < 2 || dimY < 2 || !(pixelsPerDataUnit > 0.0) || !std::isfinite(pixelsPerDataUnit))
    return stride;
  stride.x = strideAlong(dimX, width, pixelsPerDataUnit);
  stride.y = strideAlong(dimY, height, pixelsPerDataUnit);
  return stride;
}
