#include "compute/step_schedule.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "compute/flow_view.h"
#include "compute/step_reading.h"
#include "compute/step_work.h"
#include "compute/streamline_computation.h"
#include "dataset/dataset.h"
#include "dataset/step_reader.h"
#include "state/framework.h"

namespace {

StepRunner runner;
bool running = false;
bool withBackgrounds = false;
int threadCount = 0;
int total = 0;
int done = 0;
std::vector<char> published;    // per time step of the last work: 1 once published
std::vector<PlacementEnd> ends; // per time step: why its evenly spaced placement ended
long long budgetBytes = 0;
StepProgressSink progressSink = nullptr;
BackgroundSlots* slots = nullptr;

ReadingProgress reading;

// The reading first (steps read of those to read), then the computing (steps done of total).
void showProgress() {
  if (progressSink == nullptr)
    return;
  if (reading.running)
    progressSink("Reading time steps", reading.read, reading.total, true);
  else
    progressSink("Time steps", done, total, running);
}

void publish(StepResult& result) {
  const int t = result.step;
  if (t < 0 || t >= total || published[static_cast<std::size_t>(t)])
    return;
  if (withBackgrounds && !result.pressure.empty())
    slots->upload(t, result.texelsPerRow, result.rows, result.pressure.data(), result.temperature.data());
  StreamlineStore& store = *framework.streamlines;
  const auto k = static_cast<std::size_t>(t);
  store.eulerSets[k] = std::move(result.euler);
  store.rungeKuttaSets[k] = std::move(result.rungeKutta);
  store.evenlySpacedSets[k] = std::move(result.evenlySpaced);
  ends[k] = result.placementEnd;
  published[k] = 1;
  ++done;
}

void logPlacementEnds() {
  for (const std::string& message : placementMessages(ends, budgetBytes))
    framework.log(message.c_str());
}

void finish() {
  runner.join();
  running = false;
  logPlacementEnds();
  framework.log("Streamlines calculated!");
  showProgress();
}

// Stops the workers; what they finished is published, the rest stays empty.
void stopComputing() {
  if (!running)
    return;
  runner.cancel();
  runner.join();
  for (StepResult& result : runner.takeFinished())
    publish(result);
  running = false;
  char text[160];
  std::snprintf(text, sizeof text, "Cancelled: %d of %d time steps computed; the others stay empty.", done, total);
  framework.log(text);
}

} // namespace

void setStepThreads(int threads) {
  threadCount = threads;
}

void setStepProgressSink(StepProgressSink sink) {
  progressSink = sink;
}

void setBackgroundSlots(BackgroundSlots* target) {
  slots = target;
}

void stopStepWorkForExit() {
  if (framework.dataset != nullptr && framework.dataset->reader != nullptr)
    framework.dataset->reader->cancel();
  runner.cancel();
  runner.join();
  if (framework.dataset != nullptr && framework.dataset->reader != nullptr)
    framework.dataset->reader->join();
}

bool stepWorkRunning() {
  return running || datasetReading(framework);
}

