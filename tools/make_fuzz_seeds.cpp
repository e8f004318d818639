// Writes the seed corpora of the fuzz targets into DIR/<target>/: the demo datasets at a few
// vertices and time steps, and the arrow glyph. The checked-in corpora in fuzz/corpus were made
// with this program (tools/make_fuzz_seeds fuzz/corpus ARROW.BMP); the same sizes give the same
// bytes.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "dataset/dataset_writer.h"
#include "dataset/demo_data.h"

namespace {

std::vector<char> readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool writeFile(const std::string& path, const std::vector<char>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

} // namespace

int main(int argc, char** argv) {
  if (argc != 3 || argv[1][0] == '-') {
    std::fprintf(stderr, "usage: make_fuzz_seeds DIR ARROW.BMP   (writes DIR/grid_file_fuzz, DIR/loader_fuzz, ...)\n");
    return 2;
  }
  const std::string root = argv[1];
  const std::string scratch = root + "/.demo";
  for (const char* target : {"grid_file_fuzz", "loader_fuzz", "arrow_bitmap_fuzz"})
    std::filesystem::create_directories(root + "/" + target);
  std::filesystem::create_directories(scratch);

  bool ok = true;
  for (DemoDataset demo : demoDatasets()) {
    // A few vertices and three time steps keep each seed below a few kilobytes.
    demo.sizeI = 7;
    demo.sizeJ = 5;
    demo.steps = 3;
    if (!writeDemoDataset(scratch, demo))
      return 1;
    const std::string base = scratch + "/" + demo.name + "/" + demo.name;
    const std::vector<char> grid = readFile(base + ".gri");
    ok = ok && writeFile(root + "/grid_file_fuzz/" + demo.name + ".gri", grid);
    // The loader target's input: the grid's length in two bytes, the grid, then three equal
    // parts that become the time-step files.
    std::vector<char> whole = {static_cast<char>(grid.size() & 0xff), static_cast<char>(grid.size() >> 8)};
    whole.insert(whole.end(), grid.begin(), grid.end());
    for (int t = 0; t < demo.steps; ++t) {
      const std::vector<char> step = readFile(timeStepFileName(base, static_cast<unsigned>(t)));
      whole.insert(whole.end(), step.begin(), step.end());
    }
    ok = ok && writeFile(root + "/loader_fuzz/" + demo.name, whole);
  }
  ok = ok && writeFile(root + "/arrow_bitmap_fuzz/arrow.bmp", readFile(argv[2]));
  std::filesystem::remove_all(scratch);
  if (!ok)
    std::fprintf(stderr, "make_fuzz_seeds: a seed could not be written below %s\n", root.c_str());
  return ok ? 0 : 1;
}
