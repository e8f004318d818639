// The VTK XML scene writer on a small dataset in memory: the appended arrays hold the channel
// values byte for byte at the offsets the elements give, the collection lists every step, and
// a failed export leaves nothing of itself behind. (The e2e test reads scenes with VTK itself.)

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

#include "exchange/scene_export.h"
#include "streamlines/streamline_store.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/fixture.h"
#include "tests/support/memory_dataset.h"

namespace {

namespace fs = std::filesystem;

// Builds a 4 x 3 grid of vertices, so each channel holds 12 values per step. The first channel and
// the fourth depend on t, so a file that took its values from the wrong step would not compare
// equal. The tests below read r[0] to r[2] back as the velocity, r[3] as the pressure and r[4] as
// the temperature.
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
  // Every step gets a set for each of the three methods, empty or not. The lines go into index 1,
  // which is step 2 in the file names, so `steps` has to be at least 2. The sets are given the
  // dataset's address, and the callers keep the dataset alive as long as the store.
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
  // The first match counts, so `attribute` has to be specific enough to hit the wanted element
  // first. The checks are EXPECT because ASSERT returns without a value and cannot be used in a
  // function that returns a string.
  const std::size_t element = file.find(attribute);
  EXPECT_NE(element, std::string::npos) << attribute;
  std::smatch offset;
  // The text from the attribute to the end of its element, so that the offset of a later array
  // cannot match. It needs a name of its own because the match results point into this string.
  const std::string rest = file.substr(element, file.find("/>", element) - element);
  EXPECT_TRUE(std::regex_search(rest, offset, std::regex("offset=\"([0-9]+)\""))) << rest;
  const std::string marker = "<AppendedData encoding=\"raw\">\n   _";
  // Offsets count from the byte after the underscore, which is where the marker ends.
  const std::size_t base = file.find(marker) + marker.size() + std::stoull(offset[1]);
  std::uint64_t size = 0;
  // Each array starts with its length in bytes as a 64-bit integer, 48 for 12 floats. It is copied
  // out because nothing aligns it within the string.
  std::memcpy(&size, file.data() + base, sizeof size);
  EXPECT_LE(base + sizeof size + size, file.size());
  return file.substr(base + sizeof size, size);
}

// Comparing bytes instead of floats is stricter: a zero with the wrong sign would differ, and a
// NaN equals itself if its bits are the same.
std::string bytesOf(const float* values, std::size_t count) {
  return std::string(reinterpret_cast<const char*>(values), count * sizeof(float));
}

