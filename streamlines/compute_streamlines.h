#pragma once

#include <string>
#include <vector>

#include "framework/point3.h"

#include "dataset/domain_box.h"

struct Dataset;
struct StreamlineStore;
class Framework;

// The largest seed grid the Euler and Runge-Kutta methods use (seeds per axis); larger values
// are lowered to it, so one set never holds more than 100 x 100 lines of 100 points.
constexpr int kMaxSeedGridSize = 100;

// Memory the streamlines of a whole dataset (every time step, all three methods) may take.
// Spacings whose estimate exceeds it are refused before anything is computed, and a computation
// that still reaches it stops placing evenly spaced lines.
constexpr long long kStreamlineBudgetBytes = 512LL * 1024 * 1024;
// Bytes an evenly spaced point takes in the store: position, width, cell index, its copy in the
// proximity grid, and the growth room of those lists. An Euler or Runge-Kutta point: position
// and growth room.
constexpr int kBytesPerSpacedPoint = 48;
constexpr int kBytesPerTracedPoint = 16;
// Evenly spaced points per time step are estimated as the box area covered by lines dsep apart
// with a point every step, times this factor, which leaves room above the densities met: lines
// end between dtest and dsep from each other, and on the demo datasets and test fields the drawn
// points came to 0.75 to 0.93 times area / (dsep * step) (bench/streamlines_bench, Spacing/*).
constexpr double kSpacedPointsFactor = 1.25;

// What computeStreamlinesFor needs besides the dataset: the Framework's settings.
struct StreamlineSettings {
  int timeStepCount = 0;                          // time steps to compute, from the first; limited to the steps stored
  int seedGridSize = 5;                           // seeds per axis of the Euler and Runge-Kutta seed grid
  float dtest = 0.5f;                             // evenly spaced lines: test distance, world units
  float dsep = 0.6f;                              // evenly spaced lines: separating distance, world units
  int lineSteps = 50;                             // evenly spaced lines: steps each side of the seed (1..kMaxLineSteps)
  long long budgetBytes = kStreamlineBudgetBytes; // memory the lines of every step may take
};

// Estimated bytes of the streamlines of `settings.timeStepCount` steps on `box`.
double estimateStreamlineBytes(const DomainBox& box, const StreamlineSettings& settings);

// checkSpacing, then settings.budgetBytes: true when the estimate for every time step fits. On
// false `reason` is one line; over the budget it names the smallest dsep that fits.
bool checkStreamlineBudget(const DomainBox& box, const StreamlineSettings& settings, std::string& reason);

// How a computation ended. SpacingRefused: dsep and dtest were refused, the evenly spaced sets
// are empty; BudgetReached: evenly spaced lines stopped at the budget, from that time step on the
// sets are empty (Euler and Runge-Kutta lines are complete).
enum class StreamlineStatus { Complete, NoDataset, SpacingRefused, BudgetReached };

// Builds `store` afresh: for every time step t (entry t of each list belongs to step t + 1) the
// evenly spaced lines placed from the centre of the domain box, then one Euler and one
// Runge-Kutta line from every seed, with step length 0.04. `seeds` receives the seed grid.
// Each message is one line for the log: a refused spacing, a lowered seed grid, a field without
// flow, a placement stopped at a limit. Reports progress after every time step. Reads nothing
// but its arguments (and the dataset's current time step, which it changes).
StreamlineStatus computeStreamlinesFor(Dataset& dataset, const StreamlineSettings& settings, StreamlineStore& store,
                                       std::vector<Point3>& seeds, std::vector<std::string>& messages);

// The settings computeStreamlines passes on, from the Framework's fields.
StreamlineSettings streamlineSettingsOf(const Framework& fw);

// Rebuilds framework.streamlines for every time step of the loaded dataset with all three
// methods, from framework.dataset, timeStepCount, seedGridSize, dtest and dsep; fills
// framework.seedPoints and logs the messages above. Without a dataset, or with no time step
// to compute, the store is left as it is (NoDataset).
StreamlineStatus computeStreamlines();
