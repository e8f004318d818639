#include "streamlines/compute_streamlines.h"

#include <algorithm>
#include <cstdio>
#include <memory>

#include "dataset/dataset.h"
#include "dataset/vertex_locator.h"
#include "framework/framework.h"
#include "framework/progress.h"
#include "framework/step_work.h"
#include "streamlines/domain.h"
#include "streamlines/evenly_spaced.h"
#include "streamlines/proximity_grid.h"
#include "streamlines/streamline_store.h"
#include "streamlines/tracer.h"

bool planStreamlines(const Dataset& dataset, const StreamlineSettings& settings, StreamlineStart& start,
                     std::vector<std::string>& messages) {
  start = StreamlineStart{};
  if (!dataset.grid.hasVertices())
    return false;
  const DomainBox box = domainBox(dataset.grid);
  int seedGridSize = settings.seedGridSize;
  if (seedGridSize > kMaxSeedGridSize) {
    char text[160];
    std::snprintf(text, sizeof text, "Seed grid of %d per axis lowered to %d.", seedGridSize, kMaxSeedGridSize);
    messages.emplace_back(text);
    seedGridSize = kMaxSeedGridSize;
  }
  computeSeedPoints(dataset.grid, box, seedGridSize, start.seeds);
  std::string refusal;
  start.placeEvenly = checkSpacing(settings.dsep, settings.dtest, box, refusal);
  if (!start.placeEvenly)
    messages.push_back(refusal);
  start.centre = Point3{box.centerX(), box.centerY(), 0.0f};
  return true;
}

StepStreamlines computeStepStreamlines(const Dataset& dataset, const VertexLocator* locator,
                                       const std::vector<Point3>& seeds, bool placeEvenly, const Point3& centre,
                                       float dtest, float dsep, int t, const std::atomic<bool>* cancel) {
  const StepFlow flow(dataset, t, locator);
  StepStreamlines sets;
  sets.euler = std::make_unique<StreamlineSet>(flow);
  sets.rungeKutta = std::make_unique<StreamlineSet>(flow);
  sets.evenlySpaced = std::make_unique<StreamlineSet>(flow);
  if (placeEvenly) {
    PlacementOptions options;
    options.cancel = cancel;
    const PlacementResult placed = placeEvenlySpaced(*sets.evenlySpaced, centre, dtest, dsep, kStreamlineStep, options);
    sets.reachedPointLimit = placed.reachedPointLimit;
  }
  // The bins answer exactly as visiting every earlier point would, at a fraction of the cost.
  const DomainBox box = domainBox(dataset.grid);
  PointBins eulerBins(box, kLineProximity);
  PointBins rungeKuttaBins(box, kLineProximity);
  for (const Point3& seed : seeds) {
    if (cancel != nullptr && cancel->load(std::memory_order_relaxed))
      break;
    traceEuler(*sets.euler, seed, kStreamlineStep, &eulerBins);
    traceRungeKutta(*sets.rungeKutta, seed, kStreamlineStep, &rungeKuttaBins);
  }
  return sets;
}

std::string pointLimitMessage(int count, int steps, int firstStep) {
  char text[200];
  std::snprintf(text, sizeof text,
                "Evenly spaced streamlines stopped at %ld points in %d of %d time steps (first: %d).", kMaxPointsPerSet,
                count, steps, firstStep);
  return text;
}

void computeStreamlinesFor(Dataset& dataset, const StreamlineSettings& settings, StreamlineStore& store,
                           std::vector<Point3>& seeds, std::vector<std::string>& messages, int threads) {
  store.clear();
  seeds.clear();
  if (!dataset.grid.hasVertices())
    return;
  const int steps = std::min(settings.timeStepCount, dataset.storedSteps());
  if (steps <= 0)
    return;
  StepPlan plan;
  plan.streamlines = true;
  plan.dtest = settings.dtest;
  plan.dsep = settings.dsep;
  planStreamlines(dataset, settings, plan.start, messages);
  seeds = plan.start.seeds;
  store.eulerSets.resize(static_cast<std::size_t>(steps));
  store.rungeKuttaSets.resize(static_cast<std::size_t>(steps));
  store.evenlySpacedSets.resize(static_cast<std::size_t>(steps));
  std::vector<int> order(static_cast<std::size_t>(steps));
  for (int t = 0; t < steps; ++t)
    order[static_cast<std::size_t>(t)] = t;
  std::vector<bool> atLimit(static_cast<std::size_t>(steps), false);
  StepRunner runner;
  runner.start(dataset, std::move(plan), std::move(order), threads);
  int done = 0;
  while (runner.outstanding() > 0) {
    runner.waitForResult();
    for (StepResult& result : runner.takeFinished()) {
      const auto t = static_cast<std::size_t>(result.step);
      store.eulerSets[t] = std::move(result.euler);
      store.rungeKuttaSets[t] = std::move(result.rungeKutta);
      store.evenlySpacedSets[t] = std::move(result.evenlySpaced);
      atLimit[t] = result.reachedPointLimit;
      reportProgress("Calculating streamlines", ++done, steps);
    }
  }
  runner.join();
  const auto first = std::find(atLimit.begin(), atLimit.end(), true);
  if (first != atLimit.end()) {
    const int count = static_cast<int>(std::count(atLimit.begin(), atLimit.end(), true));
    messages.push_back(pointLimitMessage(count, steps, static_cast<int>(first - atLimit.begin()) + 1));
  }
}

StreamlineSettings frameworkStreamlineSettings() {
  StreamlineSettings settings;
  settings.timeStepCount = framework.timeStepCount;
  settings.seedGridSize = framework.seedGridSize;
  settings.dtest = framework.dtest;
  settings.dsep = framework.dsep;
  return settings;
}

void computeStreamlines() {
  Dataset* dataset = framework.dataset.get();
  if (dataset == nullptr || !dataset->grid.hasVertices())
    return;
  if (std::min(framework.timeStepCount, dataset->storedSteps()) <= 0)
    return;
  // The old sets go before the new ones are built, so two stores never take memory at once.
  if (!framework.streamlines)
    framework.streamlines = std::make_unique<StreamlineStore>();
  std::vector<std::string> messages;
  computeStreamlinesFor(*dataset, frameworkStreamlineSettings(), *framework.streamlines, framework.seedPoints, messages,
                        WorkerPool::hardwareThreads());
  for (const std::string& message : messages)
    framework.log(message.c_str());
}
