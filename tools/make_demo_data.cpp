// make_demo_data DIR: writes every demo dataset that DIR does not hold complete yet
// (DIR/vortex, DIR/doublegyre, DIR/channel). Datasets already complete are kept as they are;
// the output is the same to the byte on every run.

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "dataset/demo_data.h"

int main(int argc, char** argv) {
  if (argc != 2 || argv[1][0] == '-') {
    std::fprintf(stderr, "usage: make_demo_data DIR   (writes the demo datasets into DIR, e.g. dat)\n");
    return 2;
  }
  const std::string root = argv[1];
  std::error_code error;
  std::filesystem::create_directories(root, error);
  if (error) {
    std::fprintf(stderr, "make_demo_data: cannot create %s: %s\n", root.c_str(), error.message().c_str());
    return 1;
  }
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
