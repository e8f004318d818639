/*
 * Runs numbered items on a few threads that draw their next number from one shared atomic counter
 * until the numbers run out or the cancel flag is up. The count and the work are set before the
 * first thread exists, so the threads read them without a lock.
 */
#include "compute/worker_pool.h"

#include <algorithm>

#include "base/thread_start.h"

WorkerPool::~WorkerPool() {
  cancel();
  join();
}

bool WorkerPool::start(int count, int threads, Work work, std::string& error) {
  // Threads of an earlier run still read count_ and work_, so they must have ended before both are
  // replaced.
  join();
  cancel_.store(false);
  failed_.store(0);
  next_.store(0);
  count_ = std::max(count, 0);
  work_ = std::move(work);
  const int n = std::max(1, std::min(threads, count_));
  if (count_ == 0)
    return true;
  threads_.reserve(static_cast<std::size_t>(n));
  for (int k = 0; k < n; ++k) {
    std::thread thread;
    if (!startThread(
            thread, [this] { run(); }, error))
      break;
    threads_.push_back(std::move(thread));
  }
  return !threads_.empty();
}

void WorkerPool::cancel() {
  cancel_.store(true);
}

void WorkerPool::join() {
  for (std::thread& t : threads_) {
    if (t.joinable())
      t.join();
  }
  threads_.clear();
}

void runOnWorkers(int count, int threads, const WorkerPool::Work& work) {
  WorkerPool pool;
  std::string error;
  if (pool.start(count, threads, work, error)) {
    pool.join();
    return;
  }
  const std::atomic<bool> never{false};
  for (int item = 0; item < count; ++item) {
    try {
      work(item, never);
    } catch (...) {
      // As on a worker: the item's result stays empty.
    }
  }
}

int WorkerPool::hardwareThreads() {
  const unsigned n = std::thread::hardware_concurrency();
  return n > 0 ? static_cast<int>(n) : 1;
}

void WorkerPool::run() {
  for (;;) {
    if (cancel_.load())
      return;
    // Each number goes to one thread; with 3 items and 2 threads the last draws are 3 and 4, and
    // both threads leave.
    const int item = next_.fetch_add(1);
    if (item >= count_)
      return;
    try {
      work_(item, cancel_);
    } catch (...) {
      failed_.fetch_add(1);
    }
  }
}
