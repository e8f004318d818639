/*
 * Decides how much streamline work a dataset may cost, then computes the lines one time step at a
 * time. planStreamlines runs first: it brings the settings into range, checks them against the
 * memory budgets and leaves seeds, flags and per-step shares in a StreamlineStart.
 * computeStepStreamlines only reads that plan, so one plan serves every step. The PlacementEnd
 * each step returns is gathered by the caller in step order and turned into log lines by
 * placementMessages. The estimates at the top serve both the check and the plan, so refusals and
 * shares rest on the same figures.
 */
#include "streamlines/compute_streamlines.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

#include "dataset/dataset.h"
#include "dataset/step_cache.h"
#include "dataset/vertex_locator.h"
#include "streamlines/domain.h"
#include "streamlines/domain_spacing.h"
#include "streamlines/evenly_spaced.h"
#include "streamlines/proximity_grid.h"
#include "streamlines/streamline_store.h"
#include "streamlines/tracer.h"

namespace {

// Points of the Euler and Runge-Kutta lines of one time step, at most: 100 per seed and method.
double tracedPointsPerStep(int seedGridSize) {
  // Clamped as the plan clamps its upper end, then widened to double so the product cannot
  // overflow. A grid of 5 gives 2 * 25 * 100 = 5000 points, one of 100 gives 2 000 000.
  const double n = std::min(std::max(seedGridSize, 0), kMaxSeedGridSize);
  return 2.0 * n * n * 100.0;
}

// Each point stands for a patch dsep wide and one step long. A 10 x 10 box with dsep 0.5 and a
// step of 0.04 gives 1.25 * 100 / 0.02 = 6250 points. The result is proportional to 1 / dsep, and
// checkStreamlineBudget relies on that to solve for dsep.
double spacedPointsPerStep(const DomainBox& box, float dsep) {
  const double area = std::fabs(static_cast<double>(box.width()) * static_cast<double>(box.height()));
  return kSpacedPointsFactor * area / (static_cast<double>(dsep) * streamlineStep(box));
}

// Time steps a computation covers; the estimate needs at least one.
int stepsOf(const StreamlineSettings& settings) {
  return std::max(settings.timeStepCount, 1);
}

} // namespace

double estimateStreamlineBytes(const DomainBox& box, const StreamlineSettings& settings) {
  const double perStep = spacedPointsPerStep(box, settings.dsep) * kBytesPerSpacedPoint +
                         tracedPointsPerStep(settings.seedGridSize) * kBytesPerTracedPoint;
  return perStep * stepsOf(settings);
}

bool checkStreamlineBudget(const DomainBox& box, const StreamlineSettings& settings, std::string& reason) {
  // Must come before the estimate, which divides by dsep. On refusal the reason is the one
  // checkSpacing wrote.
  if (!checkSpacing(settings.dsep, settings.dtest, box, reason))
    return false;
  const double bytes = estimateStreamlineBytes(box, settings);
  if (bytes <= static_cast<double>(settings.budgetBytes))
    return true;
  const int steps = stepsOf(settings);
  const double megabyte = 1024.0 * 1024.0;
  // The dsep whose estimate just fills what the Euler and Runge-Kutta lines leave of the budget.
  const double spacedBytes = static_cast<double>(settings.budgetBytes) / steps -
                             tracedPointsPerStep(settings.seedGridSize) * kBytesPerTracedPoint;
  // Bytes per step at dsep 1. Since the estimate goes with 1 / dsep, dividing this by the bytes
  // available gives the dsep that exactly fills them.
  const double perDsep = spacedPointsPerStep(box, 1.0f) * kBytesPerSpacedPoint;
  char text[320];
  // With nothing left beside the traced lines no dsep can fit, so the other branch names none;
  // this also keeps the division and the logarithm on positive numbers.
  if (spacedBytes > 0.0) {
    // Rounded up in the third digit, so the value named passes this check.
    const double smallest = perDsep / spacedBytes;
    // The unit of the third significant digit. For 0.01234 the floor of the logarithm is -2, so
    // scale is 0.0001, and 123.4 is rounded up to 124, printed as 0.0124. Rounding to nearest
    // could name a dsep just over the budget.
    const double scale = std::pow(10.0, std::floor(std::log10(smallest)) - 2.0);
    std::snprintf(text, sizeof text,
                  "Evenly spaced streamlines not placed: dsep %g needs about %.0f MB for %d time steps, more than "
                  "the %.0f MB budget; the smallest dsep that fits is %.3g.",
                  settings.dsep, bytes / megabyte, steps, settings.budgetBytes / megabyte,
                  std::ceil(smallest / scale) * scale);
  } else {
    std::snprintf(text, sizeof text,
                  "Evenly spaced streamlines not placed: the Euler and Runge-Kutta lines of %d time steps fill the "
                  "%.0f MB budget alone.",
                  steps, settings.budgetBytes / megabyte);
  }
  reason = text;
  return false;
}

