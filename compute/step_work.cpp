/*
 * Computes the backgrounds and streamlines of single time steps and runs that computation for a
 * list of steps on a worker pool. Workers put completed or failed results in finished_; the owner
 * alternates waitForResult and takeFinished until outstanding() is 0. The counters and finished_
 * are shared under mutex_, while the dataset, locator, plan and order are set before the threads
 * start and read without the lock. Cancel and join a run before its dataset changes or goes away.
 */
#include "compute/step_work.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "colormap/background.h"
#include "dataset/dataset.h"
#include "dataset/step_cache.h"
#include "streamlines/compute_streamlines.h"

StepResult computeTimeStep(const Dataset& dataset, const VertexLocator& directLocator, const StepPlan& plan, int t,
                           const std::atomic<bool>& cancel) {
  const VertexLocator* locator = plan.directSearch ? &directLocator : nullptr;
  StepResult result;
  result.step = t;
  const bool wholeRange = plan.backgrounds && plan.range.mode == kRangeWholeDataset;
  if (wholeRange && dataset.streamed() && !dataset.waitForReading(cancel))
    return result; // the range of every step comes from the pass over them
  // The step's data stays while it is computed: a streamed dataset reads it here when it is not held.
  const StepPin pin(dataset, t, cancel);
  if (!pin.ok() && dataset.streamed() && !pin.error().empty() && !cancel.load()) {
    result.failed = true;
    std::snprintf(result.failure, sizeof result.failure, "%s", pin.error().c_str());
    return result;
  }
  if (!pin.ok() || (wholeRange && !dataset.waitForReading(cancel))) {
    // A cancelled step is not marked unread: the runner counts an unread step as settled, a
    // cancelled one as still outstanding.
    result.unread = !cancel.load();
    return result;
  }
  // An empty backgroundSteps selects every step. With {0, 1, 0} only t = 1 gets images, and a t
  // past the end gets none.
  const bool images = plan.backgrounds && (plan.backgroundSteps.empty() ||
                                           (t >= 0 && static_cast<std::size_t>(t) < plan.backgroundSteps.size() &&
                                            plan.backgroundSteps[static_cast<std::size_t>(t)] != 0));
  if (images) {
    const Grid& grid = dataset.grid;
    const bool resampled = !plan.equidistant;
    const int outer = resampled ? plan.textureWidth : grid.dimX();
    const int inner = resampled ? plan.textureHeight : grid.dimY();
    const std::size_t floats =
        static_cast<std::size_t>(outer) * static_cast<std::size_t>(inner) * kBackgroundTexelFloats;
    // Only the scalars the dataset has get an image.
    const ChannelRoles roles = channelRoles(dataset);
    if (roles.pressure >= 0)
      result.pressure.resize(floats);
    if (roles.temperature >= 0)
      result.temperature.resize(floats);
    // Rows run along x: a lattice 4 wide and 3 high gives 4 rows of 3 texels.
    result.rows = outer;
    result.texelsPerRow = inner;
    float* pressure = result.pressure.empty() ? nullptr : result.pressure.data();
    float* temperature = result.temperature.empty() ? nullptr : result.temperature.data();
    // Only the resampled fill takes the cancel flag; an equidistant fill runs to its end before
    // the flag is looked at again.
    const BackgroundFill fill = resampled ? fillResampledBackground(dataset, t, outer, inner, pressure, temperature,
                                                                    plan.range, locator, &cancel)
                                          : fillEquidistantBackground(dataset, t, pressure, temperature, plan.range);
    result.pressureNoData = fill.pressureNoData;
    result.temperatureNoData = fill.temperatureNoData;
  }
  if (plan.streamlines && !cancel.load(std::memory_order_relaxed)) {
    StepStreamlines sets = computeStepStreamlines(dataset, locator, plan.start, plan.dtest, plan.dsep, t, &cancel);
    result.euler = std::move(sets.euler);
    result.rungeKutta = std::move(sets.rungeKutta);
    result.evenlySpaced = std::move(sets.evenlySpaced);
    result.placementEnd = sets.end;
    if (plan.exportText && !cancel.load(std::memory_order_relaxed)) {
      // The text is what an export keeps; the lines go with the worker's result.
      result.exportParts[0] = formatExportPart(result.euler.get());
      result.exportParts[1] = formatExportPart(result.rungeKutta.get());
      result.exportParts[2] = formatExportPart(result.evenlySpaced.get());
      result.euler.reset();
      result.rungeKutta.reset();
      result.evenlySpaced.reset();
    }
  }
  // Looked at last, so a flag raised during any stage marks the whole result incomplete, even when
  // its images were done.
  result.complete = !cancel.load();
  return result;
}

StepRunner::~StepRunner() {
  cancel();
  join();
}

namespace {

StepResult failedStep(int t, const char* reason) {
  StepResult result;
  result.step = t;
  result.failed = true;
  // A longer reason is cut to the buffer, 159 characters and the terminator.
  std::snprintf(result.failure, sizeof result.failure, "%s", reason);
  return result;
}

} // namespace

