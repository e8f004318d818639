/*
 * Spreads the tracing of pathlines, streaklines and flow maps over worker threads. The three
 * compute functions cut their input into numbered items and hand them to runItems, which runs them
 * on the pool and reports whether the work was cancelled. Each item builds its own sampler and
 * writes only its own part of the output, so no lock is needed.
 */
#include "compute/flow_computation.h"

#include <algorithm>
#include <functional>

#include "compute/worker_pool.h"
#include "dataset/dataset.h"

// Members are initialised in the order the struct declares them, so source and locator must stay
// declared before field, which is built from both.
FlowData::FlowData(const Dataset& data, std::shared_ptr<const CellLocator> cells)
    : dataset(data), source(data),
      locator(cells != nullptr ? std::move(cells) : std::make_shared<const CellLocator>(data.grid)),
      field(source, locator) {}

namespace {

// Runs work(item) for items 0 .. count - 1 on the pool; false when cancelled.
bool runItems(int count, int threads, const std::atomic<bool>* cancel,
              const std::function<void(int item, const std::atomic<bool>& stop)>& work) {
  if (count <= 0)
    return !(cancel != nullptr && cancel->load());
  // Records that an item was skipped, so the result is false even if the caller lowers cancel
  // again before the return.
  std::atomic<bool> stopped{false};
  runOnWorkers(count, threads > 0 ? threads : WorkerPool::hardwareThreads(),
               [&](int item, const std::atomic<bool>& stop) {
                 if (cancel != nullptr && cancel->load(std::memory_order_relaxed)) {
                   stopped.store(true);
                   return;
                 }
                 work(item, stop);
               });
  return !stopped.load() && !(cancel != nullptr && cancel->load());
}

} // namespace

bool computePathlines(const FlowField& field, const IntegrationSettings& settings, const std::vector<Seed>& seeds,
                      double t0, double t1, std::vector<Pathline>& lines, int threads,
                      const std::atomic<bool>* cancel) {
  // Sized before the workers start: they assign by index, and growing the vector while they run
  // would move the elements under them.
  lines.assign(seeds.size(), Pathline{});
  return runItems(static_cast<int>(seeds.size()), threads, cancel, [&](int k, const std::atomic<bool>&) {
    VelocitySampler sampler(field);
    const Seed& seed = seeds[static_cast<std::size_t>(k)];
    lines[static_cast<std::size_t>(k)] = computePathline(sampler, settings, seed.x, seed.y, t0, t1);
  });
}

bool computeStreaklines(const FlowField& field, const IntegrationSettings& settings, const std::vector<Seed>& seeds,
                        double t0, double t1, double interval, std::vector<Streakline>& lines, int threads,
                        const std::atomic<bool>* cancel) {
  lines.assign(seeds.size(), Streakline{});
  return runItems(static_cast<int>(seeds.size()), threads, cancel, [&](int k, const std::atomic<bool>&) {
    VelocitySampler sampler(field);
    const Seed& seed = seeds[static_cast<std::size_t>(k)];
    lines[static_cast<std::size_t>(k)] = computeStreakline(sampler, settings, seed.x, seed.y, t0, t1, interval);
  });
}

bool computeFtle(const FlowField& field, const IntegrationSettings& settings, const FtleLattice& lattice, double t0,
                 double duration, std::vector<float>& ftle, int threads, const std::atomic<bool>* cancel) {
  const std::size_t size = lattice.size();
  std::vector<float> mapX(size), mapY(size);
  // A few rows per item: enough items to share out evenly, few enough to start cheaply.
  constexpr int kRowsPerItem = 4;
  // Rounds up so the last rows get an item: nj = 10 gives 3 items, with rows 0-3, 4-7 and 8-9.
  const int items = (lattice.nj + kRowsPerItem - 1) / kRowsPerItem;
  const bool done = runItems(items, threads, cancel, [&](int item, const std::atomic<bool>& stop) {
    VelocitySampler sampler(field);
    const int first = item * kRowsPerItem;
    computeFlowMap(sampler, settings, lattice, t0, duration, first, std::min(lattice.nj, first + kRowsPerItem),
                   mapX.data(), mapY.data(), &stop);
  });
  // A cancelled run leaves ftle untouched, since the map has gaps and is not evaluated.
  if (!done)
    return false;
  ftle.assign(size, 0.0f);
  // Runs after the pool has finished, because it takes the whole map and not single rows.
  ftleFromFlowMap(lattice, mapX.data(), mapY.data(), duration, ftle.data());
  return true;
}