// Exports three steps into a nested folder that is not created beforehand, then checks the
// collection, each grid file and the line files against the dataset and store in memory.
TEST(SceneExport, WritesEveryStepWithTheChannelsByteForByte) {
  TempDir dir;
  auto dataset = smallDataset(3);
  StreamlineStore store = smallStore(*dataset, 3);
  std::string error;
  SceneCounts counts;
  ASSERT_TRUE(writeScene(*dataset, store, dir.file("out/scene"), "small", error, &counts)) << error;
  EXPECT_EQ(counts.steps, 3);
  // The Euler line and the evenly spaced line, both in step 2.
  EXPECT_EQ(counts.lines, 2);

  const std::string pvd = readWholeFile(dir.file("out/scene/small.pvd"));
  // Steps count from 1 here as in the file names. Part 0 is the grid and part 1 the lines of a
  // step, and the paths are relative to the .pvd.
  for (const char* entry : {"timestep=\"1\" part=\"0\" file=\"small/grid_00001.vts\"",
                            "timestep=\"2\" part=\"1\" file=\"small/lines_00002.vtp\"",
                            "timestep=\"3\" part=\"0\" file=\"small/grid_00003.vts\""})
    EXPECT_NE(pvd.find(entry), std::string::npos) << entry;

  for (int t = 0; t < 3; ++t) {
    SCOPED_TRACE(t);
    char name[64];
    std::snprintf(name, sizeof name, "out/scene/small/grid_%05d.vts", t + 1);
    const std::string vts = readWholeFile(dir.file(name));
    // Extents are the first and last vertex index of each axis: 4 x 3 vertices in one layer give 0
    // 3, 0 2 and 0 0.
    EXPECT_NE(vts.find("WholeExtent=\"0 3 0 2 0 0\""), std::string::npos);
    EXPECT_EQ(appendedArray(vts, "Name=\"pressure\""), bytesOf(dataset->series[3][t]->values.get(), 12));
    EXPECT_EQ(appendedArray(vts, "Name=\"temperature\""), bytesOf(dataset->series[4][t]->values.get(), 12));
    EXPECT_EQ(appendedArray(vts, "Name=\"speed\""), bytesOf(dataset->series[5][t]->values.get(), 12));
    // The points are found by their enclosing element, so the line break and indentation have to
    // match what the writer puts out. 12 vertices with three coordinates make 36 floats.
    EXPECT_EQ(appendedArray(vts, "<Points>\n        <DataArray"), bytesOf(dataset->grid.vertices.get(), 36));
    const std::string velocity = appendedArray(vts, "Name=\"velocity\"");
    // An ASSERT, since the loop below reads 36 floats from this string and must not run on a
    // shorter one.
    ASSERT_EQ(velocity.size(), 12 * 3 * sizeof(float));
    for (int k = 0; k < 12; ++k) {
      for (int c = 0; c < 3; ++c) {
        float value;
        // The dataset keeps each velocity component in a series of its own, while the file
        // interleaves them. Component 1 of vertex 5 is float 3 * 5 + 1 = 16, at byte 64.
        std::memcpy(&value, velocity.data() + (3 * k + c) * sizeof(float), sizeof value);
        EXPECT_EQ(value, dataset->series[c][t]->values[k]);
      }
    }
  }

  const std::string vtp = readWholeFile(dir.file("out/scene/small/lines_00002.vtp"));
  EXPECT_NE(vtp.find("NumberOfPoints=\"5\" NumberOfVerts=\"0\" NumberOfLines=\"2\""), std::string::npos);
  // One value per line in the order of the cells: 10 for the Euler line, 30 for the evenly spaced
  // one.
  const std::int32_t methods[] = {10, 30};
  EXPECT_EQ(appendedArray(vtp, "Name=\"method\""), std::string(reinterpret_cast<const char*>(methods), 8));
  // An offset is the end of a line in the connectivity: 2 after the two-point line, 2 + 3 = 5
  // after the three-point one.
  const std::int64_t offsets[] = {2, 5};
  EXPECT_EQ(appendedArray(vtp, "Name=\"offsets\""), std::string(reinterpret_cast<const char*>(offsets), 16));
  // A step without lines still gets its file.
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
  EXPECT_NE(error.find("it is a file, not a folder"), std::string::npos) << error;
  // The message has to fit on one line.
  EXPECT_EQ(error.find('\n'), std::string::npos);

  // A directory where the lines of step 2 would go: the steps before it are removed again, and
  // the directories that were there before stay.
  fs::create_directories(dir.file("scene/small/lines_00002.vtp"));
  // Cleared so that the message of the previous failure cannot satisfy the checks on this one.
  error.clear();
  EXPECT_FALSE(writeScene(*dataset, store, dir.file("scene"), "small", error));
  EXPECT_NE(error.find("lines_00002.vtp"), std::string::npos) << error;
  std::vector<std::string> left;
  for (const auto& entry : fs::recursive_directory_iterator(dir.file("scene")))
    left.push_back(fs::relative(entry.path(), dir.path()).string());
  // Needs no sorting: the iterator gives a folder before its contents, and only one entry is left
  // at each level.
  EXPECT_EQ(left, (std::vector<std::string>{"scene/small", "scene/small/lines_00002.vtp"}));

  // The step directory, made by the export, goes again with the steps when the .pvd fails.
  fs::create_directories(dir.file("fresh-blocker/small.pvd/inner"));
  error.clear();
  EXPECT_FALSE(writeScene(*dataset, store, dir.file("fresh-blocker"), "small", error));
  EXPECT_NE(error.find("small.pvd"), std::string::npos) << error;
  EXPECT_FALSE(fs::exists(dir.file("fresh-blocker/small")));
  // The blocking folder and its contents were not made by the export, so its cleanup has to leave
  // them.
  EXPECT_TRUE(fs::exists(dir.file("fresh-blocker/small.pvd/inner")));
}

// Lists the names in `dir` that start with a dot: what an export may have left aside.
std::vector<std::string> hiddenEntries(const std::string& dir) {
  std::vector<std::string> names;
  // Looks at one level only. The iterator itself skips the entries for the folder and its parent,
  // so a leading dot means a real hidden entry.
  for (const auto& entry : fs::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    if (name[0] == '.')
      names.push_back(name);
  }
  return names;
}

