// The VTK writer: a hand-made store written and read back.

#include <gtest/gtest.h>

#include <filesystem>

#include "streamlines/streamline_store.h"
#include "streamlines/vtk_export.h"
#include "tests/streamlines/vtk_reader.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/fixture.h"

namespace {

// A line of n points starting at (x, y) going right.
void addLine(StreamlineSet& set, int n, float x, float y) {
  Streamline* line = set.newLine();
  for (int k = 0; k < n; ++k)
    line->points.push_back(Point3{x + 0.04f * k, y, 0.25f});
  // A line from newLine() is not yet in set.lines; this push accepts it, and its position here is
  // the index the export writes in its "line" array.
  set.lines.push_back(line);
}

// Builds a set with one line per entry of sizes, with no dataset behind it. Each line starts one
// unit right of the one before and y differs between the sets of a store, so a line exported from
// the wrong place shows up in its coordinates.
std::unique_ptr<StreamlineSet> makeSet(std::initializer_list<int> sizes, float y) {
  auto set = std::make_unique<StreamlineSet>(nullptr);
  float x = 1.0f;
  for (int n : sizes)
    addLine(*set, n, x++, y);
  return set;
}

TEST(VtkExport, WritesEveryLineOfTwoOrMorePointsInSetOrderWithItsArrays) {
  StreamlineStore store;
  store.eulerSets.push_back(makeSet({3, 1, 0, 2}, 1.0f));     // step 1: lines 0 and 3
  store.eulerSets.push_back(makeSet({}, 2.0f));               // step 2: nothing
  store.rungeKuttaSets.push_back(makeSet({1}, 3.0f));         // nothing
  store.rungeKuttaSets.push_back(makeSet({0, 4}, 4.0f));      // step 2: line 1
  store.evenlySpacedSets.push_back(makeSet({5, 2, 1}, 5.0f)); // step 1: lines 0 and 1
  store.evenlySpacedSets.push_back(makeSet({}, 6.0f));
  // Unaccepted lines owned by a set are not written.
  store.evenlySpacedSets[0]->newLine()->points.resize(7);

  TempDir dir;
  std::string error;
  ExportCounts counts;
  ASSERT_TRUE(writeStreamlinesVtkFile(store, "title\nsecond line", dir.file("out.vtk"), error, &counts)) << error;
  EXPECT_EQ(counts.lines, 5);
  EXPECT_EQ(counts.points, 3 + 2 + 4 + 5 + 2);

  VtkPolylines vtk;
  ASSERT_TRUE(readVtkPolylines(dir.file("out.vtk"), vtk, error)) << error;
  // The title given has two lines, but the format has room for one: the text after the line break
  // must not reach the file, where it would stand in place of "ASCII".
  EXPECT_EQ(vtk.title, "title");
  ASSERT_EQ(vtk.lines.size(), 5u);
  ASSERT_EQ(vtk.points.size(), 16u);
  // The cells come grouped by method, 10 for Euler, 20 for Runge-Kutta and 30 for evenly spaced,
  // then by time step, counted from 1, then by line, counted from 0.
  EXPECT_EQ(vtk.cellArrays["method"], (std::vector<long>{10, 10, 20, 30, 30}));
  EXPECT_EQ(vtk.cellArrays["timestep"], (std::vector<long>{1, 1, 2, 1, 1}));
  EXPECT_EQ(vtk.cellArrays["line"], (std::vector<long>{0, 3, 1, 0, 1}));
  // Cells are consecutive runs of points holding the lines' coordinates.
  const StreamlineSet* sets[] = {store.eulerSets[0].get(), store.eulerSets[0].get(), store.rungeKuttaSets[1].get(),
                                 store.evenlySpacedSets[0].get(), store.evenlySpacedSets[0].get()};
  // Runs on across the cells, so each cell must start at the point after the last one of the cell
  // before: the first holds 0 to 2, the second 3 and 4.
  long next = 0;
  for (std::size_t c = 0; c < 5; ++c) {
    SCOPED_TRACE(c);
    const auto& points = sets[c]->lines[vtk.cellArrays["line"][c]]->points;
    ASSERT_EQ(vtk.lines[c].size(), points.size());
    for (std::size_t k = 0; k < points.size(); ++k) {
      EXPECT_EQ(vtk.lines[c][k], next++);
      const Point3& p = vtk.points[vtk.lines[c][k]];
      EXPECT_EQ(p.x, points[k].x); // written with enough digits to read back exactly
      EXPECT_EQ(p.y, points[k].y);
      EXPECT_EQ(p.z, points[k].z);
    }
  }
}

// The store has lines, but none long enough to write. The strict reader still has to find every
// section, with counts of zero. The call also leaves out the counts argument.
TEST(VtkExport, EmptyStoreGivesAValidEmptyFile) {
  StreamlineStore store;
  store.eulerSets.push_back(makeSet({1, 0}, 1.0f));
  TempDir dir;
  std::string error;
  ASSERT_TRUE(writeStreamlinesVtkFile(store, "empty", dir.file("empty.vtk"), error)) << error;
  VtkPolylines vtk;
  ASSERT_TRUE(readVtkPolylines(dir.file("empty.vtk"), vtk, error)) << error;
  EXPECT_TRUE(vtk.points.empty());
  EXPECT_TRUE(vtk.lines.empty());
}

TEST(VtkExport, UnwritablePathGivesOneLineAndNoFile) {
  StreamlineStore store;
  TempDir dir;
  std::filesystem::create_directory(dir.file("sub"));
  struct Case {
    const char* name;
    std::string path;
  };
  const Case cases[] = {{"missing directory", dir.file("missing/out.vtk")}, {"a directory", dir.file("sub")}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string error;
    EXPECT_FALSE(writeStreamlinesVtkFile(store, "x", c.path, error));
    EXPECT_NE(error.find(c.path), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos);
  }
  // The writer must not create the missing parent directory in order to succeed.
  EXPECT_FALSE(std::filesystem::exists(dir.file("missing")));
}

// Each case tries to replace a good file under a size limit. Afterwards the old contents must be
// unchanged and the directory must hold that one file, so a partly written file may not be left
// under another name either.
TEST(VtkExport, AnEarlierFileStaysWhenTheNextWriteFails) {
  TempDir dir;
  StreamlineStore first;
  first.eulerSets.push_back(makeSet({3}, 1.0f));
  std::string error;
  ASSERT_TRUE(writeStreamlinesVtkFile(first, "first", dir.file("lines.vtk"), error)) << error;
  const std::string before = readWholeFile(dir.file("lines.vtk"));
  // A store whose file runs to some 40 kB, far past the limits below.
  StreamlineStore large;
  large.eulerSets.push_back(makeSet({500, 500, 500}, 2.0f));
  struct Case {
    const char* name;
    rlim_t limit;
  };
  // Full at once, and full after the first few kilobytes have gone out.
  const Case cases[] = {{"nothing fits", 0}, {"the first 4 kB fit", 4096}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears the text of the case before, so that it cannot satisfy the comparison below.
    error.clear();
    bool written = false;
    {
      // The inner block ends the limit's lifetime right after the write, before the checks run;
      // the result is declared outside to outlive it.
      FileSizeLimit full(c.limit);
      written = writeStreamlinesVtkFile(large, "large", dir.file("lines.vtk"), error);
    }
    EXPECT_FALSE(written);
    EXPECT_EQ(error, "cannot write '" + dir.file("lines.vtk") + "': File too large");
    EXPECT_EQ(readWholeFile(dir.file("lines.vtk")), before);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), std::filesystem::directory_iterator()), 1);
  }
}

TEST(VtkExport, FailedWriteIsReported) {
  // A full device takes the open but refuses the data.
  std::FILE* full = std::fopen("/dev/full", "w");
  ASSERT_NE(full, nullptr) << "this test needs /dev/full";
  StreamlineStore store;
  store.eulerSets.push_back(makeSet({100, 100, 100}, 1.0f));
  bool written = writeStreamlinesVtk(store, "x", full);
  // Output to a FILE is buffered, so the refusal may come as late as the flush in fclose; a
  // failure at either point counts as a failed write.
  if (std::fclose(full) != 0)
    written = false;
  EXPECT_FALSE(written);
}

} // namespace
