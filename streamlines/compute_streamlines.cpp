#include "streamlines/compute_streamlines.h"

#include <algorithm>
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

void computeStreamlinesFor(Dataset& dataset, const StreamlineSettings& settings, StreamlineStore& store,
                           std::vector<Point3>& seeds, std::vector<std::string>& messages) {
  store.clear();
  seeds.clear();
  if (!dataset.grid.hasVertices())
    return;
  const int steps = std::min(settings.timeStepCount, dataset.storedSteps());
  if (steps <= 0)
    return;

  const DomainBox box = domainBox(dataset.grid);
  int seedGridSize = settings.seedGridSize;
  if (seedGridSize > kMaxSeedGridSize) {
    char text[160];
    std::snprintf(text, sizeof text, "Seed grid of %d per axis lowered to %d.", seedGridSize, kMaxSeedGridSize);
    messages.emplace_back(text);
    seedGridSize = kMaxSeedGridSize;
  }
  computeSeedPoints(dataset.grid, box, seedGridSize, seeds);

  std::string refusal;
  const bool placeEvenly = checkSpacing(settings.dsep, settings.dtest, box, refusal);
  if (!placeEvenly)
    messages.push_back(refusal);
  const Point3 centre{box.centerX(), box.centerY(), 0.0f};
  int stepsAtLimit = 0;
  int firstStepAtLimit = 0;

  for (int t = 0; t < steps; ++t) {
    dataset.selectTimeStep(t);
    auto euler = std::make_unique<StreamlineSet>(&dataset);
    auto rungeKutta = std::make_unique<StreamlineSet>(&dataset);
    auto evenlySpaced = std::make_unique<StreamlineSet>(&dataset);
    if (placeEvenly) {
      const PlacementResult placed =
          placeEvenlySpaced(*evenlySpaced, centre, settings.dtest, settings.dsep, kStreamlineStep);
      if (placed.reachedPointLimit && stepsAtLimit++ == 0)
        firstStepAtLimit = t + 1;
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
  if (stepsAtLimit > 0) {
    char text[200];
    std::snprintf(text, sizeof text,
                  "Evenly spaced streamlines stopped at %ld points in %d of %d time steps (first: %d).",
                  kMaxPointsPerSet, stepsAtLimit, steps, firstStepAtLimit);
    messages.emplace_back(text);
  }
}

void computeStreamlines() {
  Dataset* dataset = framework.dataset.get();
  if (dataset == nullptr || !dataset->grid.hasVertices())
    return;
  if (std::min(framework.timeStepCount, dataset->storedSteps()) <= 0)
    return;
  StreamlineSettings settings;
  settings.timeStepCount = framework.timeStepCount;
  settings.seedGridSize = framework.seedGridSize;
  settings.dtest = framework.dtest;
  settings.dsep = framework.dsep;
  // The old sets go before the new ones are built, so two stores never take memory at once.
  if (!framework.streamlines)
    framework.streamlines = std::make_unique<StreamlineStore>();
  std::vector<std::string> messages;
  computeStreamlinesFor(*dataset, settings, *framework.streamlines, framework.seedPoints, messages);
  for (const std::string& message : messages)
    framework.log(message.c_str());
}
