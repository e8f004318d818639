#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// A few threads that run work(item) for items 0 .. count - 1, taking them in increasing order.
// The work gets a cancellation flag to check between its units; cancel() raises it and no item
// starts after that. Nothing of the pool is touched by the work itself, so the results (written
// by the work into slots of its own) do not depend on the number of threads.
//
// Plain std::thread rather than a task library: the items are flat and independent, the pool
// lives for one computation, and the ThreadSanitizer run of the tests sees every
// synchronisation it makes (an uninstrumented task scheduler would not be).
class WorkerPool {
public:
  using Work = std::function<void(int item, const std::atomic<bool>& cancel)>;

  WorkerPool() = default;
  ~WorkerPool(); // cancels and joins
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // Starts min(threads, count) threads (at least one); joins a previous run first. When the
  // system gives fewer threads, the run goes on with those it gave; when it gives none, nothing
  // runs and the answer is false, with the system's reason in `error`.
  bool start(int count, int threads, Work work, std::string& error);
  // Raises the flag; returns at once.
  void cancel();
  // Waits until every thread has ended.
  void join();
  bool cancelled() const { return cancel_.load(); }
  // Threads the current run started.
  int threads() const { return static_cast<int>(threads_.size()); }
  // Items whose work ended with an exception (the work is expected to catch its own; this is
  // the last guard, so that no exception ends the process through its thread).
  int failedItems() const { return failed_.load(); }

  // Threads for "all cores": what the system reports, at least one.
  static int hardwareThreads();

private:
  void run();

  std::vector<std::thread> threads_;
  std::atomic<int> next_{0};
  std::atomic<bool> cancel_{false};
  std::atomic<int> failed_{0};
  int count_ = 0;
  Work work_;
};

// Runs work(item) for items 0 .. count - 1 on a pool of `threads` and waits for them; when no
// thread can be started, the calling thread does every item itself (with a flag that stays
// down). Items that throw are counted by the pool and dropped, as in WorkerPool.
void runOnWorkers(int count, int threads, const WorkerPool::Work& work);
