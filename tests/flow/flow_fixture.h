#pragma once

// Datasets with a velocity given as a function of position and time, at given step times, for the
// tests and benchmarks of the unsteady flow. Header-only and free of GoogleTest.

#include <functional>
#include <memory>
#include <vector>

#include "dataset/dataset.h"
#include "tests/support/memory_dataset.h"

using FlowVelocity = std::function<void(double x, double y, double t, double& u, double& v)>;

// nx x ny vertices placed by `position`, one step per entry of `times` (which become the dataset's
// stepTimes), the velocity of each vertex at each step from `velocity`, the scalars x and y.
inline std::unique_ptr<Dataset> makeFlowDataset(int nx, int ny, const std::vector<double>& times,
                                                const VertexPosition& position, const FlowVelocity& velocity) {
  auto dataset = buildMemoryDataset(nx, ny, static_cast<int>(times.size()), position,
                                    [&](int t, int, int, const float* p, float* r) {
                                      double u = 0.0, v = 0.0;
                                      velocity(p[0], p[1], times[static_cast<std::size_t>(t)], u, v);
                                      r[0] = static_cast<float>(u);
                                      r[1] = static_cast<float>(v);
                                      r[2] = 0.0f;
                                      r[3] = p[0];
                                      r[4] = p[1];
                                    });
  dataset->stepTimes = times;
  return dataset;
}

// Times 0, dt, 2 dt, ... of `count` steps.
inline std::vector<double> evenTimes(int count, double dt) {
  std::vector<double> times;
  for (int k = 0; k < count; ++k)
    times.push_back(k * dt);
  return times;
}