// Returns true even when a budget refuses something: placeEvenly and traceSeeds then tell which
// methods may run, and each refusal adds its own message. Only a grid without vertices gives
// false, with start reset to its defaults.
bool planStreamlines(const Dataset& dataset, const StreamlineSettings& settings, StreamlineStart& start,
                     std::vector<std::string>& messages) {
  start = StreamlineStart{};
  if (!dataset.grid.hasVertices())
    return false;
  const DomainBox box = domainBox(dataset.grid);
  int seedGridSize = settings.seedGridSize;
  if (seedGridSize < 1) {
    char text[160];
    std::snprintf(text, sizeof text, "Seed grid of %d per axis raised to 1.", seedGridSize);
    messages.emplace_back(text);
    seedGridSize = 1;
  }
  if (seedGridSize > kMaxSeedGridSize) {
    char text[160];
    std::snprintf(text, sizeof text, "Seed grid of %d per axis lowered to %d.", seedGridSize, kMaxSeedGridSize);
    messages.emplace_back(text);
    seedGridSize = kMaxSeedGridSize;
  }
  computeSeedPoints(dataset.grid, box, seedGridSize, start.seeds);
  // The checks below work on this copy, whose step count and seed grid are the ones really
  // computed. The step count has to be settled before any of the estimates and shares that use it.
  StreamlineSettings used = settings;
  // The dataset's steps, not those read so far: the shares must not depend on timing.
  used.timeStepCount = std::max(std::min(settings.timeStepCount, dataset.stepCount), 1);
  // A streamed dataset keeps the lines of the steps its cache holds.
  if (dataset.streamed())
    used.timeStepCount = std::min(used.timeStepCount, dataset.cache->capacity());
  // The raised value matters here: with a request of 0, tracedPointsPerStep would count no points
  // although one seed is traced per method.
  used.seedGridSize = seedGridSize;
  const double tracedBytes = tracedPointsPerStep(seedGridSize) * kBytesPerTracedPoint * used.timeStepCount;
  // A negative budget means no limit. This test is separate from budgetBytes below, so the traced
  // lines can be dropped while the evenly spaced ones are still placed, and the reverse.
  if (settings.tracedBudgetBytes >= 0 && tracedBytes > static_cast<double>(settings.tracedBudgetBytes)) {
    char text[320];
    std::snprintf(text, sizeof text,
                  "Euler and Runge-Kutta streamlines not traced: those of %d time steps need up to %.0f MB, more than "
                  "the %.0f MB the memory budget leaves beside the steps (set memoryBudget, or a smaller "
                  "seedGridSize).",
                  used.timeStepCount, tracedBytes / (1024.0 * 1024.0),
                  static_cast<double>(settings.tracedBudgetBytes) / (1024.0 * 1024.0));
    messages.emplace_back(text);
    start.traceSeeds = false;
  }
  std::string refusal;
  start.placeEvenly = checkStreamlineBudget(box, used, refusal);
  if (!start.placeEvenly)
    messages.push_back(refusal);
  start.centre = Point3{box.centerX(), box.centerY(), 0.0f};
  start.step = streamlineStep(box);
  start.lineSteps = std::min(std::max(settings.lineSteps, 1), kMaxLineSteps);
  // What the budget leaves for evenly spaced points once the Euler and Runge-Kutta lines of every
  // step are counted, shared equally by the steps.
  const long long spacedPoints =
      (settings.budgetBytes -
       static_cast<long long>(tracedPointsPerStep(seedGridSize) * kBytesPerTracedPoint) * used.timeStepCount) /
      kBytesPerSpacedPoint;
  // With 512 MB, a seed grid of 5 and 100 steps, 8 000 000 bytes go to the traced lines, the rest
  // holds 11 018 144 points, and each step gets 110 181. An overdrawn budget gives 0, and the
  // upper bound keeps the value within a 32-bit long.
  start.maxSpacedPoints =
      static_cast<long>(std::min<long long>(std::max(spacedPoints / used.timeStepCount, 0LL), 0x7fffffffLL));
  // Rounded down, so the shares together never exceed the budget: 4 000 000 000 visits over 100
  // steps are 40 000 000 each.
  start.maxSpacedVisits = std::max(settings.workBudget, 0LL) / used.timeStepCount;
  return true;
}

