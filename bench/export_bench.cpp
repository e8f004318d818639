// Whole-process streamline export on one core against two: the real program loads a double gyre of
// 201 x 101 vertices and 151 time steps, computes every step's lines at dsep 0.01 with the three
// methods and writes them as one VTK file, pinned with taskset to the cores the argument names
// (1: core 0; 2: cores 0 and 1). Each run includes the program's start, the load and the writing,
// as a user's run does. Compare the two rows' times: their ratio is what the second core gives.
// `cpu` is the processor time of the run (all its threads) in seconds.
//
// The dataset is written once into a temporary folder (about 150 MB) and removed at the end:
//   build/bench/export_bench
// With TARNIX_EXPORT_BENCH_KEEP=DIR the dataset is written to (or taken from) DIR/dat/doublegyre
// and kept, which saves writing it on every run.

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "dataset/demo_data.h"

namespace fs = std::filesystem;

namespace {

const DemoDataset kGyre{"doublegyre", 201, 101, 151};

double childrenCpuSeconds() {
  rusage usage{};
  ::getrusage(RUSAGE_CHILDREN, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         1e-6 * static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
}

// The folder holding dat/doublegyre; empty when it could not be written.
struct BenchFolder {
  fs::path root;
  bool temporary = false;
  BenchFolder() {
    const char* keep = std::getenv("TARNIX_EXPORT_BENCH_KEEP");
    if (keep != nullptr && *keep != '\0') {
      root = keep;
    } else {
      root = fs::temp_directory_path() / ("tarnix-export-bench-" + std::to_string(::getpid()));
      temporary = true;
    }
    std::error_code error;
    fs::create_directories(root / "dat", error);
    const std::string dat = (root / "dat").string();
    if (!demoDatasetComplete(dat, kGyre) && !writeDemoDataset(dat, kGyre))
      root.clear();
  }
  ~BenchFolder() {
    std::error_code error;
    if (temporary && !root.empty())
      fs::remove_all(root, error);
  }
};

BenchFolder& folder() {
  static BenchFolder instance;
  return instance;
}

void BM_ExportStreamlines(benchmark::State& state) {
  const fs::path& root = folder().root;
  if (root.empty()) {
    state.SkipWithError("cannot write the dataset");
    return;
  }
  const std::string cores = state.range(0) == 1 ? "0" : "0,1";
  const std::string command = "cd '" + root.string() + "' && taskset -c " + cores + " '" + TARNIX_BINARY +
                              "' --load doublegyre --set dsep=0.01 --export-streamlines export_bench.vtk >/dev/null";
  double cpu = 0.0;
  for (auto _ : state) {
    const double cpuBefore = childrenCpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    const int status = std::system(command.c_str());
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    cpu += childrenCpuSeconds() - cpuBefore;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      state.SkipWithError("the export failed");
      break;
    }
    state.SetIterationTime(seconds);
  }
  std::error_code error;
  state.counters["cpu"] =
      benchmark::Counter(cpu / static_cast<double>(state.iterations() > 0 ? state.iterations() : 1));
  state.counters["MB"] = static_cast<double>(fs::file_size(root / "export_bench.vtk", error)) / 1e6;
  fs::remove(root / "export_bench.vtk", error);
}
BENCHMARK(BM_ExportStreamlines)->Arg(1)->Arg(2)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
