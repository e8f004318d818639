#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "base/point3.h"
#include "dataset/domain_box.h"
#include "streamlines/evenly_spaced.h"

struct Dataset;
struct StreamlineSet;
struct StreamlineStore;
class VertexLocator;

// The largest seed grid the Euler and Runge-Kutta methods use (seeds per axis); larger values
// are lowered to it, so one set never holds more than 100 x 100 lines of 100 points.
constexpr int kMaxSeedGridSize = 100;

// Memory the streamlines of a whole dataset (every time step, all three methods) may take.
// Spacings whose estimate exceeds it are refused before anything is computed, and a computation
// that still reaches it stops placing evenly spaced lines.
constexpr long long kStreamlineBudgetBytes = 512LL * 1024 * 1024;
// Stored points the proximity tests of the evenly spaced placements of a whole dataset may visit,
// shared equally by its time steps: what bounds the time a placement takes whatever dsep, dtest
// and the field. On the demo datasets a drawn point costs 9 to 42 visits (bench/streamlines_bench,
// Spacing/*), so a step of 100 gets room for some 950 000 drawn points; a placement that still
// reaches its share stops there and keeps its lines. A visit takes about 4 ns (Crowded/*): a
// dataset of one step spends some 16 s at most.
constexpr long long kStreamlineWorkBudget = 4000000000LL;
// Bytes an evenly spaced point takes in the store: position, width, cell index, its copy in the
// proximity grid, and the growth room of those lists. An Euler or Runge-Kutta point: position
// and growth room.
constexpr int kBytesPerSpacedPoint = 48;
constexpr int kBytesPerTracedPoint = 16;
// Evenly spaced points per time step are estimated as the box area covered by lines dsep apart
// with a point every step (streamlineStep of the box), times this factor, which leaves room above the densities met:
// lines end between dtest and dsep from each other, and on the demo datasets and test fields the drawn points came to
// 0.75 to 0.93 times area / (dsep * step) (bench/streamlines_bench, Spacing/*).
constexpr double kSpacedPointsFactor = 1.25;

// What a computation of the streamlines of a dataset needs besides the dataset.
struct StreamlineSettings {
  int timeStepCount = 0;                          // time steps to compute, from the first; limited to the steps stored
  int seedGridSize = 5;                           // seeds per axis of the Euler and Runge-Kutta seed grid
  float dtest = 0.5f;                             // evenly spaced lines: test distance, world units
  float dsep = 0.6f;                              // evenly spaced lines: separating distance, world units
  int lineSteps = 50;                             // evenly spaced lines: steps each side of the seed (1..kMaxLineSteps)
  long long budgetBytes = kStreamlineBudgetBytes; // memory the lines of every step may take
  long long workBudget = kStreamlineWorkBudget;   // proximity visits the placements of every step may make
  long long tracedBudgetBytes = -1; // memory the Euler and Runge-Kutta lines of every step may take; -1: any
};

// Estimated bytes of the streamlines of `settings.timeStepCount` steps on `box`.
double estimateStreamlineBytes(const DomainBox& box, const StreamlineSettings& settings);

// checkSpacing, then settings.budgetBytes: true when the estimate for every time step fits. On
// false `reason` is one line; over the budget it names the smallest dsep that fits.
bool checkStreamlineBudget(const DomainBox& box, const StreamlineSettings& settings, std::string& reason);

// How a computation ended. SpacingRefused: dsep and dtest were refused, the evenly spaced sets
// are empty; BudgetReached: in at least one time step the evenly spaced lines stopped at that
// step's share of the memory or the work budget (Euler and Runge-Kutta lines are complete);
// Stopped: the caller's stop flag ended the computation, the store holds only the steps finished
// before.
enum class StreamlineStatus { Complete, NoDataset, SpacingRefused, BudgetReached, Stopped };

// What every time step's lines start from: the seed grid, whether the spacing and the budget
// allow an evenly spaced placement, its seed (the centre of the domain box), the length of its
// lines and the points and proximity visits each step may spend. Every step gets the same share of
// the budgets: they are divided by the dataset's steps (Dataset::stepCount, at most
// settings.timeStepCount), not by the steps read so far, so a step's lines do not depend on the
// others, on the order they are computed in, or on when a reading was cancelled.
struct StreamlineStart {
  std::vector<Point3> seeds;
  bool placeEvenly = false;
  bool traceSeeds = true; // the Euler and Runge-Kutta lines from the seeds fit in their budget
  Point3 centre;
  float step = 0.04f; // step length of all three methods (streamlineStep of the domain box)
  int lineSteps = 50;
  long maxSpacedPoints = 0x7fffffffL;
  long long maxSpacedVisits = 0x7fffffffffffffffLL;
};

// The seeds and the placement's start for the dataset and settings, for
// min(settings.timeStepCount, stored steps) time steps. Each message is one line for the log: a
// refused spacing or budget, a lowered seed grid. False for a dataset without vertices.
bool planStreamlines(const Dataset& dataset, const StreamlineSettings& settings, StreamlineStart& start,
                     std::vector<std::string>& messages);

// The three sets of one time step.
struct StepStreamlines {
  std::unique_ptr<StreamlineSet> euler;
  std::unique_ptr<StreamlineSet> rungeKutta;
  std::unique_ptr<StreamlineSet> evenlySpaced;
  PlacementEnd end = PlacementEnd::Complete; // why the evenly spaced placement ended
};

// The evenly spaced lines placed from start.centre (when start.placeEvenly), then one Euler and
// one Runge-Kutta line from every seed, with step length start.step, for time step t of the dataset's
// series. Each set samples the flow with a cursor of its own that starts at the first vertex,
// so the lines of a step do not depend on what was computed before. Reads the dataset only.
// A raised `cancel` flag stops between two traced lines (the sets are then incomplete).
StepStreamlines computeStepStreamlines(const Dataset& dataset, const VertexLocator* locator,
                                       const StreamlineStart& start, float dtest, float dsep, int t,
                                       const std::atomic<bool>* cancel = nullptr);

// The log lines for the ends of the placements of `ends.size()` time steps (entry t: step t + 1):
// steps without flow, steps ended at the failure limit, steps stopped at their share of the
// memory or of the work budget. None when every placement completed.
std::vector<std::string> placementMessages(const std::vector<PlacementEnd>& ends, long long budgetBytes,
                                           long long workBudget = kStreamlineWorkBudget);
