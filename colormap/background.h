#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "colormap/range_mode.h"

struct Dataset;
class VertexLocator;

// Background images of one time step, as the GPU receives them: two floats per texel, the scalar
// placed on the range in force ((v - minimum) / (maximum - minimum), not clamped: the shader
// clamps after interpolating between texels, so a value beyond the range does not pull its
// neighbours' colours) and whether the texel has data (1) or not (0, with value 0). "Pressure" is
// the dataset's first scalar and "Temperature" its second (channelRoles); a dataset without one of
// them gets no image for it.
constexpr int kBackgroundTexelFloats = 2;

// Writes texel `texel` of an image: `value` and 1, or 0 and 0 for a value that is not a number.
// Returns whether the texel has data.
bool writeBackgroundTexel(float* image, std::int64_t texel, float value);

// The dataset channel the background of `backgroundChannel` shows (40 pressure, else
// temperature), or -1 when the dataset has no such scalar.
int backgroundScalarChannel(const Dataset& dataset, int backgroundChannel);

// One line for the log when the dataset has no scalar for `backgroundChannel` ("The dataset has no
// Temperature (it holds 1 scalar); no background is shown."); "" when it has one, or holds no
// time step at all.
std::string missingScalarMessage(const Dataset& dataset, int backgroundChannel);

// (v - minimum) / (maximum - minimum); 0 for a channel whose minimum equals its maximum and for
// values that are not numbers.
float normalisedValue(float v, float minimum, float maximum);

// The same for a background texel: NaN stays NaN (no data), an empty range gives 0.
float placedOnRange(float v, const ValueRange& range);

// Memory a set of background textures of width x height texels for `steps` time steps takes
// while it is built: per step a pressure and a temperature texture of two floats a texel (Mesa's
// software GL keeps them in main memory), plus `pairsHeld` pairs of images (pressure and
// temperature) alive at once, and the driver's copy of the image being uploaded. The display's own
// builder holds one pair; the step workers hold two per thread (one being computed, one finished
// and waiting to be uploaded: stepImagePairsHeld).
long double backgroundSetBytes(long long width, long long height, int steps, int pairsHeld);

// The memory a set of background textures may take: half of what the system reports available
// (MemAvailable) when the set is built.
long double backgroundMemoryBudget();

// Whether the background textures of `steps` time steps at width x height may be built: sizes
// positive, at most maxTextureSize each way, and backgroundSetBytes within `budgetBytes`. On
// false, `reason` holds a one-line explanation with the figures.
bool backgroundSetFits(long long width, long long height, int steps, int pairsHeld, int maxTextureSize,
                       long double budgetBytes, std::string& reason);

// The same for one time step built by the display's own builder (one pair of images), against
// backgroundMemoryBudget().
bool backgroundSizeFits(long long width, long long height, int maxTextureSize, std::string& reason);

// Both builders place each value on the range in force for its channel (`range`; per time step by
// default). An image pointer may be null: that image is not built (the caller passes null for a
// scalar the dataset does not have).

// What a fill found: whether some texel of each image has no data.
struct BackgroundFill {
  bool pressureNoData = false;
  bool temperatureNoData = false;
};

// One texel per grid vertex: texel a * dimY + b holds vertex vertexIndex(a, b), for a < dimX,
// b < dimY. Each image needs dimX * dimY * kBackgroundTexelFloats floats. Drawn with the texel
// centres on the vertices, texture filtering interpolates between them.
BackgroundFill fillEquidistantBackground(const Dataset& dataset, int timeStep, float* pressure, float* temperature,
                                         const RangeSetting& range = RangeSetting());

// Resamples time step `timeStep` on a width x height lattice from vertex (0, 0) to vertices
// (dimX - 1, 0) and (0, dimY - 1), both ends included: texel j * height + k holds the value at
// (x0 + dx * j / (width - 1), y0 + dy * k / (height - 1)) (a lattice of one sample a side samples
// the middle). The value is interpolated bilinearly inside the grid cell that holds the sample
// (interpolateInCell); a sample in no cell (outside a curvilinear grid) has no data; on a grid of
// a single row or column the nearest vertex gives it. Drawn with the texel centres on the lattice,
// the texture lands on the positions it was sampled at. The nearest-vertex search that finds the
// cell starts at the first vertex in every call and uses `locator` when given; the grid is only
// read, so several steps may be filled at once. A raised `cancel` flag ends the fill between two
// lattice columns, leaving the images partly written.
// Each image needs width * height * kBackgroundTexelFloats floats.
BackgroundFill fillResampledBackground(const Dataset& dataset, int timeStep, int width, int height, float* pressure,
                                       float* temperature, const RangeSetting& range = RangeSetting(),
                                       const VertexLocator* locator = nullptr,
                                       const std::atomic<bool>* cancel = nullptr);

// The mesh background draws every `x`-th grid line along x and every `y`-th along y (and the
// last ones): the smallest powers of two that make its cells at least kMeshCellPixels pixels
// across on screen in each direction. Cells smaller than that are drawn together, and the values
// of every vertex are still interpolated between them by the texture; a small on-screen error of
// the grid lines' course (a chord across a few cells) buys a frame as fast as the texture's.
// `width` and `height` are the domain box's extents and `pixelsPerDataUnit` the scale of the view;
// a grid without cells gives 1 and 1.
constexpr double kMeshCellPixels = 16.0;
struct MeshStride {
  int x = 1;
  int y = 1;
};
MeshStride meshLineStride(int dimX, int dimY, double width, double height, double pixelsPerDataUnit);
