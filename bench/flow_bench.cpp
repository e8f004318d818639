// The unsteady flow without a display: FTLE of the double-gyre demo, particles advected per
// second, and the pathline and streakline exports' tracing.
//
//   flow_bench [Google Benchmark flags]
//
// Ftle/<threads>: the FTLE of the doublegyre demo (written by the demo generator into a
// temporary folder and loaded as the program loads it: 100 x 100 vertices, 100 steps over one
// period of 10 time units, steps 0.1 apart) on a 201 x 101 lattice from t = 0 over 9.9, the
// whole span of its steps (99 % of a period), with the default tolerance, on 1, 2 and every
// thread. The time per iteration is the time of one FTLE field.
// Particles/<threads>: 100 000 live particles on a 1000 x 1000 grid of the double gyre (10 steps,
// one period) moved by one frame of the display (a thirtieth of a step) per iteration; counter
// particles_per_s. Integrator 0 is the adaptive RK45, 1 fixed-step RK4.
// Pathlines: 100 pathlines over the doublegyre demo's whole span; counter points_per_s.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>

#include "compute/flow_computation.h"
#include "compute/worker_pool.h"
#include "dataset/dataset.h"
#include "dataset/demo_data.h"
#include "flow/particles.h"
#include "state/framework.h"
#include "tests/flow/flow_fixture.h"

namespace {

// The doublegyre demo, written once into a temporary folder and loaded through the loader.
const Dataset& gyreDemo() {
  static std::unique_ptr<Dataset> loaded;
  if (loaded)
    return *loaded;
  namespace fs = std::filesystem;
  const fs::path root = fs::temp_directory_path() / ("tarnix-flow-bench-" + std::to_string(::getpid()));
  fs::create_directories(root / "dat");
  DemoDataset demo;
  for (const DemoDataset& d : demoDatasets())
    if (d.name == "doublegyre")
      demo = d;
  std::streambuf* saved = std::cout.rdbuf(nullptr);
  writeDemoDataset((root / "dat").string(), demo);
  framework.loadDataset(((root / "dat" / "doublegyre").string() + "/").c_str());
  std::cout.rdbuf(saved);
  loaded = std::move(framework.dataset);
  fs::remove_all(root);
  return *loaded;
}

void BM_Ftle(benchmark::State& state) {
  const Dataset& data = gyreDemo();
  const FlowData flow(data);
  const IntegrationSettings settings = integrationSettings(flow.field, 1e-5, 0.0);
  const FtleLattice lattice = ftleLattice(flow.field, 201, 101);
  const int threads = state.range(0) > 0 ? static_cast<int>(state.range(0)) : WorkerPool::hardwareThreads();
  std::vector<float> ftle;
  for (auto _ : state)
    computeFtle(flow.field, settings, lattice, 0.0, 9.9, ftle, threads);
  float low = 0, high = 0;
  finiteRange(ftle, low, high);
  state.counters["ftle_max"] = high;
}
BENCHMARK(BM_Ftle)->Arg(1)->Arg(2)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

// The double gyre on a 1000 x 1000 grid over 20 x 10, ten steps over one period.
const Dataset& largeGyre() {
  static std::unique_ptr<Dataset> dataset;
  if (!dataset) {
    const int n = 1000, steps = 10;
    dataset = makeFlowDataset(n, n, evenTimes(steps, 1.0), rectilinear(n, n, 0, 20, 0, 10),
                              [](double x, double y, double t, double& u, double& v) {
                                const double pi = 3.14159265358979323846;
                                const double s = 0.25 * std::sin(2 * pi * t / 10.0);
                                const double cx = x / 10.0, cy = y / 10.0;
                                const double f = s * cx * cx + (1 - 2 * s) * cx;
                                u = -pi * std::sin(pi * f) * std::cos(pi * cy);
                                v = pi * std::cos(pi * f) * std::sin(pi * cy) * (2 * s * cx + 1 - 2 * s);
                              });
  }
  return *dataset;
}

void BM_Particles(benchmark::State& state) {
  const FlowData flow(largeGyre());
  const int threads = state.range(0) > 0 ? static_cast<int>(state.range(0)) : WorkerPool::hardwareThreads();
  const IntegrationSettings settings = integrationSettings(flow.field, 1e-5, state.range(1) == 1 ? 1.0 / 30.0 : 0.0);
  VelocitySampler sampler(flow.field);
  ParticleSwarm swarm;
  swarm.reset(sampler, SwarmSettings{100000, 100, 8}, 0.0);
  double t = 0.0;
  constexpr int kPerItem = 2048;
  for (auto _ : state) {
    const double next = t + 1.0 / 30.0 > 9.0 ? 0.0 : t + 1.0 / 30.0;
    if (next > t) {
      swarm.orderByPlace(flow.field.box());
      runOnWorkers((swarm.count() + kPerItem - 1) / kPerItem, threads, [&](int item, const std::atomic<bool>&) {
        VelocitySampler own(flow.field);
        swarm.advance(own, settings, t, next, item * kPerItem, (item + 1) * kPerItem);
      });
    }
    t = next;
  }
  state.counters["particles_per_s"] =
      benchmark::Counter(static_cast<double>(swarm.count()) * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Particles)
    ->Args({1, 0})
    ->Args({2, 0})
    ->Args({0, 0})
    ->Args({2, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_Pathlines(benchmark::State& state) {
  const FlowData flow(gyreDemo());
  const IntegrationSettings settings = integrationSettings(flow.field, 1e-5, 0.0);
  std::vector<Seed> seeds;
  for (int k = 0; k < 100; ++k)
    seeds.push_back(Seed{0.5 + 19.0 * (k % 10) / 9.0, 0.5 + 9.0 * (k / 10) / 9.0});
  std::vector<Pathline> lines;
  std::size_t points = 0;
  for (auto _ : state) {
    computePathlines(flow.field, settings, seeds, 0.0, 9.9, lines, 1);
    points = 0;
    for (const Pathline& line : lines)
      points += line.points.size();
  }
  state.counters["points"] = static_cast<double>(points);
  state.counters["points_per_s"] =
      benchmark::Counter(static_cast<double>(points) * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Pathlines)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
