#pragma once

// Datasets built in memory for tests and benchmarks: the same channel store calls the loader
// makes, without files. Header-only and free of GoogleTest so the benchmarks can use it too.

#include <cmath>
#include <functional>
#include <iostream>
#include <memory>
#include <vector>

#include "dataset/dataset.h"

using VertexPosition = std::function<void(int i, int j, float& x, float& y)>;
using VertexVelocity = std::function<void(int t, int i, int j, float& u, float& v, float& w)>;
// The five floats of vertex (i, j) at step t, as a time-step file holds them: velocity x, y, z,
// then the two scalars. `position` is the vertex's (x, y).
using VertexRecord = std::function<void(int t, int i, int j, const float* position, float* record)>;

// nx x ny vertices (i fastest, not flipped), `steps` time steps whose records hold the velocity and
// `scalars` scalars (3 + scalars floats from `record`), then the magnitude, as a load of a file with
// that many scalar channels stores them. The channel store's trace goes nowhere.
inline std::unique_ptr<Dataset> buildMemoryDatasetWithScalars(int nx, int ny, int steps, int scalars,
                                                              const VertexPosition& position,
                                                              const VertexRecord& record) {
  std::ostream quiet(nullptr);
  std::streambuf* saved = std::cout.rdbuf(quiet.rdbuf());
  auto dataset = std::make_unique<Dataset>();
  Grid& grid = dataset->grid;
  grid.sizeI = nx;
  grid.sizeJ = ny;
  grid.vertices.reset(new float[3 * static_cast<std::size_t>(nx) * ny]);
  for (int j = 0; j < ny; ++j) {
    for (int i = 0; i < nx; ++i) {
      float* v = &grid.vertices[3 * (static_cast<std::size_t>(j) * nx + i)];
      position(i, j, v[0], v[1]);
      v[2] = 0.0f;
    }
  }
  const std::size_t n = static_cast<std::size_t>(nx) * ny;
  const int stride = 3 + scalars;
  std::vector<float> records(n * stride);
  for (int t = 0; t < steps; ++t) {
    for (int j = 0; j < ny; ++j) {
      for (int i = 0; i < nx; ++i) {
        const std::size_t k = static_cast<std::size_t>(j) * nx + i;
        record(t, i, j, &grid.vertices[3 * k], &records[stride * k]);
      }
    }
    dataset->channelCount = stride;
    for (int c = 0; c < stride; ++c) {
      const int slot = dataset->createChannel();
      dataset->fillChannel(*dataset->current[slot], records.data(), c, stride);
    }
    dataset->addMagnitudeChannel();
    dataset->storeTimeStep(t);
  }
  dataset->stepCount = steps;
  std::cout.rdbuf(saved);
  return dataset;
}

// nx x ny vertices, `steps` time steps with channels 0..4 from `record` (velocity, pressure,
// temperature) and 5 the magnitude.
inline std::unique_ptr<Dataset> buildMemoryDataset(int nx, int ny, int steps, const VertexPosition& position,
                                                   const VertexRecord& record) {
  return buildMemoryDatasetWithScalars(nx, ny, steps, 2, position, record);
}

// Velocity from `velocity`; the two scalars are the vertex's x and y.
inline std::unique_ptr<Dataset> makeMemoryDataset(int nx, int ny, int steps, const VertexPosition& position,
                                                  const VertexVelocity& velocity) {
  return buildMemoryDataset(nx, ny, steps, position, [&velocity](int t, int i, int j, const float* p, float* r) {
    velocity(t, i, j, r[0], r[1], r[2]);
    r[3] = p[0];
    r[4] = p[1];
  });
}

// Vertices evenly spread over xmin..xmax by ymin..ymax.
inline VertexPosition rectilinear(int nx, int ny, float xmin, float xmax, float ymin, float ymax) {
  return [=](int i, int j, float& x, float& y) {
    x = xmin + (xmax - xmin) * static_cast<float>(i) / static_cast<float>(nx - 1);
    y = ymin + (ymax - ymin) * static_cast<float>(j) / static_cast<float>(ny - 1);
  };
}

// The same flow in every time step.
inline VertexVelocity uniformVelocity(float u, float v) {
  return [=](int, int, int, float& a, float& b, float& c) {
    a = u;
    b = v;
    c = 0.0f;
  };
}

// The time-periodic double gyre (amplitude 0.1, epsilon 0.25, one period over `steps` steps) on
// nx x ny vertices: vertex (i, j) samples the point (2 i / (nx - 1), j / (ny - 1)) of the gyre's
// 2 x 1 domain, whatever box the vertices are placed on.
inline VertexVelocity doubleGyreVelocity(int nx, int ny, int steps) {
  constexpr float kPi = 3.14159265f;
  return [=](int t, int i, int j, float& u, float& v, float& w) {
    const float x = 2.0f * i / (nx - 1), y = 1.0f * j / (ny - 1);
    const float s = 0.25f * std::sin(2 * kPi * t / steps);
    const float f = s * x * x + (1 - 2 * s) * x, df = 2 * s * x + 1 - 2 * s;
    u = -kPi * 0.1f * std::sin(kPi * f) * std::cos(kPi * y);
    v = kPi * 0.1f * std::cos(kPi * f) * std::sin(kPi * y) * df;
    w = 0;
  };
}
