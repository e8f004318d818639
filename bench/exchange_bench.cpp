// Throughput of the scene export and of the import, each against a plain copy of the same
// bytes, on a 256 x 256 vertex, 20 time-step dataset:
//   BM_ExportScene      the loaded dataset written as a VTK XML scene (no streamlines)
//   BM_CopyDataset      the dataset's files copied as they are: the bytes the export starts from
//   BM_ImportScene      `tarnix import` of that scene (the Python importer, process start and
//                       VTK's readers included) into a dataset directory
//   BM_CopyScene        the scene's files copied as they are: the bytes the import starts from
// All files lie in a temporary directory and are read from the page cache. Times are wall clock
// (the import runs in a child process); throughput counts the time-step data (20 x 256 x 256 x 5
// floats) for all four, so the ratios are those of the times. The scene holds about 1.8 times
// the dataset's bytes (velocity, two scalars, speed and the points per vertex and step), so
// export against BM_CopyScene compares writing the same bytes, against BM_CopyDataset the
// whole conversion. For steadier figures:
//   exchange_bench --benchmark_repetitions=3 --benchmark_report_aggregates_only=true

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "dataset/dataset_writer.h"
#include "exchange/scene_export.h"
#include "streamlines/streamline_store.h"
#include "tests/support/memory_dataset.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr int kSize = 256;
constexpr int kSteps = 20;

void position(int i, int j, float& x, float& y) {
  x = 0.1f * i;
  y = 0.05f * j;
}

void record(int t, int i, int j, float* r) {
  r[0] = static_cast<float>((i * 7 + j * 3 + t) % 101) * 0.01f;
  r[1] = static_cast<float>((i * 5 + j * 11 + 2 * t) % 97) * 0.01f;
  r[2] = 0.0f;
  r[3] = static_cast<float>(i + j + t);
  r[4] = static_cast<float>(i - j) * 0.5f;
}

struct Bench {
  std::string root;
  std::unique_ptr<Dataset> dataset;
  std::vector<std::string> datasetFiles; // grid and time-step files
  std::vector<std::string> sceneFiles;   // .pvd and step files of the exported scene
  std::int64_t stepBytes = 0;            // bytes of the time-step files
};

Bench& bench() {
  static Bench made = [] {
    Bench b;
    std::string pattern = (fs::temp_directory_path() / "tarnix-exchange-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
      std::perror("mkdtemp");
      std::exit(1);
    }
    b.root = pattern;
    DatasetLayout layout;
    layout.dir = b.root + "/native";
    layout.base = "bench";
    layout.sizeI = kSize;
    layout.sizeJ = kSize;
    layout.steps = kSteps;
    layout.position = position;
    layout.record = record;
    if (!writeDataset(layout)) {
      std::fprintf(stderr, "cannot write the benchmark dataset into %s\n", b.root.c_str());
      std::exit(1);
    }
    b.datasetFiles.push_back(layout.dir + "/bench.gri");
    for (int t = 0; t < kSteps; ++t) {
      b.datasetFiles.push_back(timeStepFileName(layout.dir + "/bench", static_cast<unsigned>(t)));
      b.stepBytes += static_cast<std::int64_t>(fs::file_size(b.datasetFiles.back()));
    }
    b.dataset = buildMemoryDataset(kSize, kSize, kSteps, position,
                                   [](int t, int i, int j, const float*, float* r) { record(t, i, j, r); });
    std::string error;
    if (!writeScene(*b.dataset, StreamlineStore(), b.root + "/scene", "bench", error)) {
      std::fprintf(stderr, "%s\n", error.c_str());
      std::exit(1);
    }
    for (const auto& entry : fs::recursive_directory_iterator(b.root + "/scene")) {
      if (entry.is_regular_file())
        b.sceneFiles.push_back(entry.path().string());
    }
    return b;
  }();
  return made;
}

void copyAll(benchmark::State& state, const std::vector<std::string>& files, const std::string& target) {
  fs::create_directories(target);
  for (const std::string& file : files) {
    std::error_code failure;
    fs::copy_file(file, target + "/" + fs::path(file).filename().string(), fs::copy_options::overwrite_existing,
                  failure);
    if (failure)
      state.SkipWithError(failure.message().c_str());
  }
}

void BM_ExportScene(benchmark::State& state) {
  Bench& b = bench();
  StreamlineStore noLines;
  for (auto _ : state) {
    std::string error;
    if (!writeScene(*b.dataset, noLines, b.root + "/exported", "bench", error))
      state.SkipWithError(error.c_str());
  }
  state.SetBytesProcessed(state.iterations() * b.stepBytes);
}
BENCHMARK(BM_ExportScene)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

void BM_CopyDataset(benchmark::State& state) {
  Bench& b = bench();
  for (auto _ : state)
    copyAll(state, b.datasetFiles, b.root + "/copied-dataset");
  state.SetBytesProcessed(state.iterations() * b.stepBytes);
}
BENCHMARK(BM_CopyDataset)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

void BM_ImportScene(benchmark::State& state) {
  Bench& b = bench();
  const std::string script = std::string(TARNIX_SOURCE_DIR) + "/exchange/tarnix_import.py";
  const std::string pvd = b.root + "/scene/bench.pvd";
  const std::string dat = b.root + "/dat";
  std::vector<const char*> argv = {"python3",   script.c_str(), pvd.c_str(), "--as", "imported",
                                   "--replace", "--dat",        dat.c_str(), nullptr};
  posix_spawn_file_actions_t quiet;
  posix_spawn_file_actions_init(&quiet);
  posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
  for (auto _ : state) {
    pid_t child = 0;
    int status = 0;
    if (posix_spawn(&child, "/usr/bin/python3", &quiet, nullptr, const_cast<char**>(argv.data()), environ) != 0 ||
        ::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
      state.SkipWithError("the import failed");
  }
  posix_spawn_file_actions_destroy(&quiet);
  state.SetBytesProcessed(state.iterations() * b.stepBytes);
}
BENCHMARK(BM_ImportScene)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

void BM_CopyScene(benchmark::State& state) {
  Bench& b = bench();
  for (auto _ : state)
    copyAll(state, b.sceneFiles, b.root + "/copied-scene");
  state.SetBytesProcessed(state.iterations() * b.stepBytes);
}
BENCHMARK(BM_CopyScene)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

} // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ignored;
  fs::remove_all(bench().root, ignored);
  return 0;
}
