/*
 * Keeps a bounded number of time steps in a dataset's series, reading others from file on demand
 * and evicting to make room. A pin finds its step held, waits for another thread's read of it, or
 * reads it with the lock released and then stores it. Per-step flags and pin counts, together with
 * their totals, are guarded by one mutex; evictOne, store and distanceAhead rely on the caller
 * holding it. StepPin ties a pin to an object's lifetime, or waits on the dataset when it has no
 * cache.
 */
#include "dataset/step_cache.h"

#include <algorithm>
#include <chrono>
#include <new>
#include <utility>

#include "dataset/dataset.h"

// The series length must be final here: the vectors sized from it define stepCount and are not
// resized later, so pin can check its range before locking. A capacity below 1 becomes 1.
StepCache::StepCache(Dataset& data, DatasetFiles files, int capacity)
    : data_(data), files_(std::move(files)), capacity_(std::max(1, capacity)) {
  const auto steps = static_cast<std::size_t>(std::max(0, data.seriesLength()));
  pins_.assign(steps, 0);
  held_.assign(steps, 0);
  loading_.assign(steps, 0);
}

// The dataset frees what its series hold.
StepCache::~StepCache() = default;

int StepCache::distanceAhead(int t) const {
  const int n = stepCount();
  if (n <= 0)
    return 0;
  const long long ahead = static_cast<long long>(t - focus_) * direction_;
  // The second modulo lifts negative remainders into 0 .. n - 1. With n = 10 and focus 8, step 1
  // going forward gives -7, then 3; step 7 gives 9, so the step just passed is farthest.
  return static_cast<int>(((ahead % n) + n) % n);
}

bool StepCache::evictOne() {
  int victim = -1;
  // Starting at -1 lets even the focus step, at distance 0, be chosen when nothing else is
  // unpinned.
  int farthest = -1;
  for (int t = 0; t < stepCount(); ++t) {
    const auto k = static_cast<std::size_t>(t);
    if (!held_[k] || pins_[k] > 0)
      continue;
    const int distance = distanceAhead(t);
    if (distance > farthest) {
      farthest = distance;
      victim = t;
    }
  }
  if (victim < 0)
    return false;
  for (int c = 0; c < kChannelSlots; ++c) {
    if (!data_.series[c])
      continue;
    delete data_.series[c][victim];
    data_.series[c][victim] = nullptr;
  }
  held_[static_cast<std::size_t>(victim)] = 0;
  --heldCount_;
  ++evictions_;
  return true;
}

void StepCache::store(int t, std::unique_ptr<Channel>* channels, int count) {
  data_.prepareSeries(count);
  for (int c = 0; c < count; ++c) {
    delete data_.series[c][t];
    data_.series[c][t] = channels[c].release();
  }
  held_[static_cast<std::size_t>(t)] = 1;
  ++heldCount_;
}

bool StepCache::pin(int t, const std::atomic<bool>* cancel, std::string& error) {
  error.clear();
  if (t < 0 || t >= stepCount()) {
    error = "no such time step";
    return false;
  }
  if (cancel != nullptr && cancel->load())
    return false;
  const auto k = static_cast<std::size_t>(t);
  std::unique_lock<std::mutex> lock(mutex_);
  // Another thread reading the same step: its read serves both.
  while (loading_[k] && !held_[k]) {
    if (cancel != nullptr && cancel->load())
      return false;
    // Raising `cancel` does not signal this condition, so the wait is timed to check the flag
    // again.
    loaded_.wait_for(lock, std::chrono::milliseconds(50));
  }
  if (held_[k]) {
    ++pins_[k];
    return true;
  }
  // Room first, so that the memory held never grows past the capacity while the file is read.
  while (heldCount_ + loadingCount_ >= capacity_ && evictOne()) {
  }
  // Marked before unlocking, so that a second pin of this step waits and other reads count its
  // place. At capacity 3 with two held and one loading, one step is evicted first.
  loading_[k] = 1;
  ++loadingCount_;
  lock.unlock();

  std::unique_ptr<Channel> channels[kChannelSlots];
  int made = 0;
  try {
    made = readStepFile(data_.grid, files_, t, channels, error, cancel);
  } catch (const std::bad_alloc&) {
    error = "not enough memory";
    made = 0;
  }

  lock.lock();
  loading_[k] = 0;
  --loadingCount_;
  if (made > 0) {
    store(t, channels, made);
    // Pinned under the same lock as the store, so no eviction can come between.
    ++pins_[k];
    ++reads_;
  }
  // Also sent after a failed read: a waiter then finds the step neither loading nor held and tries
  // the file itself.
  loaded_.notify_all();
  return made > 0;
}

bool StepCache::pinIfHeld(int t) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (t < 0 || t >= stepCount() || !held_[static_cast<std::size_t>(t)])
    return false;
  ++pins_[static_cast<std::size_t>(t)];
  return true;
}

void StepCache::unpin(int t) {
  std::lock_guard<std::mutex> lock(mutex_);
  // An unpin without a matching pin is ignored, so counts never go negative.
  if (t < 0 || t >= stepCount() || pins_[static_cast<std::size_t>(t)] <= 0)
    return;
  --pins_[static_cast<std::size_t>(t)];
  // Above the capacity only while everything was pinned: what a read added beyond it goes now.
  while (heldCount_ + loadingCount_ > capacity_ && evictOne()) {
  }
}

void StepCache::offer(int t, std::unique_ptr<Channel>* channels, int count) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (t < 0 || t >= stepCount() || count <= 0)
    return;
  const auto k = static_cast<std::size_t>(t);
  // A step being loaded is refused because its reader will store and count it.
  if (held_[k] || loading_[k] || heldCount_ + loadingCount_ >= capacity_)
    return; // the channels are freed by the caller's array
  store(t, channels, count);
}

void StepCache::setFocus(int t, int direction) {
  std::lock_guard<std::mutex> lock(mutex_);
  focus_ = t;
  direction_ = direction < 0 ? -1 : 1;
}

bool StepCache::holds(int t) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return t >= 0 && t < stepCount() && held_[static_cast<std::size_t>(t)] != 0;
}

int StepCache::heldCount() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return heldCount_;
}

long long StepCache::reads() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return reads_;
}

long long StepCache::evictions() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return evictions_;
}

StepPin::StepPin(const Dataset& data, int t, const std::atomic<bool>& cancel) : step_(t) {
  // cache_ is set only after a successful pin, so the destructor never releases a pin that was not
  // taken.
  if (data.cache) {
    ok_ = data.cache->pin(t, &cancel, error_);
    if (ok_)
      cache_ = data.cache.get();
    return;
  }
  ok_ = data.waitForStep(t, cancel);
}

StepPin::~StepPin() {
  if (cache_ != nullptr)
    cache_->unpin(step_);
}

StepPin::StepPin(StepPin&& other) noexcept
    : cache_(other.cache_), step_(other.step_), ok_(other.ok_), error_(std::move(other.error_)) {
  // The source gives up its pin, so it is released once.
  other.cache_ = nullptr;
}

StepPin& StepPin::operator=(StepPin&& other) noexcept {
  if (this != &other) {
    if (cache_ != nullptr)
      cache_->unpin(step_);
    cache_ = other.cache_;
    step_ = other.step_;
    ok_ = other.ok_;
    error_ = std::move(other.error_);
    other.cache_ = nullptr;
  }
  return *this;
}
