// What recording a movie costs a batch run: the real program draws the same frames of the double
// gyre with and without --movie, and the ratio of the two wall times is reported (counter `ratio`;
// 1.0 would be free). Each run includes the program's start and the load, as a user's run does.
// `cpu_ratio` is the same ratio of the processor time the runs took (all their threads), the
// figure to read on a machine shared with other work, where wall times say little.
//
// Run under a display from a directory that holds dat/doublegyre, shaders/ and arrow.bmp (the
// repository root after scripts/run, or tools/make_demo_data dat), for example:
//   scripts/with_display build/bench/movie_glbench
// Arguments: the frames drawn, then the picture's width and height (drawn off-screen with --size,
// so any size works whatever the screen).

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

double childrenCpuSeconds() {
  rusage usage{};
  ::getrusage(RUSAGE_CHILDREN, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         1e-6 * static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
}

// Seconds the command took, and its processor seconds in `cpu`; negative when it failed.
double timed(const std::string& command, double& cpu) {
  const double cpuBefore = childrenCpuSeconds();
  const auto start = std::chrono::steady_clock::now();
  const int status = std::system(command.c_str());
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  cpu = childrenCpuSeconds() - cpuBefore;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? seconds : -1.0;
}

void BM_RecordingCost(benchmark::State& state, const char* extension) {
  const std::string frames = std::to_string(state.range(0));
  const std::string batch = std::string("'") + TARNIX_BINARY +
                            "' --batch --load doublegyre --frames " + frames + " --size " +
                            std::to_string(state.range(1)) + "x" + std::to_string(state.range(2)) +
                            " --set showBackground=1 --set showFps=0";
  const std::string movie = "movie_glbench." + std::to_string(::getpid()) + extension;
  double plain = 0.0;
  double recording = 0.0;
  double plainCpu = 0.0;
  double recordingCpu = 0.0;
  bool movieFirst = false;
  for (auto _ : state) {
    // The order alternates, so that what the machine does meanwhile (a cache filled by the first
    // run, other work) weighs on both alike over an even number of iterations.
    double cpuWithout = 0.0;
    double cpuWith = 0.0;
    double without = 0.0;
    double with = 0.0;
    if (movieFirst) {
      with = timed(batch + " --movie " + movie + " >/dev/null 2>&1", cpuWith);
      without = timed(batch + " >/dev/null 2>&1", cpuWithout);
    } else {
      without = timed(batch + " >/dev/null 2>&1", cpuWithout);
      with = timed(batch + " --movie " + movie + " >/dev/null 2>&1", cpuWith);
    }
    movieFirst = !movieFirst;
    if (without < 0.0 || with < 0.0) {
      state.SkipWithError("the batch run failed (is dat/doublegyre here, and a display?)");
      break;
    }
    plain += without;
    recording += with;
    plainCpu += cpuWithout;
    recordingCpu += cpuWith;
  }
  std::remove(movie.c_str());
  if (plain > 0.0) {
    state.counters["plain_s"] = plain / static_cast<double>(state.iterations());
    state.counters["movie_s"] = recording / static_cast<double>(state.iterations());
    state.counters["ratio"] = recording / plain;
    if (plainCpu > 0.0)
      state.counters["cpu_ratio"] = recordingCpu / plainCpu;
  }
}

BENCHMARK_CAPTURE(BM_RecordingCost, mp4, ".mp4")->Args({250, 800, 600})->Args({100, 1920, 1080})->Iterations(2)
    ->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_RecordingCost, webm, ".webm")->Args({250, 800, 600})->Iterations(2)->Unit(benchmark::kSecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_RecordingCost, gif, ".gif")->Args({250, 800, 600})->Iterations(2)->Unit(benchmark::kSecond)
    ->UseRealTime();

} // namespace

BENCHMARK_MAIN();