StepStreamlines computeStepStreamlines(const Dataset& dataset, const VertexLocator* locator,
                                       const StreamlineStart& start, float dtest, float dsep, int t,
                                       const std::atomic<bool>* cancel) {
  // Const, and never sampled here, so all three sets are built from a flow in the same starting
  // state.
  const StepFlow flow(dataset, t, locator);
  StepStreamlines sets;
  sets.euler = std::make_unique<StreamlineSet>(flow);
  sets.rungeKutta = std::make_unique<StreamlineSet>(flow);
  sets.evenlySpaced = std::make_unique<StreamlineSet>(flow);
  // When placement was refused, the evenly spaced set gets no lines and end keeps Complete; the
  // refusal was already reported by planStreamlines.
  if (start.placeEvenly) {
    PlacementOptions options;
    options.cancel = cancel;
    options.lineSteps = start.lineSteps;
    options.maxPoints = start.maxSpacedPoints;
    options.maxVisits = start.maxSpacedVisits;
    // Each thread keeps its own bins and line buffers from one time step to the next.
    thread_local PlacementScratch scratch;
    options.scratch = &scratch;
    const PlacementResult placed =
        placeEvenlySpaced(*sets.evenlySpaced, start.centre, dtest, dsep, start.step, options);
    sets.end = placed.end;
  }
  // The bins answer exactly as visiting every earlier point would, at a fraction of the cost.
  const DomainBox box = domainBox(dataset.grid);
  // One set of bins per method, kept across all seeds: a line is tested against earlier lines of
  // its own method, never against those of the other.
  PointBins eulerBins(box, lineProximity(start.step));
  PointBins rungeKuttaBins(box, lineProximity(start.step));
  for (const Point3& seed : start.seeds) {
    // Checked before each seed, so a raised flag lets the current Euler and Runge-Kutta pair
    // finish. Relaxed order is enough because no other data is read on the strength of the flag.
    if (!start.traceSeeds || (cancel != nullptr && cancel->load(std::memory_order_relaxed)))
      break;
    traceEuler(*sets.euler, seed, start.step, &eulerBins);
    traceRungeKutta(*sets.rungeKutta, seed, start.step, &rungeKuttaBins);
  }
  return sets;
}

std::vector<std::string> placementMessages(const std::vector<PlacementEnd>& ends, long long budgetBytes,
                                           long long workBudget) {
  const int steps = static_cast<int>(ends.size());
  int withoutFlow = 0;
  int atFailureLimit = 0;
  int atBudget = 0;
  int firstAtBudget = 0;
  int atWorkLimit = 0;
  int firstAtWorkLimit = 0;
  for (int t = 0; t < steps; ++t) {
    switch (ends[static_cast<std::size_t>(t)]) {
    case PlacementEnd::NoFlow:
      ++withoutFlow;
      break;
    case PlacementEnd::FailureLimit:
      ++atFailureLimit;
      break;
    case PlacementEnd::PointLimit:
      // The old count is tested, so only the first hit stores its step, numbered from 1. Ends of
      // Complete, PointLimit, PointLimit give a count of 2 and a first step of 2.
      if (atBudget++ == 0)
        firstAtBudget = t + 1;
      break;
    case PlacementEnd::WorkLimit:
      if (atWorkLimit++ == 0)
        firstAtWorkLimit = t + 1;
      break;
    default:
      break;
    }
  }
  std::vector<std::string> messages;
  char text[240];
  // One line per kind of end, however many steps share it, so a long series cannot flood the log.
  if (withoutFlow > 0) {
    std::snprintf(text, sizeof text,
                  "Evenly spaced streamlines: the field has no flow to trace in %d of %d time steps.", withoutFlow,
                  steps);
    messages.emplace_back(text);
  }
  if (atFailureLimit > 0) {
    std::snprintf(text, sizeof text,
                  "Evenly spaced streamlines ended after %d traces in a row that could not grow, in %d of %d time "
                  "steps.",
                  kMaxFailedTraces, atFailureLimit, steps);
    messages.emplace_back(text);
  }
  if (atBudget > 0) {
    std::snprintf(text, sizeof text,
                  "Evenly spaced streamlines stopped at their share of the %.0f MB memory budget in %d of %d time "
                  "steps (first: %d).",
                  budgetBytes / (1024.0 * 1024.0), atBudget, steps, firstAtBudget);
    messages.emplace_back(text);
  }
  if (atWorkLimit > 0) {
    std::snprintf(text, sizeof text,
                  "Evenly spaced streamlines stopped at their share of the work limit (%.0f million proximity tests) "
                  "in %d of %d time steps (first: %d); a larger dtest needs less.",
                  static_cast<double>(workBudget) / 1e6, atWorkLimit, steps, firstAtWorkLimit);
    messages.emplace_back(text);
  }
  return messages;
}