// The bad_alloc handler must precede the one for its base class std::exception. An exception
// leaving here would skip the runner's bookkeeping for the step.
StepResult computeTimeStepGuarded(const Dataset& dataset, const VertexLocator& locator, const StepPlan& plan, int t,
                                  const std::atomic<bool>& cancel) {
  try {
    return computeTimeStep(dataset, locator, plan, t, cancel);
  } catch (const std::bad_alloc&) {
    return failedStep(t, "not enough memory");
  } catch (const std::exception& e) {
    return failedStep(t, e.what());
  } catch (...) {
    return failedStep(t, "an unknown error");
  }
}

std::string stepFailureMessage(const StepResult& result) {
  char text[256];
  std::snprintf(text, sizeof text, "Time step %d could not be computed (%s); it stays empty.", result.step + 1,
                result.failure);
  return text;
}

bool StepRunner::start(const Dataset& dataset, StepPlan plan, std::vector<int> order, int threads, std::string& error) {
  // The old threads must have ended before the members they read without the lock are replaced.
  join();
  dataset_ = &dataset;
  locator_ = VertexLocator(dataset.grid);
  plan_ = std::move(plan);
  order_ = std::move(order);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    finished_.clear();
    held_ = 0;
    outstanding_ = static_cast<int>(order_.size());
    // Set before the pool starts, because workers use it at once: 8 threads for 3 steps give 3, so
    // at most 6 results are held. The number of threads really started replaces it below.
    threads_ = std::max(1, std::min(threads, static_cast<int>(order_.size())));
  }
  // As with the reader's seam: tests that must meet a computation running make every step slow.
  const char* slow = std::getenv("TARNIX_SLOW_STEP_MS");
  const long milliseconds = slow != nullptr ? std::strtol(slow, nullptr, 10) : 0;
  slowness_ = std::chrono::milliseconds(milliseconds > 0 && milliseconds <= 10000 ? milliseconds : 0);
  active_ = true;
  const bool started = pool_.start(
      static_cast<int>(order_.size()), threads,
      [this](int item, const std::atomic<bool>& cancel) {
        {
          // Results being computed or waiting to be taken: two per thread at most, which is what
          // the background budget counts.
          std::unique_lock<std::mutex> lock(mutex_);
          room_.wait(lock, [&] { return held_ < 2 * threads_ || cancel.load(); });
          ++held_;
          if (slowness_.count() > 0)
            room_.wait_for(lock, slowness_, [&] { return cancel.load(); });
        }
        StepResult result =
            computeTimeStepGuarded(*dataset_, locator_, plan_, order_[static_cast<std::size_t>(item)], cancel);
        std::lock_guard<std::mutex> lock(mutex_);
        // A result handed over stays counted in held_ until takeFinished; a dropped one gives its
        // place back here.
        if (result.complete || result.failed) {
          finished_.push_back(std::move(result));
        } else {
          --held_;
          room_.notify_all();
          if (result.unread)
            --outstanding_; // nothing to hand over, ever
        }
        ready_.notify_all();
      },
      error);
  if (!started) {
    active_ = false;
    std::lock_guard<std::mutex> lock(mutex_);
    // Lets callers that loop on outstanding() fall through at once.
    outstanding_ = 0;
    return false;
  }
  std::lock_guard<std::mutex> lock(mutex_);
  threads_ = pool_.threads();
  return true;
}

std::vector<StepResult> StepRunner::takeFinished() {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<StepResult> taken = std::move(finished_);
  // A moved-from vector has no specified content, so it is emptied explicitly. With 4 threads and
  // 8 results held, taking 3 leaves 5 and makes room for three more steps.
  finished_.clear();
  outstanding_ -= static_cast<int>(taken.size());
  held_ -= static_cast<int>(taken.size());
  room_.notify_all();
  return taken;
}

void StepRunner::waitForResult() {
  std::unique_lock<std::mutex> lock(mutex_);
  // The outstanding_ test ends the wait when the last steps came back unread and finished_ stays
  // empty.
  ready_.wait(lock, [this] { return !finished_.empty() || outstanding_ <= 0 || pool_.cancelled(); });
}

void StepRunner::waitForResult(std::chrono::milliseconds timeout) {
  std::unique_lock<std::mutex> lock(mutex_);
  ready_.wait_for(lock, timeout, [this] { return !finished_.empty() || outstanding_ <= 0 || pool_.cancelled(); });
}

void StepRunner::cancel() {
  pool_.cancel();
  {
    // The flag is raised outside mutex_. Taking the lock before notifying keeps a worker that has
    // just tested its condition, but does not sleep yet, from missing the wake-up.
    std::lock_guard<std::mutex> lock(mutex_);
    room_.notify_all();
  }
  // A step waiting for its data wakes up and sees the flag.
  if (active_)
    dataset_->wakeWaiters();
}

// Does not cancel by itself: workers waiting for room need someone to take results or a cancel.
// After an uncancelled run the finished results can still be taken.
void StepRunner::join() {
  pool_.join();
  active_ = false;
  std::lock_guard<std::mutex> lock(mutex_);
  if (pool_.cancelled()) {
    finished_.clear();
    held_ = 0;
    outstanding_ = 0;
  }
}

int StepRunner::outstanding() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return outstanding_;
}
