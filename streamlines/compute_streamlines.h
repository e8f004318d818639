#pragma once

#include <string>
#include <vector>

#include "framework/point3.h"

struct Dataset;
struct StreamlineStore;

// The largest seed grid the Euler and Runge-Kutta methods use (seeds per axis); larger values
// are lowered to it, so one set never holds more than 100 x 100 lines of 100 points.
constexpr int kMaxSeedGridSize = 100;

// What computeStreamlinesFor needs besides the dataset: the Framework's settings.
struct StreamlineSettings {
  int timeStepCount = 0; // time steps to compute, from the first; limited to the steps stored
  int seedGridSize = 5;  // seeds per axis of the Euler and Runge-Kutta seed grid
  float dtest = 0.5f;    // evenly spaced lines: test distance, world units
  float dsep = 0.6f;     // evenly spaced lines: separating distance, world units
};

// Builds `store` afresh: for every time step t (entry t of each list belongs to step t + 1) the
// evenly spaced lines placed from the centre of the domain box, then one Euler and one
// Runge-Kutta line from every seed, with step length 0.04. `seeds` receives the seed grid.
// Spacing values that checkSpacing refuses leave the evenly spaced sets empty (one per step).
// Each message is one line for the log: a refused spacing, a lowered seed grid, a placement
// stopped at the point limit. Reports progress after every time step.
void computeStreamlinesFor(Dataset& dataset, const StreamlineSettings& settings, StreamlineStore& store,
                           std::vector<Point3>& seeds, std::vector<std::string>& messages);

// Rebuilds framework.streamlines for every time step of the loaded dataset with all three
// methods, from framework.dataset, timeStepCount, seedGridSize, dtest and dsep; fills
// framework.seedPoints and logs the messages above. Without a dataset, or with no time step
// to compute, the store is left as it is.
void computeStreamlines();
