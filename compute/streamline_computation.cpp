#include "compute/streamline_computation.h"

#include <algorithm>
#include <memory>

#include "base/progress.h"
#include "compute/step_work.h"
#include "compute/worker_pool.h"
#include "dataset/dataset.h"
#include "state/framework.h"
#include "streamlines/streamline_store.h"

StreamlineStatus computeStreamlinesFor(Dataset& dataset, const StreamlineSettings& settings, StreamlineStore& store,
                                       std::vector<Point3>& seeds, std::vector<std::string>& messages, int threads,
                                       const std::atomic<bool>* stop) {
  store.clear();
  seeds.clear();
  if (!dataset.grid.hasVertices())
    return StreamlineStatus::NoDataset;
  const int steps = std::min(settings.timeStepCount, dataset.storedSteps());
  if (steps <= 0)
    return StreamlineStatus::NoDataset;
  StepPlan plan;
  plan.streamlines = true;
  plan.dtest = settings.dtest;
  plan.dsep = settings.dsep;
  planStreamlines(dataset, settings, plan.start, messages);
  seeds = plan.start.seeds;
  const bool placeEvenly = plan.start.placeEvenly;
  store.eulerSets.resize(static_cast<std::size_t>(steps));
  store.rungeKuttaSets.resize(static_cast<std::size_t>(steps));
  store.evenlySpacedSets.resize(static_cast<std::size_t>(steps));
  std::vector<int> order(static_cast<std::size_t>(steps));
  for (int t = 0; t < steps; ++t)
    order[static_cast<std::size_t>(t)] = t;
  std::vector<PlacementEnd> ends(static_cast<std::size_t>(steps), PlacementEnd::Complete);
  int done = 0;
  auto take = [&](StepResult& result) {
    const auto t = static_cast<std::size_t>(result.step);
    if (result.failed) {
      messages.push_back(stepFailureMessage(result));
    } else {
      store.eulerSets[t] = std::move(result.euler);
      store.rungeKuttaSets[t] = std::move(result.rungeKutta);
      store.evenlySpacedSets[t] = std::move(result.evenlySpaced);
      ends[t] = result.placementEnd;
    }
    reportProgress("Calculating streamlines", ++done, steps);
  };
  StepRunner runner;
  std::string startError;
  if (!runner.start(dataset, plan, order, threads, startError)) {
    // Without a worker the steps are computed here, one after another: slower, not lost.
    messages.push_back("No worker thread could be started (" + startError +
                       "); the time steps are computed one after another.");
    const VertexLocator locator(dataset.grid);
    const std::atomic<bool> never{false};
    for (int t : order) {
      if (stop != nullptr && stop->load())
        return StreamlineStatus::Stopped;
      StepResult result = computeTimeStepGuarded(dataset, locator, plan, t, stop != nullptr ? *stop : never);
      if (stop != nullptr && stop->load())
        return StreamlineStatus::Stopped;
      take(result);
    }
  }
  while (runner.outstanding() > 0) {
    if (stop != nullptr && stop->load()) {
      runner.cancel();
      runner.join();
      return StreamlineStatus::Stopped;
    }
    runner.waitForResult(kStopCheckInterval);
    for (StepResult& result : runner.takeFinished())
      take(result);
  }
  runner.join();
  for (std::string& message : placementMessages(ends, settings.budgetBytes, settings.workBudget))
    messages.push_back(std::move(message));
  if (!placeEvenly)
    return StreamlineStatus::SpacingRefused;
  const bool atBudget = std::find(ends.begin(), ends.end(), PlacementEnd::PointLimit) != ends.end() ||
                        std::find(ends.begin(), ends.end(), PlacementEnd::WorkLimit) != ends.end();
  return atBudget ? StreamlineStatus::BudgetReached : StreamlineStatus::Complete;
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

StreamlineStatus computeStreamlines(const std::atomic<bool>* stop) {
  Dataset* dataset = framework.dataset.get();
  if (dataset == nullptr || !dataset->grid.hasVertices())
    return StreamlineStatus::NoDataset;
  if (std::min(framework.timeStepCount, dataset->storedSteps()) <= 0)
    return StreamlineStatus::NoDataset;
  // The old sets go before the new ones are built, so two stores never take memory at once.
  if (!framework.streamlines)
    framework.streamlines = std::make_unique<StreamlineStore>();
  std::vector<std::string> messages;
  const StreamlineStatus status =
      computeStreamlinesFor(*dataset, streamlineSettingsOf(framework), *framework.streamlines, framework.seedPoints,
                            messages, WorkerPool::hardwareThreads(), stop);
  for (const std::string& message : messages)
    framework.log(message.c_str());
  return status;
}