// The second export has four steps where the first had three, so anything of it that reached the
// folder would show. Each case puts one obstacle in the way and compares the whole tree before and
// after.
TEST(SceneExport, AnEarlierSceneStaysWholeWhenTheNextExportFails) {
  TempDir dir;
  auto dataset = smallDataset(3);
  StreamlineStore store = smallStore(*dataset, 3);
  std::string error;
  ASSERT_TRUE(writeScene(*dataset, store, dir.file("out"), "small", error)) << error;
  auto other = smallDataset(4);
  StreamlineStore otherStore = smallStore(*other, 4);
  // `prepare` sets up the obstacle and `undo` takes it away for the next case. `reason` is a part
  // of the expected message, in which OUT stands for the output folder, known only at run time.
  struct Case {
    const char* name;
    std::function<void()> prepare;
    std::function<void()> undo;
    const char* reason;
  };
  // Declared outside the cases because one lambda creates the limit and another ends it.
  std::unique_ptr<FileSizeLimit> limit;
  const Case cases[] = {
      // Each step file is more than 1000 bytes: the first write that grows past it fails.
      {"a full disk", [&] { limit = std::make_unique<FileSizeLimit>(1000); }, [&] { limit.reset(); },
       "cannot write 'OUT/small/grid_00001.vts': File too large"},
      {"a file no scene writes in the scene's folder",
       [&] { std::ofstream(dir.file("out/small/notes.txt")) << "mine"; },
       [&] { fs::remove(dir.file("out/small/notes.txt")); }, "it holds 'notes.txt', which no scene writes"},
      {"a folder where the collection goes",
       [&] {
         // The collection is kept outside "out", so the tree compared below does not contain it.
         fs::rename(dir.file("out/small.pvd"), dir.file("keep.pvd"));
         fs::create_directory(dir.file("out/small.pvd"));
       },
       [&] {
         // The folder has to go first, as a file cannot be renamed onto a folder. The checks after
         // the loop read the restored collection.
         fs::remove(dir.file("out/small.pvd"));
         fs::rename(dir.file("keep.pvd"), dir.file("out/small.pvd"));
       },
       "something other than a file is in the way"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.prepare();
    // Taken after `prepare`, and the second one before `undo`, so the obstacle is in both and only
    // the export can make them differ.
    const auto before = treeContents(dir.file("out"));
    error.clear();
    const bool written = writeScene(*other, otherStore, dir.file("out"), "small", error);
    const auto after = treeContents(dir.file("out"));
    c.undo();
    EXPECT_FALSE(written);
    std::string reason = c.reason;
    const std::string::size_type at = reason.find("OUT");
    if (at != std::string::npos)
      reason.replace(at, 3, dir.file("out"));
    EXPECT_NE(error.find(reason), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos);
    EXPECT_EQ(after, before);
  }
  // And the scene read back is the first one: three steps.
  EXPECT_NE(readWholeFile(dir.file("out/small.pvd")).find("small/grid_00003.vts"), std::string::npos);
  // Only the second dataset has a fourth step.
  EXPECT_EQ(readWholeFile(dir.file("out/small.pvd")).find("small/grid_00004.vts"), std::string::npos);
}

TEST(SceneExport, ASmallerSceneReplacesALargerOneWhole) {
  TempDir dir;
  auto large = smallDataset(3);
  StreamlineStore largeStore = smallStore(*large, 3);
  auto small = smallDataset(2);
  StreamlineStore smallStoreOf2 = smallStore(*small, 2);
  std::string error;
  ASSERT_TRUE(writeScene(*large, largeStore, dir.file("out"), "scene", error)) << error;
  ASSERT_TRUE(writeScene(*small, smallStoreOf2, dir.file("out"), "scene", error)) << error;
  std::vector<std::string> files;
  for (const auto& entry : fs::directory_iterator(dir.file("out/scene")))
    files.push_back(entry.path().filename().string());
  // The order in which a directory is listed is unspecified.
  std::sort(files.begin(), files.end());
  // No file of the larger scene stays beside the new one, and nothing hidden beside the scene.
  EXPECT_EQ(files,
            (std::vector<std::string>{"grid_00001.vts", "grid_00002.vts", "lines_00001.vtp", "lines_00002.vtp"}));
  EXPECT_TRUE(hiddenEntries(dir.file("out")).empty());
  EXPECT_EQ(readWholeFile(dir.file("out/scene.pvd")).find("grid_00003"), std::string::npos);
}

// At namespace scope because the progress callback is given just two numbers and has no other way
// to reach the flag.
std::atomic<bool> stopAfterFirstStep{false};
void raiseStopAtStep(int done, int) {
  if (done == 1)
    stopAfterFirstStep.store(true);
}

TEST(SceneExport, AStoppedExportLeavesTheEarlierSceneAndNothingElse) {
  TempDir dir;
  auto dataset = smallDataset(3);
  StreamlineStore store = smallStore(*dataset, 3);
  std::string error;
  ASSERT_TRUE(writeScene(*dataset, store, dir.file("out"), "small", error)) << error;
  const auto before = treeContents(dir.file("out"));
  // Reset so that the test can run more than once in a process. The callback raises it during the
  // first export below, and it stays raised for the second, which needs no callback to be stopped.
  stopAfterFirstStep.store(false);
  EXPECT_FALSE(
      writeScene(*dataset, store, dir.file("out"), "small", error, nullptr, raiseStopAtStep, &stopAfterFirstStep));
  EXPECT_EQ(error, "stopped");
  EXPECT_EQ(treeContents(dir.file("out")), before);
  // A new folder the stopped export made goes again.
  EXPECT_FALSE(
      writeScene(*dataset, store, dir.file("fresh/out"), "small", error, nullptr, nullptr, &stopAfterFirstStep));
  // Neither "fresh" nor "fresh/out" existed, so the parent folder has to go as well.
  EXPECT_FALSE(fs::exists(dir.file("fresh")));
}

// A dataset without steps is refused with a message, and before the output folder is left on disk.
TEST(SceneExport, RefusesADatasetWithoutSteps) {
  TempDir dir;
  Dataset empty;
  std::string error;
  EXPECT_FALSE(writeScene(empty, StreamlineStore(), dir.file("scene"), "none", error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(fs::exists(dir.file("scene")));
}

} // namespace
