// Loading speed of a 256 x 256 vertex, 100 time-step dataset, compared in the same run with a
// plain sequential read of the same files into memory.
//
// The dataset is written once into a temporary directory, so both read from the page cache.
// The machine's other load shows in the figures; for steadier ones run
//   load_bench --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true
//              --benchmark_report_aggregates_only=true
// and read the closing ratios, taken from the means: against the plain read into fresh memory (what
// a first load has to do as well) and into memory touched before (the copying alone).
// The loader runs as the panel runs it: its std::cout trace goes into "ok.txt" and the
// process's standard output (the "Channels:" lines) into a file, the log into a panel that shows
// nothing. Throughput counts the time-step bytes only (100 x 256 x 256 x 5 floats); the loader
// and the plain read both read the grid file once. The load reads every step before it returns,
// as batch mode does.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "dataset/dataset.h"
#include "dataset/dataset_writer.h"
#include "state/framework.h"

namespace {

constexpr int kSize = 256;
constexpr int kSteps = 100;
constexpr int kChannels = 2;

struct BenchDataset {
  std::string root;               // temporary directory; the dataset is root/dat/bench
  std::vector<std::string> files; // grid file, then the time-step files in order
  std::int64_t stepBytes = 0;     // bytes of all time-step files
};

BenchDataset& benchDataset() {
  static BenchDataset data = [] {
    BenchDataset made;
    std::string pattern = (std::filesystem::temp_directory_path() / "tarnix-load-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
      std::perror("mkdtemp");
      std::exit(1);
    }
    made.root = pattern;
    std::filesystem::create_directories(made.root + "/dat");
    DatasetLayout layout;
    layout.dir = made.root + "/dat/bench";
    layout.base = "bench";
    layout.sizeI = kSize;
    layout.sizeJ = kSize;
    layout.channelCount = kChannels;
    layout.steps = kSteps;
    layout.position = [](int i, int j, float& x, float& y) {
      x = 0.1f * i;
      y = 0.1f * j;
    };
    layout.record = [](int t, int i, int j, float* r) {
      r[0] = static_cast<float>((i * 7 + j * 3 + t) % 101) * 0.01f;
      r[1] = static_cast<float>((i * 5 + j * 11 + 2 * t) % 97) * 0.01f;
      r[2] = 0.0f;
      r[3] = static_cast<float>(i + j + t);
      r[4] = static_cast<float>(i - j) * 0.5f;
    };
    if (!writeDataset(layout)) {
      std::fprintf(stderr, "cannot write the benchmark dataset into %s\n", made.root.c_str());
      std::exit(1);
    }
    const std::string base = layout.dir + "/" + layout.base;
    made.files.push_back(base + ".gri");
    for (int t = 0; t < kSteps; ++t) {
      made.files.push_back(timeStepFileName(base, static_cast<unsigned>(t)));
      made.stepBytes += static_cast<std::int64_t>(std::filesystem::file_size(made.files.back()));
    }
    // Written back to disk now, so that the write-back does not run during the measurements;
    // the files stay in the page cache, and both benchmarks read them from there.
    for (const std::string& name : made.files) {
      const int fd = ::open(name.c_str(), O_RDONLY);
      if (fd >= 0) {
        ::fdatasync(fd);
        ::close(fd);
      }
    }
    return made;
  }();
  return data;
}

class SilentPanel : public LogView {
public:
  void showLog(const std::string&) override {}
};

// For the time of a benchmark: the working directory is the dataset root, std::cout writes
// into ok.txt and the process's standard output into stdout.txt there.
class RedirectedOutput {
public:
  explicit RedirectedOutput(const std::string& root) : previousDirectory(std::filesystem::current_path()) {
    std::filesystem::current_path(root);
    okFile.open("ok.txt", std::ios::out | std::ios::trunc);
    previousCout = std::cout.rdbuf(okFile.rdbuf());
    std::fflush(stdout);
    savedStdout = ::dup(1);
    const int target = ::open("stdout.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(target, 1);
    ::close(target);
  }
  ~RedirectedOutput() {
    std::fflush(stdout);
    ::dup2(savedStdout, 1);
    ::close(savedStdout);
    std::cout.rdbuf(previousCout);
    std::filesystem::current_path(previousDirectory);
  }

private:
  std::filesystem::path previousDirectory;
  std::ofstream okFile;
  std::streambuf* previousCout = nullptr;
  int savedStdout = -1;
};

void BM_LoadDataset(benchmark::State& state) {
  BenchDataset& data = benchDataset();
  SilentPanel panel;
  framework.controlPanel = &panel;
  {
    RedirectedOutput redirected(data.root);
    for (auto _ : state) {
      framework.loadDataset("dat/bench/");
      benchmark::DoNotOptimize(framework.dataset.get());
    }
  }
  if (framework.dataset == nullptr || framework.dataset->storedSteps() != kSteps) {
    state.SkipWithError("the loader did not store every time step");
  }
  framework.dataset.reset();
  framework.logText.clear();
  framework.controlPanel = nullptr;
  state.SetBytesProcessed(state.iterations() * data.stepBytes);
}
BENCHMARK(BM_LoadDataset)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Reads every file whole into buffers[k] (each as long as its file); false on a failure.
bool readAllFiles(const BenchDataset& data, std::vector<std::unique_ptr<char[]>>& buffers, bool allocate) {
  for (std::size_t k = 0; k < data.files.size(); ++k) {
    std::FILE* file = std::fopen(data.files[k].c_str(), "rb");
    if (file == nullptr)
      return false;
    std::fseek(file, 0, SEEK_END);
    const long size = std::ftell(file);
    std::fseek(file, 0, SEEK_SET);
    if (allocate)
      buffers[k].reset(new char[size]);
    const bool whole = std::fread(buffers[k].get(), 1, size, file) == static_cast<std::size_t>(size);
    std::fclose(file);
    if (!whole)
      return false;
  }
  return true;
}

// Each file read whole into a buffer of its own, kept until all are read: the data end up in
// memory as the loaded dataset's do, in memory the process has not touched before (each buffer is
// mapped afresh, as malloc gives buffers of this size), just as a first load has to.
void BM_PlainRead(benchmark::State& state) {
  BenchDataset& data = benchDataset();
  for (auto _ : state) {
    std::vector<std::unique_ptr<char[]>> contents(data.files.size());
    if (!readAllFiles(data, contents, true)) {
      state.SkipWithError("cannot read a dataset file");
      return;
    }
    benchmark::DoNotOptimize(contents.data());
  }
  state.SetBytesProcessed(state.iterations() * data.stepBytes);
}
BENCHMARK(BM_PlainRead)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The same reads into one set of buffers kept from iteration to iteration: the copying alone, no
// page touched for the first time. No load can do better than this.
void BM_PlainReadIntoTouchedMemory(benchmark::State& state) {
  BenchDataset& data = benchDataset();
  std::vector<std::unique_ptr<char[]>> contents(data.files.size());
  if (!readAllFiles(data, contents, true)) {
    state.SkipWithError("cannot read a dataset file");
    return;
  }
  for (auto _ : state) {
    if (!readAllFiles(data, contents, false)) {
      state.SkipWithError("cannot read a dataset file");
      return;
    }
    benchmark::DoNotOptimize(contents.data());
  }
  state.SetBytesProcessed(state.iterations() * data.stepBytes);
}
BENCHMARK(BM_PlainReadIntoTouchedMemory)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The console report, plus the seconds per iteration of each benchmark (CPU and wall clock)
// for the closing ratio: the mean over repetitions when there are several, else the one run.
class RatioReporter : public benchmark::ConsoleReporter {
public:
  struct Times {
    double cpu = 0.0;
    double real = 0.0;
    bool fromMean = false;
  };
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.error_occurred)
        continue;
      const bool mean = run.run_type == Run::RT_Aggregate && run.aggregate_name == "mean";
      if (run.run_type == Run::RT_Aggregate && !mean)
        continue;
      const std::string& name = run.run_name.function_name;
      Times& times = name == "BM_LoadDataset" ? loader : name == "BM_PlainRead" ? plain : touched;
      if (times.fromMean && !mean)
        continue;
      const double perSecond = benchmark::GetTimeUnitMultiplier(run.time_unit);
      times.cpu = run.GetAdjustedCPUTime() / perSecond;
      times.real = run.GetAdjustedRealTime() / perSecond;
      times.fromMean = mean;
    }
  }
  Times loader;
  Times plain;
  Times touched;
};

} // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv))
    return 1;
  // malloc's threshold for mapping a buffer afresh stays at its default for the whole run, rather
  // than rising as buffers are freed: each benchmark then sees the same allocator whatever ran
  // before it.
  ::mallopt(M_MMAP_THRESHOLD, 128 * 1024);
  benchDataset();
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  if (reporter.loader.cpu > 0.0) {
    // Throughput in MB/s of time-step data; the CPU figure is the steadier one on a busy machine.
    const double megabytes = static_cast<double>(benchDataset().stepBytes) / 1e6;
    const struct {
      const char* what;
      const RatioReporter::Times& times;
    } baselines[] = {{"plain read", reporter.plain}, {"plain read into touched memory", reporter.touched}};
    for (const auto& baseline : baselines) {
      if (baseline.times.cpu <= 0.0)
        continue;
      std::printf("CPU time:  loader %.0f MB/s, %s %.0f MB/s: ratio %.2f\n", megabytes / reporter.loader.cpu,
                  baseline.what, megabytes / baseline.times.cpu, baseline.times.cpu / reporter.loader.cpu);
      std::printf("wall time: loader %.0f MB/s, %s %.0f MB/s: ratio %.2f\n", megabytes / reporter.loader.real,
                  baseline.what, megabytes / baseline.times.real, baseline.times.real / reporter.loader.real);
    }
  }
  std::error_code ignored;
  std::filesystem::remove_all(benchDataset().root, ignored);
  benchmark::Shutdown();
  return 0;
}
