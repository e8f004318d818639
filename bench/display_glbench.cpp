// The display under a real GL (run under Xvfb): the background build of one time step with its
// upload, the frame time at 800 x 600 on the vortex demo next to a bare frame (clear and swap
// only) measured in the same run, the background drawn as a texture and as the grid's cells on a
// 1000 x 1000 grid, and the update of the lines on screen after a change of the spacing.
//
// Run from a directory that holds dat/vortex, dat/doublegyre, shaders/ and arrow.bmp (the
// repository root after scripts/run or tools/make_demo_data), and dat/large for the large load
// (tools/make_demo_data --large dat), for example:
//   scripts/with_display build/bench/display_glbench --benchmark_filter=LoadToFirstFrame
// Results go to standard error; the program's own console trace is discarded.

#include <GL/glew.h>
#include <GL/freeglut.h>
#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <sys/resource.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "base/timer.h"
#include "compute/step_schedule.h"
#include "compute/step_work.h"
#include "compute/streamline_computation.h"
#include "controls/dataset_list.h"
#include "controls/dataset_load.h"
#include "dataset/dataset.h"
#include "dataset/dataset_writer.h"
#include "display/background_rebuild.h"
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

// Processor time of the whole process so far (every thread, the GL's included), in seconds.
double processSeconds() {
  rusage usage;
  ::getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         1e-6 * static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
}

// The cost of one layer of the picture at 800 x 600 against a floor frame that shows only the
// transfer-function bars (no background, arrows, lines, legend or frame rate). Floor and layer
// frames alternate in batches of ten, so both see the same machine load; "ratio" is the layer's
// frame time over the floor's. Layers: 0 background and arrows, 1 background, 2 arrows (all on
// dat/vortex), 3 tapering and 4 glyph-mapping evenly spaced lines alone (dat/doublegyre, dsep
// 0.15, dtest 83 percent of it). The goals are 5 for layer 0 and 6 for layers 3 and 4.
void BM_LayerRatio(benchmark::State& state) {
  if (!display())
    return state.SkipWithError(setUpError.c_str());
  const int layer = static_cast<int>(state.range(0));
  // The dataset this benchmark loaded last; the other benchmarks load theirs in between.
  static std::string loaded;
  static const Dataset* loadedDataset = nullptr;
  const std::string wanted = layer >= 3 ? "doublegyre" : "vortex";
  if (loaded != wanted || framework.dataset.get() != loadedDataset) {
    cancelStepWork(); // the workers read the dataset about to be replaced
    if (!framework.loadDataset(("dat/" + wanted + "/").c_str()) || framework.dataset == nullptr)
      return state.SkipWithError(("no dat/" + wanted + " (run tools/make_demo_data dat)").c_str());
    loaded = wanted;
    loadedDataset = framework.dataset.get();
    framework.dsep = 0.15f; // the load chose its own spacing
    framework.dtest = 0.83f * framework.dsep;
    recompute();
  }
  waitForStepWork(); // the workers' computation of every step would share the cores with the frames
  framework.animate = false;
  framework.currentTimeStep = 1;
  framework.showFps = false;
  framework.showLegend = false;
  framework.integrator = 30;
  framework.streamlineStyle = layer == 4 ? 104 : 103;
  auto show = [layer](bool on) {
    framework.showBackground = on && layer <= 1;
    framework.showArrows = on && (layer == 0 || layer == 2);
    framework.showStreamlines = on && layer >= 3;
  };
  using Clock = std::chrono::steady_clock;
  double floorSeconds = 0.0, layerSeconds = 0.0;
  double floorCpu = 0.0, layerCpu = 0.0;
  for (auto _ : state) {
    show(false);
    const double c0 = processSeconds();
    auto t0 = Clock::now();
    for (int k = 0; k < 10; ++k)
      vortexFrame();
    auto t1 = Clock::now();
    const double c1 = processSeconds();
    show(true);
    for (int k = 0; k < 10; ++k)
      vortexFrame();
    auto t2 = Clock::now();
    const double c2 = processSeconds();
    floorSeconds += std::chrono::duration<double>(t1 - t0).count();
    layerSeconds += std::chrono::duration<double>(t2 - t1).count();
    floorCpu += c1 - c0;
    layerCpu += c2 - c1;
  }
  const double frames = 10.0 * static_cast<double>(state.iterations());
  state.counters["floor_ms"] = 1e3 * floorSeconds / frames;
  state.counters["layer_ms"] = 1e3 * layerSeconds / frames;
  // Processor time per frame of every thread (the GL's rasteriser threads included): less
  // affected than the wall time when other programs share the cores.
  state.counters["floor_cpu_ms"] = 1e3 * floorCpu / frames;
  state.counters["layer_cpu_ms"] = 1e3 * layerCpu / frames;
  state.counters["ratio"] = floorSeconds > 0.0 ? layerSeconds / floorSeconds : 0.0;
  framework.showLegend = true;
}
BENCHMARK(BM_LayerRatio)->DenseRange(0, 4)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

