#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "framework/point3.h"

struct Dataset;
struct StreamlineSet;
struct StreamlineStore;
class VertexLocator;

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

// What every time step's lines start from: the seed grid, whether the spacing allows an evenly
// spaced placement, and its seed (the centre of the domain box).
struct StreamlineStart {
  std::vector<Point3> seeds;
  bool placeEvenly = false;
  Point3 centre;
};

// The seeds and the placement's start for the dataset and settings. Each message is one line
// for the log: a refused spacing, a lowered seed grid. False for a dataset without vertices.
bool planStreamlines(const Dataset& dataset, const StreamlineSettings& settings, StreamlineStart& start,
                     std::vector<std::string>& messages);

// The three sets of one time step.
struct StepStreamlines {
  std::unique_ptr<StreamlineSet> euler;
  std::unique_ptr<StreamlineSet> rungeKutta;
  std::unique_ptr<StreamlineSet> evenlySpaced;
  bool reachedPointLimit = false;
};

// The evenly spaced lines placed from `centre` (when placeEvenly), then one Euler and one
// Runge-Kutta line from every seed, with step length 0.04, for time step t of the dataset's
// series. Each set samples the flow with a cursor of its own that starts at the first vertex,
// so the lines of a step do not depend on what was computed before. Reads the dataset only.
// A raised `cancel` flag stops between two traced lines (the sets are then incomplete).
StepStreamlines computeStepStreamlines(const Dataset& dataset, const VertexLocator* locator,
                                       const std::vector<Point3>& seeds, bool placeEvenly, const Point3& centre,
                                       float dtest, float dsep, int t, const std::atomic<bool>* cancel = nullptr);

// Message for a placement that stopped at its point limit in `count` of `steps` time steps.
std::string pointLimitMessage(int count, int steps, int firstStep);

// Builds `store` afresh: for every time step t (entry t of each list belongs to step t + 1) the
// sets of computeStepStreamlines, computed on `threads` worker threads (the result is the same for
// any number); the calling thread waits for all of them. `seeds` receives the seed grid. Spacing values that
// checkSpacing refuses leave the evenly spaced sets empty (one per step). Each message is one line for the log: a
// refused spacing, a lowered seed grid, a placement stopped at the point limit. Reports progress after every finished
// step.
void computeStreamlinesFor(Dataset& dataset, const StreamlineSettings& settings, StreamlineStore& store,
                           std::vector<Point3>& seeds, std::vector<std::string>& messages, int threads = 1);

// The Framework's settings for computeStreamlinesFor: timeStepCount, seedGridSize, dtest, dsep.
StreamlineSettings frameworkStreamlineSettings();

// Rebuilds framework.streamlines for every time step of the loaded dataset with all three
// methods on every core, waiting for all of them, from framework.dataset, timeStepCount, seedGridSize, dtest and
// dsep; fills framework.seedPoints and logs the messages above. Without a dataset, or with no
// time step to compute, the store is left as it is.
void computeStreamlines();
