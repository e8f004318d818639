// Encoding speed of the movie writer alone: 300 frames of 1920 x 1080 in each format, the frames
// made beforehand (a smooth ramp with a moving disk, as the display draws them), so only the
// conversion, the encoder and the file are timed. Counters: `fps`, frames encoded per second of
// wall time; `cpu_s`, the processor time of all the process's threads; `fps_2cores`, the frames
// per second that processor time allows on two cores of their own (frames / (cpu_s / 2)), which
// is the figure to read on a machine shared with other work.
//
//   build/bench/movie_bench --benchmark_repetitions=3

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <time.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "base/log_sink.h"
#include "movie/movie_writer.h"

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kFrames = 300;
constexpr int kDistinctFrames = 30; // cycled, so the frames need 250 MB rather than 2.5 GB

std::vector<unsigned char> frame(int index) {
  std::vector<unsigned char> rgba(static_cast<std::size_t>(kWidth) * kHeight * 4);
  const double cx = kWidth * (0.1 + 0.8 * index / kDistinctFrames);
  const double cy = kHeight * (0.5 + 0.3 * std::sin(index * 0.2));
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      unsigned char* p = &rgba[(static_cast<std::size_t>(y) * kWidth + x) * 4];
      const double r = std::hypot(x - cx, y - cy);
      const double swirl = 0.5 + 0.5 * std::sin(r / 40.0 - index * 0.3);
      p[0] = static_cast<unsigned char>(30 + 200 * swirl * x / kWidth);
      p[1] = static_cast<unsigned char>(40 + 150 * y / kHeight);
      p[2] = static_cast<unsigned char>(90 + 120 * (1.0 - swirl));
      p[3] = 255;
    }
  }
  return rgba;
}

const std::vector<std::vector<unsigned char>>& frames() {
  static std::vector<std::vector<unsigned char>> all;
  if (all.empty()) {
    for (int k = 0; k < kDistinctFrames; ++k)
      all.push_back(frame(k));
  }
  return all;
}

void BM_Encode(benchmark::State& state, const char* extension) {
  const auto& pictures = frames();
  const std::string path = "movie_bench." + std::to_string(::getpid()) + extension;
  CollectedLog log;
  timespec cpuStart{};
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpuStart);
  for (auto _ : state) {
    MovieWriter writer;
    std::string error;
    bool ok = writer.open(path, {kWidth, kHeight, 25}, log, error);
    for (int k = 0; ok && k < kFrames; ++k) {
      const auto& picture = pictures[k % kDistinctFrames];
      ok = writer.addFrame({picture.data(), kWidth, kHeight, false}, error);
    }
    ok = ok && writer.finish(error);
    if (!ok) {
      state.SkipWithError(error.c_str());
      break;
    }
  }
  timespec cpuEnd{};
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpuEnd);
  const double cpu = static_cast<double>(cpuEnd.tv_sec - cpuStart.tv_sec) + 1e-9 * (cpuEnd.tv_nsec - cpuStart.tv_nsec);
  std::remove(path.c_str());
  state.counters["cpu_s"] = cpu;
  if (cpu > 0.0)
    state.counters["fps_2cores"] = static_cast<double>(kFrames) * state.iterations() / (cpu / 2.0);
  state.counters["fps"] = benchmark::Counter(static_cast<double>(kFrames) * state.iterations(), benchmark::Counter::kIsRate);
}

BENCHMARK_CAPTURE(BM_Encode, mp4, ".mp4")->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
BENCHMARK_CAPTURE(BM_Encode, webm, ".webm")->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
BENCHMARK_CAPTURE(BM_Encode, gif, ".gif")->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
