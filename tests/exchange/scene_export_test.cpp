// The VTK XML scene writer on a small dataset in memory: the appended arrays hold the channel
// values byte for byte at the offsets the elements give, the collection lists every step, and
// a failed export leaves nothing of itself behind. (The e2e test reads scenes with VTK itself.)

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

#include "exchange/scene_export.h"
#include "streamlines/streamline_store.h"
#include "tests/support/fixture.h"
#include "tests/support/memory_dataset.h"

namespace {

namespace fs = std::filesystem;

std::unique_ptr<Dataset> smallDataset(int steps) {
  return buildMemoryDataset(4, 3, steps, rectilinear(4, 3, 0.0f, 3.0f, 0.0f, 2.0f),
                            [](int t, int i, int j, const float* p, float* r) {
                              r[0] = 1.0f + t;
                              r[1] = 0.5f * i - j;
                              r[2] = 0.0f;
                              r[3] = p[0] * p[1] + 0.1f * t;
                              r[4] = -p[0];
                            });
}

// A store with one two-point Euler line and one three-point evenly spaced line in step 2.
StreamlineStore smallStore(Dataset& dataset, int steps) {
  StreamlineStore store;
  for (int t = 0; t < steps; ++t) {
    store.eulerSets.push_back(std::make_unique<StreamlineSet>(&dataset));
    store.rungeKuttaSets.push_back(std::make_unique<StreamlineSet>(&dataset));
    store.evenlySpacedSets.push_back(std::make_unique<StreamlineSet>(&dataset));
  }
  Streamline* euler = store.eulerSets[1]->newLine();
  euler->points = {{0.5f, 0.5f, 0.0f}, {1.0f, 0.5f, 0.0f}};
  store.eulerSets[1]->lines.push_back(euler);
  Streamline* spaced = store.evenlySpacedSets[1]->newLine();
  spaced->points = {{1.0f, 1.0f, 0.0f}, {1.5f, 1.0f, 0.0f}, {2.0f, 1.2f, 0.0f}};
  store.evenlySpacedSets[1]->lines.push_back(spaced);
  return store;
}

// The bytes of the appended array whose element carries `attribute` (e.g. Name="pressure").
std::string appendedArray(const std::string& file, const std::string& attribute) {
  const std::size_t element = file.find(attribute);
  EXPECT_NE(element, std::string::npos) << attribute;
  std::smatch offset;
  const std::string rest = file.substr(element, file.find("/>", element) - element);
  EXPECT_TRUE(std::regex_search(rest, offset, std::regex("offset=\"([0-9]+)\""))) << rest;
  const std::string marker = "<AppendedData encoding=\"raw\">\n   _";
  const std::size_t base = file.find(marker) + marker.size() + std::stoull(offset[1]);
  std::uint64_t size = 0;
  std::memcpy(&size, file.data() + base, sizeof size);
  EXPECT_LE(base + sizeof size + size, file.size());
  return file.substr(base + sizeof size, size);
}

std::string bytesOf(const float* values, std::size_t count) {
  return std::string(reinterpret_cast<const char*>(values), count * sizeof(float));
}

TEST(SceneExport, WritesEveryStepWithTheChannelsByteForByte) {
  TempDir dir;
  auto dataset = smallDataset(3);
  StreamlineStore store = smallStore(*dataset, 3);
  std::string error;
  SceneCounts counts;
  ASSERT_TRUE(writeScene(*dataset, store, dir.file("out/scene"), "small", error, &counts)) << error;
  EXPECT_EQ(counts.steps, 3);
  EXPECT_EQ(counts.lines, 2);

  const std::string pvd = readWholeFile(dir.file("out/scene/small.pvd"));
  for (const char* entry : {"timestep=\"1\" part=\"0\" file=\"small/grid_00001.vts\"",
                            "timestep=\"2\" part=\"1\" file=\"small/lines_00002.vtp\"",
                            "timestep=\"3\" part=\"0\" file=\"small/grid_00003.vts\""})
    EXPECT_NE(pvd.find(entry), std::string::npos) << entry;

  for (int t = 0; t < 3; ++t) {
    SCOPED_TRACE(t);
    char name[64];
    std::snprintf(name, sizeof name, "out/scene/small/grid_%05d.vts", t + 1);
    const std::string vts = readWholeFile(dir.file(name));
    EXPECT_NE(vts.find("WholeExtent=\"0 3 0 2 0 0\""), std::string::npos);
    EXPECT_EQ(appendedArray(vts, "Name=\"pressure\""), bytesOf(dataset->series[3][t]->values.get(), 12));
    EXPECT_EQ(appendedArray(vts, "Name=\"temperature\""), bytesOf(dataset->series[4][t]->values.get(), 12));
    EXPECT_EQ(appendedArray(vts, "Name=\"speed\""), bytesOf(dataset->series[5][t]->values.get(), 12));
    EXPECT_EQ(appendedArray(vts, "<Points>\n        <DataArray"), bytesOf(dataset->grid.vertices.get(), 36));
    const std::string velocity = appendedArray(vts, "Name=\"velocity\"");
    ASSERT_EQ(velocity.size(), 12 * 3 * sizeof(float));
    for (int k = 0; k < 12; ++k) {
      for (int c = 0; c < 3; ++c) {
        float value;
        std::memcpy(&value, velocity.data() + (3 * k + c) * sizeof(float), sizeof value);
        EXPECT_EQ(value, dataset->series[c][t]->values[k]);
      }
    }
  }

  const std::string vtp = readWholeFile(dir.file("out/scene/small/lines_00002.vtp"));
  EXPECT_NE(vtp.find("NumberOfPoints=\"5\" NumberOfVerts=\"0\" NumberOfLines=\"2\""), std::string::npos);
  const std::int32_t methods[] = {10, 30};
  EXPECT_EQ(appendedArray(vtp, "Name=\"method\""), std::string(reinterpret_cast<const char*>(methods), 8));
  const std::int64_t offsets[] = {2, 5};
  EXPECT_EQ(appendedArray(vtp, "Name=\"offsets\""), std::string(reinterpret_cast<const char*>(offsets), 16));
  EXPECT_NE(readWholeFile(dir.file("out/scene/small/lines_00001.vtp")).find("NumberOfLines=\"0\""), std::string::npos);
}

TEST(SceneExport, AFailedExportRemovesWhatItWrote) {
  TempDir dir;
  auto dataset = smallDataset(3);
  StreamlineStore store = smallStore(*dataset, 3);
  std::string error;

  // A file where the scene's directory would go: nothing is created.
  std::ofstream(dir.file("blocked")) << "x";
  EXPECT_FALSE(writeScene(*dataset, store, dir.file("blocked"), "small", error));
  EXPECT_NE(error.find("blocked"), std::string::npos) << error;
  EXPECT_EQ(error.find('\n'), std::string::npos);

  // A directory where the lines of step 2 would go: the steps before it are removed again, and
  // the directories that were there before stay.
  fs::create_directories(dir.file("scene/small/lines_00002.vtp"));
  error.clear();
  EXPECT_FALSE(writeScene(*dataset, store, dir.file("scene"), "small", error));
  EXPECT_NE(error.find("lines_00002.vtp"), std::string::npos) << error;
  std::vector<std::string> left;
  for (const auto& entry : fs::recursive_directory_iterator(dir.file("scene")))
    left.push_back(fs::relative(entry.path(), dir.path()).string());
  EXPECT_EQ(left, (std::vector<std::string>{"scene/small", "scene/small/lines_00002.vtp"}));

  // The step directory, made by the export, goes again with the steps when the .pvd fails.
  fs::create_directories(dir.file("fresh-blocker/small.pvd/inner"));
  error.clear();
  EXPECT_FALSE(writeScene(*dataset, store, dir.file("fresh-blocker"), "small", error));
  EXPECT_NE(error.find("small.pvd"), std::string::npos) << error;
  EXPECT_FALSE(fs::exists(dir.file("fresh-blocker/small")));
  EXPECT_TRUE(fs::exists(dir.file("fresh-blocker/small.pvd/inner")));
}

TEST(SceneExport, RefusesADatasetWithoutSteps) {
  TempDir dir;
  Dataset empty;
  std::string error;
  EXPECT_FALSE(writeScene(empty, StreamlineStore(), dir.file("scene"), "none", error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(fs::exists(dir.file("scene")));
}

} // namespace
