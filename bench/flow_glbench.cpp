// The unsteady flow in the display under a real GL (run under Xvfb), 800 x 600, frames drawn by
// render() as the display's loop draws them (clock, flow work, drawing, swap) and finished with
// glFinish. Datasets are made in memory, so the benchmark runs anywhere:
//
//   scripts/with_display build/bench/flow_glbench
//
// ParticleFrames/<particles>/<animate>: frames of the double gyre on a 1000 x 1000 grid (10 steps,
// 0.1 apart: a tenth of its period) with the pressure background and the arrow plot, without
// particles (0) and with 100 000 live particles (100000), the animation running (1) or standing
// (0: the drawing alone). Counters: frame_ms, fps, and
// updates_per_s, how often per second the workers delivered moved particles (the display draws
// the last delivered positions and never waits for them).
// PathlineFrames/<step>: frames with 100 pathlines over the whole time of a 100 x 100 double
// gyre of 100 steps (one period), the animation standing at step 1 and at step 90: the frame's
// work must not grow with the time shown.
// Results go to standard error; the program's own console trace is discarded.

#include <GL/glew.h>
#include <GL/freeglut.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <memory>
#include <string>

#include "compute/flow_view.h"
#include "compute/step_schedule.h"
#include "dataset/dataset.h"
#include "display/display_window.h"
#include "display/frame_loop.h"
#include "display/recompute.h"
#include "state/framework.h"
#include "tests/flow/flow_fixture.h"

namespace {

std::string setUpError;
bool windowMade = false;

bool display() {
  if (windowMade)
    return setUpError.empty();
  windowMade = true;
  framework.windowWidth = 800;
  framework.windowHeight = 600;
  if (createDisplayWindow() != 0) {
    setUpError = "the display window could not be set up";
    return false;
  }
  glutDisplayFunc([] {});
  for (int k = 0; k < 5; ++k)
    glutMainLoopEvent();
  reshape(800, 600);
  return true;
}

// The double gyre (A = 0.1, epsilon 0.25, period 10) on n x n vertices over 20 x 10, `steps`
// steps 0.1 apart, as the doublegyre demo's (a hundred steps are one period).
std::unique_ptr<Dataset> gyre(int n, int steps) {
  const double pi = 3.14159265358979323846;
  std::vector<double> times;
  for (int k = 0; k < steps; ++k)
    times.push_back(0.1 * k);
  return makeFlowDataset(n, n, times, rectilinear(n, n, 0, 20, 0, 10),
                         [pi](double x, double y, double t, double& u, double& v) {
                           const double s = 0.25 * std::sin(2 * pi * t / 10.0);
                           const double cx = x / 10.0, cy = y / 10.0;
                           const double f = s * cx * cx + (1 - 2 * s) * cx;
                           u = -pi * std::sin(pi * f) * std::cos(pi * cy);
                           v = pi * std::cos(pi * f) * std::sin(pi * cy) * (2 * s * cx + 1 - 2 * s);
                         });
}

// Makes `dataset` the display's and computes its steps, once per kind.
void show(std::unique_ptr<Dataset> dataset) {
  cancelStepWork();
  framework.dataset = std::move(dataset);
  framework.currentTimeStep = 1;
  recompute();
  waitForStepWork();
}

void frame() {
  render();
  glFinish();
}

void BM_ParticleFrames(benchmark::State& state) {
  if (!display())
    return state.SkipWithError(setUpError.c_str());
  static bool made = false;
  if (!made) {
    show(gyre(1000, 10));
    made = true;
  }
  framework.showBackground = true;
  framework.showArrows = true;
  framework.showFps = true;
  framework.animate = state.range(1) != 0;
  framework.showPathlines = false;
  framework.showParticles = state.range(0) > 0;
  framework.particleCount = static_cast<int>(std::max<long>(state.range(0), 1));
  setFrameStepAnimation(false);
  // The particles are placed before the clock runs.
  for (int k = 0; k < 30 || (framework.showParticles && flowView().particleCount == 0); ++k)
    frame();
  double lastTime = flowView().particleTime;
  long updates = 0;
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    frame();
    if (flowView().particleTime != lastTime) {
      ++updates;
      lastTime = flowView().particleTime;
    }
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const double frames = static_cast<double>(state.iterations());
  state.counters["frame_ms"] = 1e3 * seconds / frames;
  state.counters["fps"] = frames / seconds;
  state.counters["updates_per_s"] = updates / seconds;
  framework.showParticles = false;
  stopFlowView();
}
BENCHMARK(BM_ParticleFrames)
    ->Args({0, 1})
    ->Args({100000, 1})
    ->Args({100000, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(4.0);

void BM_PathlineFrames(benchmark::State& state) {
  if (!display())
    return state.SkipWithError(setUpError.c_str());
  static bool made = false;
  if (!made) {
    show(gyre(100, 100));
    made = true;
  }
  framework.showBackground = true;
  framework.showArrows = false;
  framework.showParticles = false;
  framework.showPathlines = true;
  framework.rakeCount = 100;
  framework.rakeStartX = 1.0f;
  framework.rakeStartY = 1.0f;
  framework.rakeEndX = 19.0f;
  framework.rakeEndY = 9.0f;
  framework.animate = false;
  framework.currentTimeStep = static_cast<int>(state.range(0));
  setFrameStepAnimation(false);
  // The pathlines are computed before the frames are timed.
  for (int k = 0; k < 10 || flowView().pathlines.size() != 100; ++k)
    frame();
  std::size_t points = 0;
  for (const Pathline& line : flowView().pathlines)
    points += line.points.size();
  for (auto _ : state)
    frame();
  state.counters["points"] = static_cast<double>(points);
  state.counters["time"] = framework.flowTime;
}
BENCHMARK(BM_PathlineFrames)->Arg(1)->Arg(90)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

} // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv))
    return 1;
  // render() prints the frame rate on standard output every frame; keep the report apart from it.
  std::fflush(stdout);
  if (std::freopen("/dev/null", "w", stdout) == nullptr)
    return 1;
  benchmark::ConsoleReporter reporter(benchmark::ConsoleReporter::OO_Tabular);
  reporter.SetOutputStream(&std::cerr);
  reporter.SetErrorStream(&std::cerr);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  stopFlowView();
  return 0;
}
