// Time steps computed on worker threads, and the nearest-vertex search.
//
//   step_work_bench [Google Benchmark flags]
//
// AllSteps/<grid>/<threads>: every time step of an in-memory double gyre computed as a load
// does (250 x 250 resampled backgrounds and the three streamline sets at the default spacing),
// on 1 thread or on every core (threads = 0); wall time, so the ratio of the two is the
// speed-up. Grid 0 is 100 x 100 vertices with 100 steps (the size of the doublegyre demo),
// grid 1 is 1000 x 1000 with 8 steps.
// NearestVertex/<grid>/<pattern>/<direct>: searches per second (items_per_second) on a
// 1000 x 1000 grid (grid 1) or a 100 x 100 one (grid 0), with the walk alone (direct = 0) or
// with the direct index (direct = 1); pattern 0 is random positions over the box (as the evenly
// spaced placement's seeds jump), pattern 1 the background lattice (each search next to the
// previous one).

#include <benchmark/benchmark.h>

#include <cmath>
#include <map>
#include <memory>
#include <vector>

#include "compute/step_work.h"
#include "dataset/dataset.h"
#include "dataset/vertex_locator.h"
#include "streamlines/compute_streamlines.h"
#include "tests/support/memory_dataset.h"

namespace {

// The time-periodic double gyre on a 20 x 10 box, n x n / 2.. vertices as asked.
Dataset& doubleGyre(int grid) {
  static std::map<int, std::unique_ptr<Dataset>> made;
  auto& slot = made[grid];
  if (slot)
    return *slot;
  const int nx = grid == 0 ? 100 : 1000;
  const int ny = nx;
  const int steps = grid == 0 ? 100 : 8;
  slot = makeMemoryDataset(nx, ny, steps, rectilinear(nx, ny, 0, 20, 0, 10), doubleGyreVelocity(nx, ny, steps));
  return *slot;
}

void BM_AllSteps(benchmark::State& state) {
  Dataset& dataset = doubleGyre(static_cast<int>(state.range(0)));
  const int threads = state.range(1) > 0 ? static_cast<int>(state.range(1)) : WorkerPool::hardwareThreads();
  StreamlineSettings settings;
  settings.timeStepCount = dataset.storedSteps();
  StepPlan plan;
  plan.backgrounds = true;
  plan.textureWidth = 250;
  plan.textureHeight = 250;
  plan.streamlines = true;
  std::vector<std::string> messages;
  planStreamlines(dataset, settings, plan.start, messages);
  std::vector<int> order;
  for (int t = 0; t < dataset.storedSteps(); ++t)
    order.push_back(t);
  for (auto _ : state) {
    StepRunner runner;
    std::string startError;
    if (!runner.start(dataset, plan, order, threads, startError))
      state.SkipWithError(startError.c_str());
    int received = 0;
    while (runner.outstanding() > 0) {
      runner.waitForResult();
      received += static_cast<int>(runner.takeFinished().size());
    }
    runner.join();
    benchmark::DoNotOptimize(received);
  }
  state.counters["threads"] = threads;
  state.counters["steps"] = dataset.storedSteps();
}
BENCHMARK(BM_AllSteps)->ArgsProduct({{0, 1}, {1, 0}})->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

void BM_NearestVertex(benchmark::State& state) {
  const Grid& grid = doubleGyre(static_cast<int>(state.range(0))).grid;
  const bool random = state.range(1) == 0;
  const bool direct = state.range(2) != 0;
  std::vector<float> xs, ys;
  if (random) {
    unsigned seed = 12345;
    auto next = [&seed] {
      seed = seed * 1103515245u + 12345u;
      return static_cast<float>((seed >> 8) & 0xffff) / 65536.0f;
    };
    for (int k = 0; k < 4096; ++k) {
      xs.push_back(20.0f * next());
      ys.push_back(10.0f * next());
    }
  } else {
    for (int j = 0; j < 64; ++j) {
      for (int k = 0; k < 250; ++k) {
        xs.push_back(20.0f * j / 64.0f);
        ys.push_back(10.0f * k / 250.0f);
      }
    }
  }
  const VertexLocator locator(grid);
  VertexCursor cursor;
  std::size_t k = 0;
  long sum = 0;
  for (auto _ : state) {
    sum += direct ? locator.nearest(grid, cursor, xs[k], ys[k], 0.0f)
                  : walkNearestVertex(grid, cursor, xs[k], ys[k], 0.0f);
    k = k + 1 == xs.size() ? 0 : k + 1;
  }
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(state.iterations());
  state.counters["direct_path"] = locator.direct() ? 1 : 0;
}
BENCHMARK(BM_NearestVertex)->ArgsProduct({{0, 1}, {0, 1}, {0, 1}});

} // namespace

BENCHMARK_MAIN();
