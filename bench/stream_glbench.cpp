// A dataset larger than its memory budget, shown as the panel shows it (run under Xvfb): the
// time a jump to a far step takes to show it, the animation playing at 20 steps per second (the
// steps it shows per second and its longest wait), and the most steps per second the display can
// show one after the other. The steps stream from their files (from the page cache after the
// first pass) through the cache around the step on screen.
//
// Run from a directory that holds dat/large300 (`make_demo_data --large dat 300`: 1000 x 1000
// vertices, 300 steps, 6 GB), shaders/ and arrow.bmp, for example:
//   scripts/with_display build/bench/stream_glbench
// The memory budget is 1024 MB; TARNIX_BENCH_BUDGET=MB sets another. Results go to standard error.
// bench/stream_bench.py checks the pictures of every step against a run without a budget and
// measures the peak memory of whole runs.

#include <GL/glew.h>
#include <GL/freeglut.h>
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

#include "base/timer.h"
#include "compute/step_schedule.h"
#include "controls/dataset_list.h"
#include "controls/dataset_load.h"
#include "dataset/dataset.h"
#include "dataset/step_cache.h"
#include "display/display_window.h"
#include "display/frame_loop.h"
#include "display/recompute.h"
#include "state/framework.h"

namespace {

std::string setUpError;
bool setUpDone = false;

double peakMegabytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// The panel's Load of dat/large300, its first step on screen.
bool loadStreamed() {
  std::string message;
  if (loadDatasetEntry(framework, findDatasetEntry(framework, "large300"), message, true) != LoadOutcome::Loaded) {
    setUpError = "no dat/large300 in the working directory (run make_demo_data --large dat 300)";
    return false;
  }
  if (!framework.dataset->streamed()) {
    setUpError = "dat/large300 fits in the memory budget: nothing streams (set TARNIX_BENCH_BUDGET lower)";
    return false;
  }
  framework.currentTimeStep = 1;
  if (framework.displayReady)
    recompute();
  return true;
}

// The panel's Load of dat/large300 under the budget, its first step on screen.
bool streamedDisplay() {
  if (setUpDone)
    return setUpError.empty();
  setUpDone = true;
  const char* budget = std::getenv("TARNIX_BENCH_BUDGET");
  framework.memoryBudget = budget != nullptr ? std::max(1, std::atoi(budget)) : 1024;
  framework.windowWidth = 800;
  framework.windowHeight = 600;
  framework.textureWidth = 250;
  framework.textureHeight = 250;
  framework.showBackground = true;
  framework.showStreamlines = true;
  fillDatasetList(framework);
  if (!loadStreamed())
    return false;
  if (createDisplayWindow() != 0) {
    setUpError = "the display window could not be set up";
    return false;
  }
  recompute();
  waitForTimeStep(1);
  render();
  glFinish();
  return true;
}

// Shows `step` as the display does after the slider or currentTimeStep moved there: frames are
// drawn while the step is computed, and the clock stops with the first frame that shows it.
void showStep(int step) {
  framework.currentTimeStep = step;
  render();
  while (!timeStepReady(step)) {
    waitForStepResult(0.002);
    publishFinishedSteps();
  }
  render();
  glFinish();
}

// A jump from the step on screen to one 150 steps away (half the dataset): none of the steps
// around it is held.
void BM_StreamedJump(benchmark::State& state) {
  if (!streamedDisplay())
    return state.SkipWithError(setUpError.c_str());
  framework.animate = false;
  int step = framework.currentTimeStep;
  for (auto _ : state) {
    state.PauseTiming();
    const int count = framework.timeStepCount;
    const int target = (step - 1 + count / 2) % count + 1;
    // The window around the step on screen is complete before the jump, as when the user looks.
    waitForStepWork();
    state.ResumeTiming();
    showStep(target);
    step = target;
  }
  state.counters["steps_held"] = framework.dataset->cache->capacity();
  state.counters["peak_MB"] = peakMegabytes();
}
BENCHMARK(BM_StreamedJump)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(8);

// The animation at 20 steps per second (animationSpeed 0.05) for 10 s of the display's idle loop:
// steps shown per second, the longest time one step stayed on screen, and the steps that stayed
// longer than twice their interval (stalls). Arg 0: from the first frame of a fresh load, while the
// pass over every step still reads and the steps ahead are being computed; 1: from a step whose
// window is computed, once the pass has ended (playing from the page cache).
void BM_StreamedPlay(benchmark::State& state) {
  if (!streamedDisplay())
    return state.SkipWithError(setUpError.c_str());
  framework.animationSpeed = 0.05f;
  int shown = 0;
  int stalls = 0;
  double longest = 0.0;
  double seconds = 0.0;
  for (auto _ : state) {
    state.PauseTiming();
    framework.animate = false;
    if (state.range(0) == 0) {
      cancelStepWork();
      if (!loadStreamed())
        return state.SkipWithError(setUpError.c_str());
      waitForTimeStep(1);
    } else {
      while (stepWorkRunning())
        paceFrames();
    }
    framework.animate = true;
    state.ResumeTiming();
    Timer clock;
    clock.start();
    Timer onScreen;
    onScreen.start();
    int step = framework.currentTimeStep;
    while (clock.elapsed() < 10.0) {
      paceFrames();
      if (framework.currentTimeStep != step) {
        const double stayed = onScreen.elapsed();
        onScreen.start();
        longest = std::max(longest, stayed);
        stalls += stayed > 2 * 0.05 ? 1 : 0;
        ++shown;
        step = framework.currentTimeStep;
      }
    }
    seconds += clock.elapsed();
  }
  framework.animate = false;
  state.counters["steps_per_s"] = shown / seconds;
  state.counters["longest_ms"] = longest * 1000.0;
  state.counters["stalls"] = stalls;
  state.counters["peak_MB"] = peakMegabytes();
}
BENCHMARK(BM_StreamedPlay)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// The most steps per second: each frame shows the next step as soon as it is computed (the
// batch's and the movie's pace), for 200 steps.
void BM_StreamedSteps(benchmark::State& state) {
  if (!streamedDisplay())
    return state.SkipWithError(setUpError.c_str());
  framework.animate = false;
  for (auto _ : state) {
    for (int k = 0; k < 200; ++k) {
      framework.currentTimeStep = awaitNextShownTimeStep(framework.currentTimeStep, framework.timeStepCount);
      render();
    }
    glFinish();
  }
  state.SetItemsProcessed(state.iterations() * 200);
  state.counters["peak_MB"] = peakMegabytes();
}
BENCHMARK(BM_StreamedSteps)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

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
  stopStepWorkForExit();
  return 0;
}
