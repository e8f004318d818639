#include "streamlines/compute_streamlines.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

#include "dataset/dataset.h"
#include "framework/framework.h"
#include "framework/progress.h"
#include "streamlines/domain.h"
#include "streamlines/evenly_spaced.h"
#include "streamlines/proximity_grid.h"
#include "streamlines/streamline_store.h"
#include "streamlines/tracer.h"

namespace {

// Points of the Euler and Runge-Kutta lines of one time step, at most: 100 per seed and method.
double tracedPointsPerStep(int seedGridSize) {
  const double n = std::min(std::max(seedGridSize, 0), kMaxSeedGridSize);
  return 2.0 * n * n * 100.0;
}

double spacedPointsPerStep(const DomainBox& box, float dsep) {
  const double area = std::fabs(static_cast<double>(box.width()) * static_cast<double>(box.height()));
  return kSpacedPointsFactor * area / (static_cast<double>(dsep) * kStreamlineStep);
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
  const double perDsep = spacedPointsPerStep(box, 1.0f) * kBytesPerSpacedPoint;
  char text[320];
  if (spacedBytes > 0.0) {
    // Rounded up in the third digit, so the value named passes this check.
    const double smallest = perDsep / spacedBytes;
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

StreamlineStatus computeStreamlinesFor(Dataset& dataset, const StreamlineSettings& settings, StreamlineStore& store,
                                       std::vector<Point3>& seeds, std::vector<std::string>& messages) {
  store.clear();
  seeds.clear();
  if (!dataset.grid.hasVertices())
    return StreamlineStatus::NoDataset;
  const int steps = std::min(settings.timeStepCount, dataset.storedSteps());
  if (steps <= 0)
    return StreamlineStatus::NoDataset;

  const DomainBox box = domainBox(dataset.grid);
  int seedGridSize = settings.seedGridSize;
  if (seedGridSize > kMaxSeedGridSize) {
    char text[160];
    std::snprintf(text, sizeof text, "Seed grid of %d per axis lowered to %d.", seedGridSize, kMaxSeedGridSize);
    messages.emplace_back(text);
    seedGridSize = kMaxSeedGridSize;
  }
  computeSeedPoints(dataset.grid, box, seedGridSize, seeds);

  StreamlineSettings used = settings;
  used.timeStepCount = steps;
  used.seedGridSize = seedGridSize;
  std::string refusal;
  StreamlineStatus status = StreamlineStatus::Complete;
  if (!checkStreamlineBudget(box, used, refusal)) {
    messages.push_back(refusal);
    status = StreamlineStatus::SpacingRefused;
  }
  // What the budget leaves for evenly spaced points once the Euler and Runge-Kutta lines of every
  // step are counted; placements draw on it in turn.
  long long spacedPointsLeft =
      (settings.budgetBytes -
       static_cast<long long>(tracedPointsPerStep(seedGridSize) * kBytesPerTracedPoint) * steps) /
      kBytesPerSpacedPoint;
  PlacementOptions options;
  options.lineSteps = std::min(std::max(settings.lineSteps, 1), kMaxLineSteps);
  const Point3 centre{box.centerX(), box.centerY(), 0.0f};
  int stepsWithoutFlow = 0;
  int stepsAtFailureLimit = 0;
  int budgetStep = 0;

  for (int t = 0; t < steps; ++t) {
    dataset.selectTimeStep(t);
    auto euler = std::make_unique<StreamlineSet>(&dataset);
    auto rungeKutta = std::make_unique<StreamlineSet>(&dataset);
    auto evenlySpaced = std::make_unique<StreamlineSet>(&dataset);
    if (status == StreamlineStatus::Complete) {
      options.maxPoints = static_cast<long>(std::min<long long>(std::max(spacedPointsLeft, 0LL), 0x7fffffffLL));
      const PlacementResult placed =
          placeEvenlySpaced(*evenlySpaced, centre, settings.dtest, settings.dsep, kStreamlineStep, options);
      spacedPointsLeft -= placed.points;
      if (placed.end == PlacementEnd::NoFlow)
        ++stepsWithoutFlow;
      if (placed.end == PlacementEnd::FailureLimit)
        ++stepsAtFailureLimit;
      if (placed.end == PlacementEnd::PointLimit) {
        status = StreamlineStatus::BudgetReached;
        budgetStep = t + 1;
      }
    }
    // The bins answer exactly as visiting every earlier point would, at a fraction of the cost.
    PointBins eulerBins(box, kLineProximity);
    PointBins rungeKuttaBins(box, kLineProximity);
    for (const Point3& seed : seeds) {
      traceEuler(*euler, seed, kStreamlineStep, &eulerBins);
      traceRungeKutta(*rungeKutta, seed, kStreamlineStep, &rungeKuttaBins);
    }
    store.eulerSets.push_back(std::move(euler));
    store.rungeKuttaSets.push_back(std::move(rungeKutta));
    store.evenlySpacedSets.push_back(std::move(evenlySpaced));
    reportProgress("Calculating streamlines", t + 1, steps);
  }
  char text[240];
  if (stepsWithoutFlow > 0) {
    std::snprintf(text, sizeof text,
                  "Evenly spaced streamlines: the field has no flow to trace in %d of %d time steps.", stepsWithoutFlow,
                  steps);
    messages.emplace_back(text);
  }
  if (stepsAtFailureLimit > 0) {
    std::snprintf(text, sizeof text,
                  "Evenly spaced streamlines ended after %d traces in a row that could not grow, in %d of %d time "
                  "steps.",
                  kMaxFailedTraces, stepsAtFailureLimit, steps);
    messages.emplace_back(text);
  }
  if (status == StreamlineStatus::BudgetReached) {
    std::snprintf(text, sizeof text,
                  "Evenly spaced streamlines stopped at the %.0f MB memory budget in time step %d of %d; the later "
                  "steps have none.",
                  settings.budgetBytes / (1024.0 * 1024.0), budgetStep, steps);
    messages.emplace_back(text);
  }
  return status;
}

StreamlineSettings streamlineSettingsOf(const Framework& fw) {
  StreamlineSettings settings;
  settings.timeStepCount = fw.timeStepCount;
  settings.seedGridSize = fw.seedGridSize;
  settings.dtest = fw.dtest;
  settings.dsep = fw.dsep;
  settings.lineSteps = fw.lineSteps;
  return settings;
}

StreamlineStatus computeStreamlines() {
  Dataset* dataset = framework.dataset.get();
  if (dataset == nullptr || !dataset->grid.hasVertices())
    return StreamlineStatus::NoDataset;
  if (std::min(framework.timeStepCount, dataset->storedSteps()) <= 0)
    return StreamlineStatus::NoDataset;
  const StreamlineSettings settings = streamlineSettingsOf(framework);
  // The old sets go before the new ones are built, so two stores never take memory at once.
  if (!framework.streamlines)
    framework.streamlines = std::make_unique<StreamlineStore>();
  std::vector<std::string> messages;
  const StreamlineStatus status =
      computeStreamlinesFor(*dataset, settings, *framework.streamlines, framework.seedPoints, messages);
  for (const std::string& message : messages)
    framework.log(message.c_str());
  return status;
}