// A 1000 x 1000 curvilinear grid on about 10 x 10 (grid lines gently waved), one time step,
// written once into a temporary directory; its path, or "" when it could not be written.
std::string meshDirectory; // removed when the program ends

std::string largeCurvilinearDataset() {
  static std::string path;
  static bool tried = false;
  if (tried)
    return path;
  tried = true;
  const std::string temp = std::filesystem::temp_directory_path().string() + "/tarnix-meshbench-XXXXXX";
  std::vector<char> pattern(temp.begin(), temp.end());
  pattern.push_back('\0');
  if (mkdtemp(pattern.data()) == nullptr)
    return path;
  meshDirectory = pattern.data();
  DatasetLayout layout;
  layout.dir = meshDirectory + "/mesh";
  layout.sizeI = 1000;
  layout.sizeJ = 1000;
  layout.position = [](int i, int j, float& x, float& y) {
    x = 0.01f * static_cast<float>(i) + 0.05f * std::sin(0.02f * static_cast<float>(j));
    y = 0.01f * static_cast<float>(j) + 0.05f * std::sin(0.02f * static_cast<float>(i));
  };
  layout.record = [](int, int i, int j, float* r) {
    r[0] = 1.0f;
    r[1] = r[2] = 0.0f;
    r[3] = std::sin(0.01f * static_cast<float>(i)) * std::cos(0.013f * static_cast<float>(j));
    r[4] = 0.0f;
  };
  if (writeDataset(layout))
    path = layout.dir + "/";
  return path;
}

// Frame time with the background alone (no arrows, lines, legend, frame rate) on the 1000 x 1000
// grid, fitted into 800 x 600: the default texture (resampled on 250 x 250, one quad) against the
// mesh (the grid's cells, every k-th line where cells are below kMeshCellPixels, with a texel per
// vertex). Both sets of textures are built once; the frames swap which one slot 0 holds (the
// slot's size record stays the mesh's, which only moves the quad's corners by a fraction of a
// texel). Texture and mesh frames alternate in batches of ten, so both see the same machine load;
// "ratio" is the mesh's frame time over the texture's. The goal is at most 2.
void BM_MeshFrameRatio(benchmark::State& state) {
  if (!display())
    return state.SkipWithError(setUpError.c_str());
  const std::string path = largeCurvilinearDataset();
  if (path.empty())
    return state.SkipWithError("the 1000 x 1000 grid could not be written");
  cancelStepWork();
  if (!framework.loadDataset(path.c_str()) || framework.dataset == nullptr)
    return state.SkipWithError("the 1000 x 1000 grid could not be loaded");
  framework.showBackground = true;
  framework.showArrows = false;
  framework.showStreamlines = false;
  framework.showFps = false;
  framework.showLegend = false;
  framework.animate = false;
  framework.backgroundMesh = false;
  recompute();
  waitForStepWork();
  const unsigned int texture = framework.pressureTextures[0];
  framework.pressureTextures[0] = 0; // kept out of the next build's release
  framework.backgroundMesh = true;
  rebuildBackgrounds();
  const unsigned int perVertex = framework.pressureTextures[0];
  framework.currentTimeStep = 1;

  using Clock = std::chrono::steady_clock;
  double textureSeconds = 0.0;
  double meshSeconds = 0.0;
  for (auto _ : state) {
    framework.backgroundMesh = false;
    framework.pressureTextures[0] = texture;
    auto t0 = Clock::now();
    for (int k = 0; k < 10; ++k)
      vortexFrame();
    auto t1 = Clock::now();
    framework.backgroundMesh = true;
    framework.pressureTextures[0] = perVertex;
    for (int k = 0; k < 10; ++k)
      vortexFrame();
    auto t2 = Clock::now();
    textureSeconds += std::chrono::duration<double>(t1 - t0).count();
    meshSeconds += std::chrono::duration<double>(t2 - t1).count();
  }
  glDeleteTextures(1, &texture);
  const double frames = 10.0 * static_cast<double>(state.iterations());
  state.counters["texture_ms"] = 1e3 * textureSeconds / frames;
  state.counters["mesh_ms"] = 1e3 * meshSeconds / frames;
  state.counters["ratio"] = textureSeconds > 0.0 ? meshSeconds / textureSeconds : 0.0;
}
BENCHMARK(BM_MeshFrameRatio)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

