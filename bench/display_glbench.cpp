// The display under a real GL (run under Xvfb): the background build of one time step with its
// upload, and the frame time at 800 x 600 on the vortex demo next to a bare frame (clear and swap
// only) measured in the same run.
//
// Run from a directory that holds dat/vortex, dat/doublegyre, shaders/ and arrow.bmp (the
// repository root after scripts/run or tools/make_demo_data), and dat/large for the large load
// (tools/make_demo_data --large dat), for example:
//   scripts/with_display build/bench/display_glbench --benchmark_filter=LoadToFirstFrame
// Results go to standard error; the program's own console trace is discarded.

#include <GL/glew.h>
#include <GL/freeglut.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "compute/step_schedule.h"
#include "compute/step_work.h"
#include "compute/streamline_computation.h"
#include "dataset/dataset.h"
#include "display/display_window.h"
#include "display/frame_loop.h"
#include "display/recompute.h"
#include "gpu/background_build.h"
#include "gpu/background_textures.h"
#include "state/framework.h"

namespace {

std::string setUpError;
bool setUpDone = false;

// One display window with the vortex demo loaded, made at the first benchmark.
bool display() {
  if (setUpDone)
    return setUpError.empty();
  setUpDone = true;
  if (!framework.loadDataset("dat/vortex/") || framework.dataset == nullptr || framework.dataset->stepCount < 1) {
    setUpError = "no dat/vortex in the working directory (run tools/make_demo_data dat)";
    return false;
  }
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
  recompute();
  return true;
}

void bareFrame() {
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glutSwapBuffers();
  glFinish();
}

void vortexFrame() {
  render();
  glFinish();
}

// Layers of the measured frame: 0 as the panel starts (arrows, bars, frame rate), 1 everything
// (background, arrows, evenly spaced streamlines).
void useLayers(int layers) {
  framework.showBackground = layers == 1;
  framework.showStreamlines = layers == 1;
  framework.integrator = layers == 1 ? 30 : 10;
  framework.showArrows = true;
  framework.showFps = true;
  framework.animate = true;
}

void BM_BuildResampledBackground(benchmark::State& state) {
  if (!display())
    return state.SkipWithError(setUpError.c_str());
  framework.textureWidth = 250;
  framework.textureHeight = 250;
  for (auto _ : state) {
    buildResampledBackground(0);
    glFinish();
  }
  const double samples = 250.0 * 250.0;
  state.SetItemsProcessed(static_cast<long long>(state.iterations() * samples));
  state.counters["per_sample"] =
      benchmark::Counter(samples, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_BuildResampledBackground)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BareFrame(benchmark::State& state) {
  if (!display())
    return state.SkipWithError(setUpError.c_str());
  for (auto _ : state)
    bareFrame();
}
BENCHMARK(BM_BareFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_VortexFrame(benchmark::State& state) {
  if (!display())
    return state.SkipWithError(setUpError.c_str());
  useLayers(static_cast<int>(state.range(0)));
  for (auto _ : state)
    vortexFrame();
}
BENCHMARK(BM_VortexFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// Bare and vortex frames alternate in batches of ten, so both see the same machine load; the
// counter "ratio" is vortex frame time over bare frame time.
void BM_FrameRatio(benchmark::State& state) {
  if (!display())
    return state.SkipWithError(setUpError.c_str());
  useLayers(static_cast<int>(state.range(0)));
  using Clock = std::chrono::steady_clock;
  double bareSeconds = 0.0;
  double vortexSeconds = 0.0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    for (int k = 0; k < 10; ++k)
      bareFrame();
    auto t1 = Clock::now();
    for (int k = 0; k < 10; ++k)
      vortexFrame();
    auto t2 = Clock::now();
    bareSeconds += std::chrono::duration<double>(t1 - t0).count();
    vortexSeconds += std::chrono::duration<double>(t2 - t1).count();
  }
  const double frames = 10.0 * static_cast<double>(state.iterations());
  state.counters["bare_ms"] = 1e3 * bareSeconds / frames;
  state.counters["vortex_ms"] = 1e3 * vortexSeconds / frames;
  state.counters["ratio"] = bareSeconds > 0.0 ? vortexSeconds / bareSeconds : 0.0;
}
BENCHMARK(BM_FrameRatio)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

// Wall time from a press of Load to the first frame that shows time step 1, on dat/doublegyre
// (100 x 100, 100 steps) and dat/large (1000 x 1000, 50 steps, about 1 GB of step files; written
// by `make_demo_data --large dat`, and skipped with an error when it is missing). The dataset
// is read from its files in every iteration (from the page cache after the first). Modes:
//   0  every step's backgrounds and lines on one thread, every search by the walk, then the frame
//      (the load before the work went to worker threads; doublegyre only, it takes minutes on large)
//   1  every step file read before the load returns, then the workers (every core) compute the
//      steps, the current one first, and the frame follows as soon as step 1 is there
//   2  the load as the panel's Load does it: only step 1 is read before the load returns, a
//      reader thread reads the others while the workers compute each step as it comes in
void BM_LoadToFirstFrame(benchmark::State& state) {
  if (!display())
    return state.SkipWithError(setUpError.c_str());
  static const char* const names[] = {"doublegyre", "large"};
  const std::string name = names[state.range(0)];
  const std::string path = "dat/" + name + "/";
  const int mode = static_cast<int>(state.range(1));
  state.SetLabel(name);
  useLayers(1);
  framework.textureWidth = 250;
  framework.textureHeight = 250;
  for (auto _ : state) {
    // The workers and the reader of the previous load use the dataset about to be replaced: they
    // stop first, as the panel's Load stops them, and it goes before the clock runs.
    state.PauseTiming();
    cancelStepWork();
    framework.dataset.reset();
    state.ResumeTiming();
    if (!framework.loadDataset(path.c_str(), mode == 2) || framework.dataset == nullptr ||
        framework.dataset->stepCount < 1) {
      const std::string error =
          "no " + path + " (run tools/make_demo_data" + (name == "large" ? " --large" : "") + " dat)";
      return state.SkipWithError(error.c_str());
    }
    framework.currentTimeStep = 1;
    if (mode >= 1) {
      recompute();
      waitForTimeStep(1);
    } else {
      const Dataset& dataset = *framework.dataset;
      StepPlan plan;
      plan.backgrounds = true;
      plan.textureWidth = 250;
      plan.textureHeight = 250;
      plan.streamlines = true;
      plan.directSearch = false;
      std::vector<std::string> messages;
      planStreamlines(dataset, streamlineSettingsOf(framework), plan.start, messages);
      std::vector<int> order;
      for (int t = 0; t < dataset.stepCount; ++t)
        order.push_back(t);
      StepRunner runner;
      std::string startError;
      if (!runner.start(dataset, plan, order, 1, startError))
        state.SkipWithError(startError.c_str());
      while (runner.outstanding() > 0) {
        runner.waitForResult();
        for (StepResult& r : runner.takeFinished())
          uploadBackgrounds(r.step, r.texelsPerRow, r.rows, r.pressure.data(), r.temperature.data());
      }
    }
    render();
    glFinish();
    state.PauseTiming();
    cancelStepWork();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_LoadToFirstFrame)
    ->Args({0, 0})
    ->Args({0, 1})
    ->Args({0, 2})
    ->Args({1, 1})
    ->Args({1, 2})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

// Wall time of a Cancel (cancelStepWork: the reader and the workers stopped and joined) right
// after the first frame of a load of dat/large, while the other steps are still being read and
// computed. The goal is a tenth of a second.
void BM_CancelWhileReading(benchmark::State& state) {
  if (!display())
    return state.SkipWithError(setUpError.c_str());
  useLayers(1);
  int stillReading = 0;
  for (auto _ : state) {
    state.PauseTiming();
    cancelStepWork();
    framework.dataset.reset();
    if (!framework.loadDataset("dat/large/", true) || framework.dataset == nullptr || framework.dataset->stepCount < 1)
      return state.SkipWithError("no dat/large (run tools/make_demo_data --large dat)");
    framework.currentTimeStep = 1;
    recompute();
    waitForTimeStep(1);
    render();
    glFinish();
    stillReading += framework.dataset->reading() ? 1 : 0;
    state.ResumeTiming();
    cancelStepWork();
  }
  // Iterations in which the reading was still going on when the cancel came.
  state.counters["reading"] = stillReading;
}
BENCHMARK(BM_CancelWhileReading)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// Frame time of the evenly spaced lines of dat/doublegyre at dsep 0.3 in the default style
// ("texture generation", 102) and in "tapering" (103), background and arrows included.
void BM_StyleFrame(benchmark::State& state) {
  if (!display())
    return state.SkipWithError(setUpError.c_str());
  static bool loaded = false;
  if (!loaded) {
    cancelStepWork(); // the set-up's workers read the dataset about to be replaced
    if (!framework.loadDataset("dat/doublegyre/") || framework.dataset == nullptr)
      return state.SkipWithError("no dat/doublegyre (run tools/make_demo_data dat)");
    framework.dsep = 0.3f;
    framework.dtest = 0.15f;
    recompute();
    waitForStepWork();
    loaded = true;
  }
  useLayers(1);
  framework.animate = false;
  framework.currentTimeStep = 1;
  framework.streamlineStyle = static_cast<int>(state.range(0));
  for (auto _ : state)
    vortexFrame();
}
BENCHMARK(BM_StyleFrame)->Arg(102)->Arg(103)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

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
  return 0;
}