void startStepWork(bool backgrounds) {
  // The reading goes on: the new work takes each step as it comes in.
  stopComputing();
  Dataset* dataset = framework.dataset.get();
  const int steps = dataset != nullptr ? std::min(framework.timeStepCount, dataset->storedSteps()) : 0;
  if (dataset == nullptr || !dataset->grid.hasVertices() || steps <= 0)
    return;

  StepPlan plan;
  plan.backgrounds = backgrounds && slots != nullptr;
  if (plan.backgrounds) {
    plan.equidistant = framework.equidistantGrid;
    plan.textureWidth = framework.textureWidth;
    plan.textureHeight = framework.textureHeight;
    plan.range = {framework.rangeMode, framework.rangeMin, framework.rangeMax};
    // The steps of the new dataset never show an older one's textures.
    for (int t = 0; t < steps; ++t)
      slots->release(t);
    // The whole set is checked before any step is computed: every step's textures are kept.
    if (!slots->allowSet(steps))
      plan.backgrounds = false;
  }
  plan.streamlines = true;
  const StreamlineSettings settings = streamlineSettingsOf(framework);
  budgetBytes = settings.budgetBytes;
  plan.dtest = settings.dtest;
  plan.dsep = settings.dsep;
  std::vector<std::string> messages;
  planStreamlines(*dataset, settings, plan.start, messages);
  for (const std::string& message : messages)
    framework.log(message.c_str());
  framework.seedPoints = plan.start.seeds;

  // Every step starts empty: a step is shown only once all of it is there.
  if (!framework.streamlines)
    framework.streamlines = std::make_unique<StreamlineStore>();
  StreamlineStore& store = *framework.streamlines;
  store.clear();
  store.eulerSets.resize(static_cast<std::size_t>(steps));
  store.rungeKuttaSets.resize(static_cast<std::size_t>(steps));
  store.evenlySpacedSets.resize(static_cast<std::size_t>(steps));

  withBackgrounds = plan.backgrounds;
  total = steps;
  done = 0;
  published.assign(static_cast<std::size_t>(steps), 0);
  ends.assign(static_cast<std::size_t>(steps), PlacementEnd::Complete);
  // The step on screen first, then the ones the animation reaches next.
  const int first =
      (framework.currentTimeStep >= 1 && framework.currentTimeStep <= steps) ? framework.currentTimeStep - 1 : 0;
  std::vector<int> order(static_cast<std::size_t>(steps));
  for (int k = 0; k < steps; ++k)
    order[static_cast<std::size_t>(k)] = (first + k) % steps;
  running = true;
  reading = passOnReading(framework);
  runner.start(*dataset, std::move(plan), std::move(order),
               threadCount > 0 ? threadCount : WorkerPool::hardwareThreads());
  showProgress();
}

void publishFinishedSteps() {
  const bool wasReading = reading.running;
  reading = passOnReading(framework);
  if (!running) {
    if (wasReading)
      showProgress();
    return;
  }
  std::vector<StepResult> results = runner.takeFinished();
  for (StepResult& result : results)
    publish(result);
  if (runner.outstanding() <= 0) {
    finish();
  } else if (!results.empty() || reading.running || wasReading) {
    showProgress();
  }
}

void cancelStepWork() {
  // The flow's workers read the dataset too: they stop with the rest (and start again with the
  // next frame that shows the flow).
  stopFlowView();
  const bool wasReading = datasetReading(framework);
  if (!running && !wasReading)
    return;
  // The reader and the workers are told together: a worker waiting for a step to be read wakes.
  if (wasReading)
    framework.dataset->reader->cancel();
  if (running)
    runner.cancel();
  // The reading's line first, so that the newest line says what was computed.
  stopReading(framework);
  reading = ReadingProgress{};
  stopComputing();
  showProgress();
}

void waitForTimeStep(int step) {
  while (running && !timeStepReady(step)) {
    runner.waitForResult();
    publishFinishedSteps();
  }
}

void waitForStepWork() {
  while (running) {
    runner.waitForResult();
    publishFinishedSteps();
  }
}

bool timeStepReady(int step) {
  // A step whose data is not in is never shown, whatever the work says.
  const Dataset* dataset = framework.dataset.get();
  if (dataset != nullptr && step >= 1 && step <= framework.timeStepCount && step > dataset->readSteps())
    return false;
  if (step < 1 || step > static_cast<int>(published.size()))
    return true;
  return published[static_cast<std::size_t>(step - 1)] != 0;
}

int nextShownTimeStep(int step, int count) {
  if (count <= 0)
    return step;
  const int next = step >= count ? 1 : step + 1;
  if (timeStepReady(next))
    return next;
  if (running)
    return step; // the animation waits for the next step
  for (int k = 1; k < count; ++k) {
    const int candidate = ((step - 1 + k) % count) + 1;
    if (timeStepReady(candidate))
      return candidate;
  }
  return step;
}
