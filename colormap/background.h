#pragma once

#include <atomic>
#include <string>

#include "colormap/range_mode.h"

struct Dataset;
class VertexLocator;

// Background images of one time step, as the GPU receives them: one normalised scalar per texel,
// repeated in red, green and blue. Pressure comes from channel 3, temperature from channel 4.
constexpr int kPressureChannel = 3;
constexpr int kTemperatureChannel = 4;

// (v - minimum) / (maximum - minimum); 0 for a channel whose minimum equals its maximum and for
// values that are not numbers, so no texel is ever NaN.
float normalisedValue(float v, float minimum, float maximum);

// Memory a set of background textures of width x height texels for `steps` time steps takes
// while it is built: per step a pressure and a temperature texture, counted at 4 bytes a texel
// (drivers keep RGB as RGBA8; Mesa's software GL keeps it in main memory), plus `pairsHeld` pairs
// of float RGB images (pressure and temperature) alive at once, and the driver's float copy of
// the image being uploaded. The display's own builder holds one pair; the step workers hold two
// per thread (one being computed, one finished and waiting to be uploaded: stepImagePairsHeld).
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
// default), clamped to 0..1.

// One texel per grid vertex: texel a * dimY + b holds vertex vertexIndex(a, b), for a < dimX,
// b < dimY. Each image needs dimX * dimY * 3 floats.
void fillEquidistantBackground(const Dataset& dataset, int timeStep, float* pressure, float* temperature,
                               const RangeSetting& range = RangeSetting());

// Resamples time step `timeStep` on a width x height lattice from vertex (0, 0) towards vertices
// (dimX - 1, 0) and (0, dimY - 1): texel j * height + k holds the nearest vertex of
// (x0 + dx * j / width, y0 + dy * k / height). The search starts at the first vertex in every
// call and uses `locator` when given (the same answers as the walk, found faster); the grid is
// only read, so several steps may be filled at once. A raised `cancel` flag ends the fill
// between two lattice columns, leaving the images partly written.
// Each image needs width * height * 3 floats.
void fillResampledBackground(const Dataset& dataset, int timeStep, int width, int height, float* pressure,
                             float* temperature, const RangeSetting& range = RangeSetting(),
                             const VertexLocator* locator = nullptr, const std::atomic<bool>* cancel = nullptr);