// Wall time from a change of dsep in the panel to the frame that shows the new lines of the step
// on screen (dat/doublegyre, dsep about 0.15, dtest 83 percent of it, as the panel's slider
// gives): the computation of the other steps starts again, the step on screen first, and the
// frame is drawn as soon as that one is there. The goal is 0.2 s.
void BM_LiveSpacing(benchmark::State& state) {
  if (!display())
    return state.SkipWithError(setUpError.c_str());
  static bool loaded = false;
  if (!loaded) {
    cancelStepWork();
    if (!framework.loadDataset("dat/doublegyre/") || framework.dataset == nullptr)
      return state.SkipWithError("no dat/doublegyre (run tools/make_demo_data dat)");
    framework.dsep = 0.15f;
    framework.dtest = 0.83f * framework.dsep;
    recompute();
    waitForStepWork();
    loaded = true;
  }
  useLayers(1);
  framework.animate = false;
  framework.currentTimeStep = 1;
  int k = 0;
  for (auto _ : state) {
    // A new value every time (0.150, 0.151, 0.150, ...), so the lines are really computed again.
    framework.dsep = (k++ % 2 == 0) ? 0.151f : 0.15f;
    framework.dtest = 0.83f * framework.dsep;
    cancelStepWork();
    startStepWork(false);
    waitForTimeStep(framework.currentTimeStep);
    vortexFrame();
  }
  cancelStepWork();
}
BENCHMARK(BM_LiveSpacing)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

// The panel's Load of dat/doublegyre as the user sees it (loadDatasetEntry in the background): the load, then the
// display's idle loop (paceFrames, as GLUT runs it) until every step is computed, with the panel's defaults (animation
// on, arrows, the frame rate). Arg: frameCap (60 the default, 0 back to back). Counters: frames drawn meanwhile, and
// the process's processor time (every thread, the GL's included) over the wall time. Compare one core with two by
// running it under `taskset -c 0` and without.
void BM_LoadWhileDisplaying(benchmark::State& state) {
  if (!display())
    return state.SkipWithError(setUpError.c_str());
  useLayers(0);
  framework.frameCap = static_cast<int>(state.range(0));
  fillDatasetList(framework);
  long frames = 0;
  double cpu = 0.0;
  double wall = 0.0;
  for (auto _ : state) {
    state.PauseTiming();
    cancelStepWork();
    framework.dataset.reset();
    state.ResumeTiming();
    const double cpuStart = processSeconds();
    Timer clock;
    clock.start();
    std::string message;
    if (loadDatasetEntry(framework, findDatasetEntry(framework, "doublegyre"), message, true) != LoadOutcome::Loaded)
      return state.SkipWithError("no dat/doublegyre (run tools/make_demo_data dat)");
    framework.currentTimeStep = 1;
    recompute();
    const long before = framesDrawn();
    while (stepWorkRunning())
      paceFrames();
    frames += framesDrawn() - before;
    wall += clock.elapsed();
    cpu += processSeconds() - cpuStart;
  }
  state.counters["frames"] = static_cast<double>(frames) / static_cast<double>(state.iterations());
  state.counters["cpu_per_wall"] = cpu / wall;
  framework.frameCap = 60;
}
BENCHMARK(BM_LoadWhileDisplaying)->Arg(60)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The display showing a still picture of dat/vortex (animation off, nothing changing, every step
// published) for 5 s of its idle loop: the process's processor time per second of wall time (a core's share), and
// the frames drawn per second. Arg: frameCap.
void BM_StillDisplay(benchmark::State& state) {
  if (!display())
    return state.SkipWithError(setUpError.c_str());
  useLayers(1);
  framework.animate = false;
  framework.frameCap = static_cast<int>(state.range(0));
  cancelStepWork();
  startStepWork(true);
  waitForStepWork();
  // The first frame publishes the computed steps (their uploads); the still picture starts after it.
  render();
  double cpu = 0.0;
  double wall = 0.0;
  long frames = 0;
  for (auto _ : state) {
    const double cpuStart = processSeconds();
    const long before = framesDrawn();
    Timer clock;
    clock.start();
    while (clock.elapsed() < 5.0)
      paceFrames();
    wall += clock.elapsed();
    cpu += processSeconds() - cpuStart;
    frames += framesDrawn() - before;
  }
  state.counters["core_share"] = cpu / wall;
  state.counters["frames_per_s"] = static_cast<double>(frames) / wall;
  framework.frameCap = 60;
  framework.animate = true;
}
BENCHMARK(BM_StillDisplay)->Arg(60)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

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
  if (!meshDirectory.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(meshDirectory, ignored);
  }
  return 0;
}
