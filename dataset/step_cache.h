#pragma once

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "dataset/loader.h"

struct Channel;
struct Dataset;

// The time steps of a dataset larger than its memory budget: at most `capacity` steps are held
// in the dataset's series at once, the others are read from their files when a thread needs them
// (on that thread). Whoever reads a step's series entries pins it first and unpins it when done;
// a pinned step is never evicted. To make room the cache evicts the unpinned step that the
// animation reaches last, counted from the focus (the step on screen) in the animation's
// direction, so that what was read ahead stays and what lies behind goes first. When every held
// step is pinned, a read goes above the capacity rather than wait: the pins are few (one per
// worker and the display's).
//
// Every write of a series entry of a streamed dataset goes through here, under the cache's lock.
class StepCache {
public:
  StepCache(Dataset& data, DatasetFiles files, int capacity);
  ~StepCache();
  StepCache(const StepCache&) = delete;
  StepCache& operator=(const StepCache&) = delete;

  int capacity() const { return capacity_; }
  int stepCount() const { return static_cast<int>(pins_.size()); }

  // Pins step t, reading its file first when it is not held (or waiting while another thread
  // reads it). False when the file cannot be read (`error` says why in one line) or `cancel`
  // (may be null) was raised (`error` empty).
  bool pin(int t, const std::atomic<bool>* cancel, std::string& error);
  // Pins step t only when it is held; never reads.
  bool pinIfHeld(int t);
  void unpin(int t);
  // A step read elsewhere (the streaming pass over every step): kept when it is not held yet and
  // there is room without evicting anything, else freed.
  void offer(int t, std::unique_ptr<Channel>* channels, int count);
  // The step on screen and the animation's direction (+1 forward, -1 backward).
  void setFocus(int t, int direction);

  bool holds(int t) const;
  int heldCount() const;
  // Steps read from their files by pin (not offered): each one a read from disk or page cache.
  long long reads() const;
  long long evictions() const;

private:
  // How many animation steps from the focus until step t is shown.
  int distanceAhead(int t) const;
  // Frees the unpinned held step the animation reaches last; false when every held step is pinned.
  bool evictOne();
  void store(int t, std::unique_ptr<Channel>* channels, int count);

  Dataset& data_;
  const DatasetFiles files_;
  const int capacity_;
  mutable std::mutex mutex_;
  std::condition_variable loaded_; // a step some thread was reading is in (or failed)
  std::vector<int> pins_;          // per step
  std::vector<char> held_;         // per step: its series entries are filled
  std::vector<char> loading_;      // per step: a thread reads its file
  int heldCount_ = 0;
  int loadingCount_ = 0;
  int focus_ = 0;
  int direction_ = 1;
  long long reads_ = 0;
  long long evictions_ = 0;
};

// Pins a step of a dataset for as long as it lives: the step's series entries stay. With a
// dataset that holds all its steps (no cache) it only waits for the step to be read.
class StepPin {
public:
  StepPin() = default;
  // Pins step t of `data` (StepCache::pin, or Dataset::waitForStep without a cache).
  StepPin(const Dataset& data, int t, const std::atomic<bool>& cancel);
  ~StepPin();
  StepPin(StepPin&& other) noexcept;
  StepPin& operator=(StepPin&& other) noexcept;
  StepPin(const StepPin&) = delete;
  StepPin& operator=(const StepPin&) = delete;

  bool ok() const { return ok_; }
  const std::string& error() const { return error_; }

private:
  StepCache* cache_ = nullptr;
  int step_ = -1;
  bool ok_ = false;
  std::string error_;
};
