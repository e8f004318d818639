#include "compute/step_work.h"

#include "colormap/background.h"
#include "dataset/dataset.h"
#include "streamlines/compute_streamlines.h"

StepResult computeTimeStep(const Dataset& dataset, const VertexLocator& directLocator, const StepPlan& plan, int t,
                           const std::atomic<bool>& cancel) {
  const VertexLocator* locator = plan.directSearch ? &directLocator : nullptr;
  StepResult result;
  result.step = t;
  const bool wholeRange = plan.backgrounds && plan.range.mode == kRangeWholeDataset;
  if (!dataset.waitForStep(t, cancel) || (wholeRange && !dataset.waitForReading(cancel))) {
    result.unread = !cancel.load();
    return result;
  }
  if (plan.backgrounds) {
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
    result.rows = outer;
    result.texelsPerRow = inner;
    float* pressure = result.pressure.empty() ? nullptr : result.pressure.data();
    float* temperature = result.temperature.empty() ? nullptr : result.temperature.data();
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
  }
  result.complete = !cancel.load();
  return result;
}

StepRunner::~StepRunner() {
  cancel();
  join();
}

void StepRunner::start(const Dataset& dataset, StepPlan plan, std::vector<int> order, int threads) {
  join();
  dataset_ = &dataset;
  locator_ = VertexLocator(dataset.grid);
  plan_ = std::move(plan);
  order_ = std::move(order);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    finished_.clear();
    outstanding_ = static_cast<int>(order_.size());
  }
  active_ = true;
  pool_.start(static_cast<int>(order_.size()), threads, [this](int item, const std::atomic<bool>& cancel) {
    StepResult result = computeTimeStep(*dataset_, locator_, plan_, order_[static_cast<std::size_t>(item)], cancel);
    std::lock_guard<std::mutex> lock(mutex_);
    if (result.complete)
      finished_.push_back(std::move(result));
    else if (result.unread)
      --outstanding_; // nothing to hand over, ever
    ready_.notify_all();
  });
}

std::vector<StepResult> StepRunner::takeFinished() {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<StepResult> taken = std::move(finished_);
  finished_.clear();
  outstanding_ -= static_cast<int>(taken.size());
  return taken;
}

void StepRunner::waitForResult() {
  std::unique_lock<std::mutex> lock(mutex_);
  ready_.wait(lock, [this] { return !finished_.empty() || outstanding_ <= 0 || pool_.cancelled(); });
}

void StepRunner::cancel() {
  pool_.cancel();
  // A step waiting for its data wakes up and sees the flag.
  if (active_)
    dataset_->wakeWaiters();
}

void StepRunner::join() {
  pool_.join();
  active_ = false;
  std::lock_guard<std::mutex> lock(mutex_);
  if (pool_.cancelled()) {
    finished_.clear();
    outstanding_ = 0;
  }
}

int StepRunner::outstanding() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return outstanding_;
}
