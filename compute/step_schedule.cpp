#include "compute/step_schedule.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "compute/flow_view.h"
#include "compute/step_reading.h"
#include "compute/step_work.h"
#include "compute/streamline_computation.h"
#include "dataset/dataset.h"
#include "dataset/step_cache.h"
#include "dataset/step_reader.h"
#include "state/framework.h"

namespace {

StepRunner runner;
bool running = false;
bool withBackgrounds = false; // the load builds background textures (the slots allowed the set)
int threadCount = 0;
int total = 0;
int done = 0;
int failedSteps = 0;           // steps of the last work whose computation failed
std::vector<char> published;   // per time step of the last work: kPublished, kFailed or 0
std::vector<char> backgrounds; // per time step of the loaded dataset: 1 once its textures are up
constexpr char kPublished = 1;
constexpr char kFailed = 2;
std::vector<PlacementEnd> ends; // per time step: why its evenly spaced placement ended
long long budgetBytes = 0;
long long workBudget = 0;
StepProgressSink progressSink = nullptr;
BackgroundSlots* slots = nullptr;

ReadingProgress reading;

// A streamed dataset (larger than its memory budget) keeps results only for a window of steps: the
// one on screen and the ones the animation shows next, as many as the cache holds. The window
// follows the step on screen; results that fall out of it go, and the steps that come into it
// are computed (their data read on the workers, the read-ahead).
bool windowed = false;        // the work follows the window
int windowSize = 0;           // steps in the window
int windowFirst = -1;         // the step on screen the window starts at (0-based); -1: none yet
std::vector<int> withResults; // windowed: the steps that have published results
bool announced = false;       // "Streamlines calculated!" said for this work
int planned = 0;              // steps the current work computes (of a window, those in it)
StepPlan windowPlan;          // windowed: the plan of the steps that come into the window
bool following = false;       // the work running computes steps that came into the window (no progress shown)

bool inWindow(int t) {
  if (!windowed || total <= 0 || windowFirst < 0)
    return true;
  return ((t - windowFirst) % total + total) % total < windowSize;
}

// Drops what step t has on show: its textures and lines.
void dropResults(int t) {
  const auto k = static_cast<std::size_t>(t);
  if (slots != nullptr && k < backgrounds.size() && backgrounds[k])
    slots->release(t);
  if (k < backgrounds.size())
    backgrounds[k] = 0;
  if (framework.streamlines) {
    StreamlineStore& store = *framework.streamlines;
    if (k < store.eulerSets.size()) {
      store.eulerSets[k].reset();
      store.rungeKuttaSets[k].reset();
      store.evenlySpacedSets[k].reset();
    }
  }
  if (k < published.size())
    published[k] = 0;
}

// The reading first (steps read of those to read), then the computing (steps done of total).
void showProgress() {
  // The steps the window takes in as the animation moves on are computed without a word.
  if (progressSink == nullptr || (following && !reading.running))
    return;
  if (reading.running)
    progressSink("Reading time steps", reading.read, reading.total, true);
  else
    progressSink("Time steps", done, planned, running);
}

void publish(StepResult& result) {
  const int t = result.step;
  if (t < 0 || t >= total || published[static_cast<std::size_t>(t)])
    return;
  const auto k = static_cast<std::size_t>(t);
  // The window moved on while the step was computed: it is not kept.
  if (!inWindow(t))
    return;
  if (result.failed) {
    // Nothing of it is shown; the animation passes over it.
    framework.log(stepFailureMessage(result).c_str());
    published[k] = kFailed;
    ++failedSteps;
    ++done;
    return;
  }
  if (withBackgrounds && result.rows > 0) {
    slots->upload(t, result.texelsPerRow, result.rows, result.pressure.empty() ? nullptr : result.pressure.data(),
                  result.temperature.empty() ? nullptr : result.temperature.data(), result.pressureNoData,
                  result.temperatureNoData);
    backgrounds[k] = 1;
  }
  StreamlineStore& store = *framework.streamlines;
  store.eulerSets[k] = std::move(result.euler);
  store.rungeKuttaSets[k] = std::move(result.rungeKutta);
  store.evenlySpacedSets[k] = std::move(result.evenlySpaced);
  ends[k] = result.placementEnd;
  published[k] = kPublished;
  if (windowed)
    withResults.push_back(t);
  ++done;
}

void logPlacementEnds() {
  for (const std::string& message : placementMessages(ends, budgetBytes, workBudget))
    framework.log(message.c_str());
}

void finish() {
  runner.join();
  running = false;
  // A window's later parts are computed as the animation moves on: the lines are said once.
  if (!announced) {
    logPlacementEnds();
    framework.log("Streamlines calculated!");
    announced = true;
  }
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
  std::snprintf(text, sizeof text, "Cancelled: %d of %d time steps computed; the others stay empty.",
                done - failedSteps, planned);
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

namespace {

// What a start of the work does with the steps already there.
enum class Start {
  Load,      // a new dataset: every step's textures and sets are built afresh
  Calculate, // new streamlines for every step; textures only for the steps that have none
  Resume,    // only the steps not published yet (after a load that failed and kept this one)
};

void startWork(Start kind) {
  // The reading goes on: the new work takes each step as it comes in.
  stopComputing();
  Dataset* dataset = framework.dataset.get();
  const int steps = dataset != nullptr ? std::min(framework.timeStepCount, dataset->storedSteps()) : 0;
  if (dataset == nullptr || !dataset->grid.hasVertices() || steps <= 0)
    return;
  if (kind == Start::Resume && static_cast<int>(published.size()) != steps)
    kind = Start::Calculate; // what is published belongs to other steps: start afresh
  if (kind == Start::Load) {
    withBackgrounds = slots != nullptr;
    // The steps of the new dataset never show an older one's textures.
    if (withBackgrounds) {
      for (int t = 0; t < std::max(steps, slots->slotCount()); ++t)
        slots->release(t);
      // The whole set is checked before any step is computed: every step's textures are kept (of a
      // streamed dataset, the window's).
      const int kept = dataset->streamed() ? std::min(steps, std::max(2, dataset->cache->capacity())) : steps;
      if (!slots->allowSet(kept))
        withBackgrounds = false;
    }
    backgrounds.assign(static_cast<std::size_t>(steps), 0);
  }
  backgrounds.resize(static_cast<std::size_t>(steps), 0);

  // The step on screen first, then the ones the animation reaches next.
  const int first =
      (framework.currentTimeStep >= 1 && framework.currentTimeStep <= steps) ? framework.currentTimeStep - 1 : 0;
  windowed = dataset->streamed();
  // The window holds the next step too, so that the animation always has one to wait for.
  windowSize = windowed ? std::min(steps, std::max(2, dataset->cache->capacity())) : steps;
  windowFirst = windowed ? first : -1;
  total = steps;
  if (windowed) {
    dataset->cache->setFocus(first, 1);
    if (kind != Start::Resume) {
      for (int t : withResults)
        dropResults(t);
      withResults.clear();
    }
  } else {
    withResults.clear();
  }
  // A streamed dataset computes only the window; the rest follows the animation (followShownStep).
  const int computed = windowed ? windowSize : steps;

  StepPlan plan;
  // Every shown step is complete: a step without its textures gets them with its streamlines,
  // whatever started the work (a Calculate after a Cancel, a resumed reading).
  plan.backgroundSteps.assign(static_cast<std::size_t>(steps), 0);
  int missing = 0;
  for (int t = 0; t < steps; ++t) {
    if (withBackgrounds && !backgrounds[static_cast<std::size_t>(t)]) {
      plan.backgroundSteps[static_cast<std::size_t>(t)] = 1;
      ++missing;
    }
  }
  plan.backgrounds = missing > 0;
  if (plan.backgrounds || (windowed && withBackgrounds)) {
    plan.equidistant = framework.equidistantGrid || framework.backgroundMesh; // the mesh takes a value per vertex
    plan.textureWidth = framework.textureWidth;
    plan.textureHeight = framework.textureHeight;
    plan.range = {framework.rangeMode, framework.rangeMin, framework.rangeMax};
  }
  plan.streamlines = true;
  const StreamlineSettings settings = streamlineSettingsOf(framework);
  budgetBytes = settings.budgetBytes;
  workBudget = settings.workBudget;
  plan.dtest = settings.dtest;
  plan.dsep = settings.dsep;
  std::vector<std::string> messages;
  planStreamlines(*dataset, settings, plan.start, messages);
  if (kind != Start::Resume) {
    for (const std::string& message : messages)
      framework.log(message.c_str());
  }
  framework.seedPoints = plan.start.seeds;

  if (!framework.streamlines)
    framework.streamlines = std::make_unique<StreamlineStore>();
  StreamlineStore& store = *framework.streamlines;
  std::vector<int> order;
  if (kind == Start::Resume) {
    // What is published stays; the others are computed.
    for (int k = 0; k < computed; ++k) {
      const int t = (first + k) % steps;
      if (published[static_cast<std::size_t>(t)] != kPublished) {
        published[static_cast<std::size_t>(t)] = 0;
        order.push_back(t);
      }
    }
    done = computed - static_cast<int>(order.size());
  } else {
    // Every step starts empty: a step is shown only once all of it is there.
    store.clear();
    store.eulerSets.resize(static_cast<std::size_t>(steps));
    store.rungeKuttaSets.resize(static_cast<std::size_t>(steps));
    store.evenlySpacedSets.resize(static_cast<std::size_t>(steps));
    published.assign(static_cast<std::size_t>(steps), 0);
    ends.assign(static_cast<std::size_t>(steps), PlacementEnd::Complete);
    for (int k = 0; k < computed; ++k)
      order.push_back((first + k) % steps);
    done = 0;
  }
  failedSteps = 0;
  announced = false;
  following = false;
  planned = computed;
  if (windowed) {
    // The steps that come into the window later are computed afresh, images and lines.
    windowPlan = plan;
    windowPlan.backgrounds = withBackgrounds;
    windowPlan.backgroundSteps.clear();
  }
  if (order.empty())
    return;
  reading = passOnReading(framework);
  std::string error;
  if (!runner.start(*dataset, std::move(plan), std::move(order),
                    threadCount > 0 ? threadCount : WorkerPool::hardwareThreads(), error)) {
    framework.log(("The time steps cannot be computed: no worker thread could be started (" + error + ").").c_str());
    showProgress();
    return;
  }
  running = true;
  showProgress();
}

// Moves the window of a streamed dataset to the step on screen: results that fall out of it go,
// and the steps that come into it are computed, the nearest first. A jump out of the window stops
// what is being computed for the old one.
void followShownStep() {
  const Dataset* dataset = framework.dataset.get();
  if (!windowed || total <= 0 || dataset == nullptr || !dataset->streamed() ||
      static_cast<int>(published.size()) != total)
    return;
  const int shown = framework.currentTimeStep - 1;
  if (shown < 0 || shown >= total)
    return;
  if (shown != windowFirst) {
    const bool jumped = !inWindow(shown);
    windowFirst = shown;
    dataset->cache->setFocus(shown, 1);
    std::vector<int> kept;
    for (int t : withResults) {
      if (inWindow(t))
        kept.push_back(t);
      else
        dropResults(t);
    }
    withResults.swap(kept);
    if (jumped && running) {
      runner.cancel();
      runner.join();
      running = false;
    }
  }
  if (running)
    return;
  std::vector<int> order;
  for (int k = 0; k < windowSize; ++k) {
    const int t = (shown + k) % total;
    if (published[static_cast<std::size_t>(t)] == 0)
      order.push_back(t);
  }
  if (order.empty())
    return;
  planned = static_cast<int>(order.size());
  done = 0;
  std::string error;
  if (!runner.start(*dataset, windowPlan, std::move(order),
                    threadCount > 0 ? threadCount : WorkerPool::hardwareThreads(), error)) {
    framework.log(("The time steps cannot be computed: no worker thread could be started (" + error + ").").c_str());
    windowed = false; // said once; the window stays as it is
    return;
  }
  running = true;
  following = true;
}

} // namespace

void startStepWork(bool backgrounds) {
  startWork(backgrounds ? Start::Load : Start::Calculate);
}

void resumeStepWork() {
  resumeReading(framework);
  startWork(Start::Resume);
}

int stepImagePairsHeld() {
  return 2 * (threadCount > 0 ? threadCount : WorkerPool::hardwareThreads());
}

bool publishFinishedSteps() {
  followShownStep();
  const bool wasReading = reading.running;
  const int readBefore = reading.read;
  reading = passOnReading(framework);
  const bool readingMoved = reading.read != readBefore || reading.running != wasReading;
  if (!running) {
    if (wasReading)
      showProgress();
    return readingMoved;
  }
  std::vector<StepResult> results = runner.takeFinished();
  for (StepResult& result : results)
    publish(result);
  if (runner.outstanding() <= 0) {
    finish();
    // A window's next steps start at once.
    followShownStep();
    return true;
  }
  if (!results.empty() || reading.running || wasReading)
    showProgress();
  return !results.empty() || readingMoved;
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
  // A streamed dataset's window stops following the step on screen: the animation passes over
  // the steps not computed, until the next Calculate or Load.
  windowed = false;
  following = false;
  showProgress();
}

void waitForStepResult(double seconds) {
  const std::chrono::duration<double> pause(seconds);
  // A worker's finished step waits for the display to take it before the worker goes on: the
  // display wakes for it rather than sleeping through.
  if (running && runner.outstanding() > 0)
    runner.waitForResult(std::chrono::ceil<std::chrono::milliseconds>(pause));
  else
    std::this_thread::sleep_for(pause);
}

void waitForTimeStep(int step) {
  followShownStep();
  while (running && !timeStepReady(step)) {
    runner.waitForResult();
    publishFinishedSteps();
  }
}

bool waitForStepWork(const std::atomic<bool>* stop) {
  while (running) {
    if (stop != nullptr && stop->load()) {
      cancelStepWork();
      return false;
    }
    runner.waitForResult(kStopCheckInterval);
    publishFinishedSteps();
  }
  return stop == nullptr || !stop->load();
}

bool timeStepReady(int step) {
  // A step whose data is not in is never shown, whatever the work says.
  const Dataset* dataset = framework.dataset.get();
  if (dataset != nullptr && !dataset->streamed() && step >= 1 && step <= framework.timeStepCount &&
      step > dataset->readSteps())
    return false;
  if (step < 1 || step > static_cast<int>(published.size()))
    return true;
  return published[static_cast<std::size_t>(step - 1)] == kPublished;
}

namespace {

bool failedStep(int step) {
  return step >= 1 && step <= static_cast<int>(published.size()) &&
         published[static_cast<std::size_t>(step - 1)] == kFailed;
}

// The step after `step` (of `count`, round to the first) that did not fail: a step that failed
// is passed over at once, it never comes.
int stepAfter(int step, int count) {
  int next = step >= count ? 1 : step + 1;
  for (int k = 1; k < count && failedStep(next); ++k)
    next = next >= count ? 1 : next + 1;
  return next;
}

} // namespace

int nextShownTimeStep(int step, int count) {
  if (count <= 0)
    return step;
  const int next = stepAfter(step, count);
  if (timeStepReady(next))
    return next;
  if (running || windowed)
    return step; // the animation waits for the next step (of a window, it is being computed)
  for (int k = 1; k < count; ++k) {
    const int candidate = ((step - 1 + k) % count) + 1;
    if (timeStepReady(candidate))
      return candidate;
  }
  return step;
}

int awaitNextShownTimeStep(int step, int count) {
  if (count <= 0)
    return step;
  waitForTimeStep(stepAfter(step, count));
  return nextShownTimeStep(step, count);
}
