// Filling the background images of one time step (no GL): the resampling builder's 250 x 250
// lattice of nearest-vertex searches, and the equidistant builder's one texel per vertex.
// Reports the time per sample (texel).

#include <benchmark/benchmark.h>

#include <cmath>
#include <iostream>
#include <memory>
#include <vector>

#include "colormap/background.h"
#include "dataset/dataset.h"
#include "tests/support/memory_dataset.h"

namespace {

// An n x n curvilinear grid (a gently sheared square of side 10) with one time step of a vortex.
std::unique_ptr<Dataset> makeVortex(int n) {
  return buildMemoryDataset(
      n, n, 1,
      [n](int i, int j, float& x, float& y) {
        const float u = 10.0f * static_cast<float>(i) / static_cast<float>(n - 1);
        const float v = 10.0f * static_cast<float>(j) / static_cast<float>(n - 1);
        x = u + 0.3f * std::sin(v * 0.5f);
        y = v;
      },
      [](int, int, int, const float* p, float* r) {
        const float x = p[0], y = p[1];
        r[0] = -(y - 5.0f);
        r[1] = x - 5.0f;
        r[2] = 0.0f;
        r[3] = -std::exp(-((x - 5) * (x - 5) + (y - 5) * (y - 5)) / 8.0f);
        r[4] = x * y;
      });
}

void perSample(benchmark::State& state, long long samples) {
  state.SetItemsProcessed(state.iterations() * samples);
  // Seconds per sample, shown with an SI prefix (for example "72.6n" for 72.6 ns).
  state.counters["per_sample"] = benchmark::Counter(
      static_cast<double>(samples), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Argument: grid vertices per side. Lattice: the default 250 x 250.
void BM_FillResampledBackground(benchmark::State& state) {
  auto dataset = makeVortex(static_cast<int>(state.range(0)));
  const int width = 250;
  const int height = 250;
  std::vector<float> pressure(3 * width * height), temperature(3 * width * height);
  for (auto _ : state) {
    fillResampledBackground(*dataset, 0, width, height, pressure.data(), temperature.data());
    benchmark::DoNotOptimize(pressure.data());
  }
  perSample(state, static_cast<long long>(width) * height);
}
BENCHMARK(BM_FillResampledBackground)->Arg(50)->Arg(200)->Arg(800)->Unit(benchmark::kMillisecond);

void BM_FillEquidistantBackground(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  auto dataset = makeVortex(n);
  std::vector<float> pressure(3 * static_cast<std::size_t>(n) * n), temperature(pressure.size());
  for (auto _ : state) {
    fillEquidistantBackground(*dataset, 0, pressure.data(), temperature.data());
    benchmark::DoNotOptimize(pressure.data());
  }
  perSample(state, static_cast<long long>(n) * n);
}
BENCHMARK(BM_FillEquidistantBackground)->Arg(250)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
