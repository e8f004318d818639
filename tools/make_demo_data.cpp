// make_demo_data DIR: writes every demo dataset that DIR does not hold complete yet
// (DIR/vortex, DIR/doublegyre, DIR/channel). Datasets already complete are kept as they are;
// the output is the same to the byte on every run.
// make_demo_data --large DIR: writes DIR/large, 1000 x 1000 vertices and 50 time steps (about
// 1 GB) for measuring loads, in seconds; kept when it is complete. make_demo_data --large DIR 300
// writes DIR/large300, the same with 300 steps (6 GB), for measuring datasets larger than memory.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "dataset/demo_data.h"
#include "dataset/large_dataset.h"

namespace {

int writeLarge(const std::string& root, int steps) {
  LargeDataset shape;
  if (steps > 0) {
    // Another length is another dataset: large300 beside large.
    shape.name = "large" + std::to_string(steps);
    shape.steps = steps;
  }
  // The same sizes and header as a demo dataset of that name would have.
  if (demoDatasetComplete(root, DemoDataset{shape.name, shape.sizeI, shape.sizeJ, shape.steps})) {
    std::printf("%s/%s is complete\n", root.c_str(), shape.name.c_str());
    return 0;
  }
  std::printf("- Writing %s/%s: %d x %d vertices, %d time steps ... ", root.c_str(), shape.name.c_str(), shape.sizeI,
              shape.sizeJ, shape.steps);
  std::fflush(stdout);
  const auto start = std::chrono::steady_clock::now();
  if (!writeLargeDataset(root, shape)) {
    std::printf("failed\n");
    return 1;
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("done (%.1f s)\n", seconds);
  return 0;
}

} // namespace

int main(int argc, char** argv) {
  const bool large = (argc == 3 || argc == 4) && std::string(argv[1]) == "--large";
  int steps = 0;
  if (large && argc == 4) {
    char* end = nullptr;
    const long value = std::strtol(argv[3], &end, 10);
    steps = end != argv[3] && *end == '\0' && value >= 1 && value <= 100000 ? static_cast<int>(value) : -1;
  }
  if ((!large && (argc != 2 || argv[1][0] == '-')) || steps < 0) {
    std::fprintf(stderr,
                 "usage: make_demo_data DIR                 (writes the demo datasets into DIR, e.g. dat)\n"
                 "       make_demo_data --large DIR         (writes DIR/large: 1000 x 1000 vertices, 50 steps)\n"
                 "       make_demo_data --large DIR STEPS   (writes DIR/largeSTEPS: the same with STEPS steps, 1 to "
                 "100000)\n");
    return 2;
  }
  const std::string root = argv[large ? 2 : 1];
  std::error_code error;
  std::filesystem::create_directories(root, error);
  if (error) {
    std::fprintf(stderr, "make_demo_data: cannot create %s: %s\n", root.c_str(), error.message().c_str());
    return 1;
  }
  if (large)
    return writeLarge(root, steps);
  int failures = 0;
  for (const DemoDataset& demo : demoDatasets()) {
    if (demoDatasetComplete(root, demo)) {
      std::printf("%s/%s is complete\n", root.c_str(), demo.name.c_str());
      continue;
    }
    std::printf("- Writing %s/%s: %d x %d vertices, %d time steps ... ", root.c_str(), demo.name.c_str(), demo.sizeI,
                demo.sizeJ, demo.steps);
    std::fflush(stdout);
    const auto start = std::chrono::steady_clock::now();
    if (writeDemoDataset(root, demo)) {
      const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      std::printf("done (%.1f s)\n", seconds);
    } else {
      std::printf("failed\n");
      ++failures;
    }
  }
  return failures == 0 ? 0 : 1;
}
