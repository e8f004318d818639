#include "compute/worker_pool.h"

#include <algorithm>

WorkerPool::~WorkerPool() {
  cancel();
  join();
}

void WorkerPool::start(int count, int threads, Work work) {
  join();
  cancel_.store(false);
  next_.store(0);
  count_ = std::max(count, 0);
  work_ = std::move(work);
  const int n = std::max(1, std::min(threads, count_));
  if (count_ == 0)
    return;
  threads_.reserve(static_cast<std::size_t>(n));
  for (int k = 0; k < n; ++k)
    threads_.emplace_back([this] { run(); });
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

int WorkerPool::hardwareThreads() {
  const unsigned n = std::thread::hardware_concurrency();
  return n > 0 ? static_cast<int>(n) : 1;
}

void WorkerPool::run() {
  for (;;) {
    if (cancel_.load())
      return;
    const int item = next_.fetch_add(1);
    if (item >= count_)
      return;
    work_(item, cancel_);
  }
}
