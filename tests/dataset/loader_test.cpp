/*
 * Checks dataset loading from end to end on small files written into a temporary directory. The
 * fixture writes a grid file and numbered step files whose values follow from one formula, loads
 * them by a relative path, and compares the stored channels, the step count, both output streams
 * and the log with exact expectations. The later tests split the same work: they open the files,
 * read step 0, then read the others on a reader thread or on several threads, and hold the outcome
 * against a reading in order. The framework's state outlives a load, so tests that loop over cases
 * restore the defaults and attach the view again before each one.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "compute/step_reading.h"
#include "dataset/dataset.h"
#include "dataset/loader.h"
#include "dataset/step_reader.h"
#include "state/framework.h"
#include "tests/support/fixture.h"

namespace {

using testing::internal::CaptureStderr;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStderr;
using testing::internal::GetCapturedStdout;

// Keeps the log off the error stream, and notes how many steps were stored whenever "Lkj" came.
class RecordingView : public LogView {
public:
  // New log lines go in front of the old ones, so a text that starts with "Lkj" means that this
  // line has just arrived. The step count is taken at that moment, since after the load it would
  // be the final one.
  void showLog(const std::string& text) override {
    if (text.rfind("Lkj\r\n", 0) == 0)
      storedAtLkj.push_back(framework.dataset->storedSteps());
  }
  std::vector<int> storedAtLkj;
};

// The value every test dataset holds in record slot `c` of vertex (i, j) at step t.
float recordValue(int t, int i, int j, int c) {
  // For grids 3 wide and 2 high the scalars tell step, vertex and channel apart for up to ten
  // steps: step 2, vertex (1, 1), slot 4 gives 200 + 1 + 10 + 1000 = 1211. A value stored in the
  // wrong place therefore shows. All of them are whole numbers or halves that a float holds
  // exactly.
  switch (c) {
  case 0:
    return 1.0f + t + 0.5f * i;
  case 1:
    return static_cast<float>(j - t);
  case 2:
    return 0.0f;
  default:
    return 100.0f * t + i + 10.0f * j + 1000.0f * (c - 3);
  }
}

// Fixture for loads of real files below a temporary directory. A test writes a dataset with
// writeSteps(), may damage it on disk, loads it with load() and checks the result with
// expectStored(), which recomputes each value from recordValue() instead of reading the files
// back.
class LoaderTest : public FrameworkTest {
protected:
  void SetUp() override {
    FrameworkTest::SetUp();
    framework.controlPanel = &view;
    // The datasets go below this directory because the tests name them as "dat/<name>/", relative
    // to the temporary root.
    ASSERT_EQ(::mkdir(root.file("dat").c_str(), 0755), 0);
  }

  // dat/<name>/ with a 3 x 2 grid, `steps` files numbered from 0, `channels` scalars each.
  std::string writeSteps(const std::string& name, int steps, int channels = 2, int headerSteps = -1,
                         const std::string& base = "data") {
    DatasetLayout layout;
    layout.dir = root.file("dat/" + name);
    layout.base = base;
    layout.sizeI = 3;
    layout.sizeJ = 2;
    layout.channelCount = channels;
    layout.steps = steps;
    // With -1 the header announces as many steps as files are written: one file is traced as
    // "Timesteps: 1". Other values make header and files disagree.
    layout.headerSteps = headerSteps;
    // Vertices lie 2 apart in x and 1 apart in y, so the 3 x 2 grid spans 0 to 4 by 0 to 1. The
    // boundaries in the trace and the spacing line both rest on this 4 x 1 domain.
    layout.position = [](int i, int j, float& x, float& y) {
      x = 2.0f * i;
      y = 1.0f * j;
    };
    // A record is three velocity components followed by the scalars, so two channels make five
    // floats per vertex.
    layout.record = [channels](int t, int i, int j, float* r) {
      for (int c = 0; c < channels + 3; ++c)
        r[c] = recordValue(t, i, j, c);
    };
    EXPECT_TRUE(writeDataset(layout));
    // The path comes back without an extension: callers add ".gri" for the grid file or pass it to
    // timeStepFileName() for a step file.
    return layout.dir + "/" + base;
  }

  // What one load wrote to standard output and to the error stream. The log is not in here; it
  // stays in framework.logText.
  struct Load {
    std::string out;
    std::string err;
  };
  // Runs a load that returns true. That includes loads that store nothing, such as one from a
  // missing directory: their failure shows in the error text and the step count. A load refused
  // for its memory need returns false and has to call loadDataset() itself.
  Load load(const char* path) {
    // Loading from inside the temporary root keeps the names in traces and errors at "dat/...", so
    // they can be compared exactly although the root differs from run to run.
    ScopedWorkingDirectory inside(root.path());
    CaptureStdout();
    CaptureStderr();
    EXPECT_TRUE(framework.loadDataset(path));
    Load result;
    result.out = GetCapturedStdout();
    result.err = GetCapturedStderr();
    return result;
  }

  // Looks the dataset up at each call, so it follows framework.dataset when a load or a test puts
  // another object there.
  Dataset& data() { return *framework.dataset; }

  // The stored steps hold the files' values; every slot is free; current is the last step.
  void expectStored(int steps, int channels = 2) {
    Dataset& d = data();
    ASSERT_EQ(d.storedSteps(), steps);
    // With nothing stored there is no last step, and the checks below would index the series at
    // -1.
    if (steps == 0)
      return;
    // The four extra channels are the three velocity components and the length computed from the
    // first two: two scalars in the file give six channels.
    ASSERT_EQ(d.channelCount, channels + 4);
    for (int slot = 0; slot < kChannelSlots; ++slot)
      EXPECT_TRUE(d.slotFree[slot]) << slot;
    // This compares pointers: the current channel has to be the stored object of the last step,
    // not an equal copy. After a background load, which shows the first step, select the last one
    // before calling this.
    for (int c = 0; c < d.channelCount; ++c)
      EXPECT_EQ(d.current[c], d.series[c][steps - 1]) << c;
    for (int t = 0; t < steps; ++t) {
      for (int c = 0; c < d.channelCount; ++c) {
        const Channel* channel = d.series[c][t];
        ASSERT_NE(channel, nullptr) << "channel " << c << " step " << t;
        for (int j = 0; j < 2; ++j) {
          for (int i = 0; i < 3; ++i) {
            // The channel after the scalars is not in the file. At step 1, vertex (2, 0), the
            // components are 3 and -1, so it holds the square root of 10. The third component is 0
            // throughout and adds nothing.
            const float expected = c < channels + 3 ? recordValue(t, i, j, c)
                                                    : std::hypot(recordValue(t, i, j, 0), recordValue(t, i, j, 1));
            // Vertices are stored row by row with i running fastest: (2, 1) is at 3 * 1 + 2 = 5.
            EXPECT_FLOAT_EQ(channel->values[3 * j + i], expected) << "channel " << c << " step " << t;
          }
        }
      }
    }
    // The series may be longer than the steps stored, but the places behind them must be null, so
    // that no step from an earlier load or a failed read is left there.
    ASSERT_GE(d.seriesLength(), steps);
    for (int t = steps; t < d.seriesLength(); ++t)
      EXPECT_EQ(d.series[0][t], nullptr) << t;
  }

  // The log has its newest line first, so this reads backwards in time: the channels are created,
  // then "Loaded" appears, then the velocity vector is made.
  std::string closingLog() const { return "Creating velocity vector...\r\nLoaded\r\nCreating channels...\r\n"; }
  // The spacing a load derives for the 4 x 1 domain of these datasets once a time step is read.
  static std::string spacingLog(bool stepRead = true) {
    return stepRead ? "Evenly spaced streamlines for this 4 x 1 domain: dsep 0.12, dtest 0.1.\r\n" : "";
  }

  TempDir root;
  // The framework keeps a pointer to this view, so it is a member and not a local of SetUp().
  RecordingView view;
};

TEST_F(LoaderTest, TenStepsAreStoredAndTheLogShowsNewestFirst) {
  writeSteps("vortex", 10, 2, -1, "vortex");
  // These points stand for settings made on an earlier dataset; the load has to drop all three
  // kinds.
  framework.colorPoints.push_back(ControlPoint{1, 2, 3, 4, 50});
  framework.alphaPoints.push_back(ControlPoint{1, 2, 3, 4, 50});
  framework.seedPoints.push_back(Point3{1, 0, 1});
  Load result = load("dat/vortex/");
  EXPECT_EQ(result.err, "");
  expectStored(10);
  EXPECT_EQ(data().stepCount, 10);
  EXPECT_EQ(data().channelCount, 6);
  EXPECT_EQ(framework.logText, closingLog() + spacingLog() + "Loading Timefiles...\r\n" + kInitialLogText);
  EXPECT_TRUE(framework.colorPoints.empty());
  EXPECT_TRUE(framework.alphaPoints.empty());
  EXPECT_TRUE(framework.seedPoints.empty());
  EXPECT_TRUE(view.storedAtLkj.empty());
}

TEST_F(LoaderTest, TraceOfATimeStepIsExact) {
  writeSteps("one", 1);
  Load result = load("dat/one/");
  std::string expected = "- Loading grid file 'dat/one/data.gri' ... \n"
                         "Dimensions: 3 x 2 x 1\n"
                         "X Boundaries: 0 ... 4\n"
                         "Y Boundaries: 0 ... 1\n"
                         "Channels: 2\n"
                         "Timesteps: 1\n";
  // Maximum first, then minimum, per channel of step 0. The first component runs from 1 to 1 + 0.5
  // * 2 = 2, and the first scalar from 0 to 2 + 10 = 12; the next scalar lies 1000 higher.
  const char* ranges[5][2] = {{"2", "1"}, {"1", "0"}, {"0", "0"}, {"12", "0"}, {"1012", "1000"}};
  for (int c = 0; c < 5; ++c) {
    expected += "Creating channel at " + std::to_string(c) + " ... ok\n";
    expected += std::string("Maximum value in channel: ") + ranges[c][0] + "\n";
    expected += std::string("Minimum value in channel: ") + ranges[c][1] + "\n";
  }
  // The computed sixth channel gets no range lines. The six "ok" lines that follow match the
  // number of channels.
  expected += "Creating channel at 5 ... ok\n";
  for (int c = 0; c < 6; ++c)
    expected += "ok\n";
  EXPECT_EQ(result.out, expected);
  EXPECT_EQ(result.err, "");
}

// Where the numbered files end, the scan ends; stepCount never exceeds what was stored.
TEST_F(LoaderTest, ScanEndsAtTheFirstMissingIndex) {
  struct Case {
    const char* name;
    int written;              // files 0 .. written - 1 are written first
    std::vector<int> removed; // then these are deleted
    int headerSteps;
    int stored;
    int stepCount;
  };
  // The step count is the smaller of what the header announces and what was stored: 5 stored and
  // 20 announced give 5, while 5 stored and 3 announced give 3, with all five still in memory.
  // When index 5 is gone, files 6 to 9 are left unread, and without index 0 nothing is stored.
  const Case cases[] = {
      {"gap after 4", 10, {5}, 10, 5, 5},
      {"first index 00001", 4, {0}, 4, 0, 0},
      {"header announces more", 5, {}, 20, 5, 5},
      {"header announces fewer", 5, {}, 3, 5, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The log is compared as a whole, so each case has to start from the initial text.
    framework.restoreDefaults();
    framework.controlPanel = &view;
    // The case's index makes the directory name unique. It comes from the address of c, so c must
    // stay a reference into the array; a copy would give a meaningless difference.
    const std::string name = std::string("scan") + std::to_string(&c - cases);
    const std::string base = writeSteps(name, c.written, 2, c.headerSteps);
    for (int index : c.removed)
      ASSERT_EQ(std::remove(timeStepFileName(base, index).c_str()), 0);
    Load result = load(("dat/" + name + "/").c_str());
    EXPECT_EQ(result.err, "");
    expectStored(c.stored);
    EXPECT_EQ(data().stepCount, c.stepCount);
    EXPECT_EQ(data().channelCount, c.stored > 0 ? 6 : 0);
    EXPECT_EQ(framework.logText,
              closingLog() + spacingLog(c.stored > 0) + "Loading Timefiles...\r\n" + kInitialLogText);
  }
}

TEST_F(LoaderTest, LkjIsLoggedOnceBeforeIndex47IsLookedFor) {
  struct Case {
    int steps;
    bool lkj;
  };
  // With 46 files the scan stops at the missing index 46 and does not get to 47. With 47 files, 0
  // to 46, index 47 is looked for and not found, and the line is still logged.
  for (const Case c : {Case{46, false}, Case{47, true}, Case{48, true}}) {
    SCOPED_TRACE(c.steps);
    framework.restoreDefaults();
    view.storedAtLkj.clear();
    framework.controlPanel = &view;
    const std::string name = "steps" + std::to_string(c.steps);
    writeSteps(name, c.steps);
    load(("dat/" + name + "/").c_str());
    expectStored(c.steps);
    // "Lkj" comes after "Loading Timefiles..." in time and so stands before it in the log.
    const std::string opening = c.lkj ? "Lkj\r\nLoading Timefiles...\r\n" : "Loading Timefiles...\r\n";
    EXPECT_EQ(framework.logText, closingLog() + spacingLog() + opening + kInitialLogText);
    // A single entry of 47 shows two things: the line came once, and steps 0 to 46 were already
    // stored when it did.
    EXPECT_EQ(view.storedAtLkj, c.lkj ? std::vector<int>{47} : std::vector<int>{});
  }
}

// A time step that cannot be read ends the scan with its reason on the error stream; the
// steps before it stay, and nothing of it does.
TEST_F(LoaderTest, FailingTimeStepEndsTheScan) {
  struct Case {
    const char* name;
    int channels;
    std::string header; // replaces the grid header block when not empty
    int shortStep;      // this step's file loses its last float; -1 none
    int stored;
    std::string err; // exact error stream; "{grid}" and "{step}" stand for the file names
  };
  // The rows cover the separate checks on the way to a stored step. 13 scalars would need 13 + 4 =
  // 17 channels, one more than the slots. 100000 x 100000 vertices are refused for their number
  // alone, while 30000 x 30000 pass that check and fail when the file runs out of data.
  const Case cases[] = {
      {"time-step file one float short", 2, "", 3, 3, "+ Error reading dat file:{step}\n\n"},
      {"first time-step file short", 2, "", 0, 0, "+ Error reading dat file:{step}\n\n"},
      {"13 scalar channels", 13, "", -1, 0,
       "+ Error reading grid file:{grid}: 13 scalar channels per vertex; 0 to 12 are supported.\n"},
      {"negative channel count", 2, "SN4DB 3 2 1 -1 5 0.0", -1, 0,
       "+ Error reading grid file:{grid}: -1 scalar channels per vertex; 0 to 12 are supported.\n"},
      {"header without its last number", 2, "SN4DB 3 2 1 2 5", -1, 0,
       "+ Error reading grid file:{grid}: the header lacks the channel count, the time-step count or its last "
       "number.\n"},
      {"header without magic word", 2, "GRID 3 2 1 2 5 0.0", -1, 0,
       "+ Error reading grid file:{grid}: the header does not start with \"SN4DB\".\n"},
      {"sizes of 0", 2, "SN4DB 0 2 1 2 5 0.0", -1, 0,
       "+ Error reading grid file:{grid}: both sizes must be at least 1.\n"},
      {"third size 2", 2, "SN4DB 3 2 2 2 5 0.0", -1, 0, "Invalid Z dimension value.\n"},
      {"100000 x 100000 vertices in a tiny file", 2, "SN4DB 100000 100000 1 2 5 0.0", -1, 0,
       "+ Error reading grid file:{grid}: more vertices than a grid can hold.\n"},
      {"more vertices than the file holds", 2, "SN4DB 30000 30000 1 2 5 0.0", -1, 0, "+ Error reading grid file.\n\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    framework.restoreDefaults();
    framework.controlPanel = &view;
    const std::string name = std::string("fail") + std::to_string(&c - cases);
    const std::string base = writeSteps(name, 5, c.channels);
    if (!c.header.empty()) {
      // The zeroed block is written whole over the old header, so no character of that remains
      // behind a shorter text. A case's header must not be longer than kGridHeaderSize.
      char block[kGridHeaderSize] = {};
      std::memcpy(block, c.header.data(), c.header.size());
      // Mode "r+b" changes the file in place; "wb" would empty it and lose the vertex positions
      // after the header.
      std::FILE* file = std::fopen((base + ".gri").c_str(), "r+b");
      ASSERT_NE(file, nullptr);
      std::fwrite(block, 1, sizeof block, file);
      std::fclose(file);
    }
    if (c.shortStep >= 0) {
      const std::string step = timeStepFileName(base, c.shortStep);
      // Four bytes less leave the last vertex's record incomplete, while all records before it are
      // whole.
      std::filesystem::resize_file(step, std::filesystem::file_size(step) - sizeof(float));
    }
    Load result = load(("dat/" + name + "/").c_str());
    std::string err = c.err;
    const std::string relative = "dat/" + name + "/data";
    // The file names depend on the case's directory, so they are filled in here. Cases without a
    // short step use index 0 just to form a valid name; their messages contain no "{step}".
    for (auto [key, value] : {std::pair<std::string, std::string>{"{grid}", relative + ".gri"},
                              {"{step}", timeStepFileName(relative, c.shortStep < 0 ? 0 : c.shortStep)}}) {
      const std::size_t at = err.find(key);
      if (at != std::string::npos)
        err.replace(at, key.size(), value);
    }
    EXPECT_EQ(result.err, err);
    expectStored(c.stored, c.channels);
    // The header announces 5 steps in the first case, but the count has to drop to the 3 that were
    // stored.
    EXPECT_EQ(data().stepCount, c.stored > 0 ? c.stored : 0);
    // expectStored() returns before its own slot check when nothing is stored, and those are the
    // cases where a failed step could keep slots occupied.
    for (int slot = 0; slot < kChannelSlots; ++slot)
      EXPECT_TRUE(data().slotFree[slot]) << slot;
    // The closing lines are logged after a failed load too; the spacing line needs at least one
    // step that was read.
    EXPECT_EQ(framework.logText,
              closingLog() + spacingLog(c.stored > 0) + "Loading Timefiles...\r\n" + kInitialLogText);
  }
}

// The upper limit for scalars: 3 components + 12 scalars + 1 computed length = 16 channels.
TEST_F(LoaderTest, TwelveScalarChannelsFillAllSixteenSlots) {
  writeSteps("wide", 2, 12);
  Load result = load("dat/wide/");
  EXPECT_EQ(result.err, "");
  expectStored(2, 12);
  EXPECT_EQ(data().channelCount, 16);
}

TEST_F(LoaderTest, BytesAfterTheRecordsAreIgnored) {
  const std::string base = writeSteps("long", 3);
  // Appending leaves the records untouched. The longer file is the middle one, so the step after
  // it shows that the scan goes on.
  std::FILE* file = std::fopen(timeStepFileName(base, 1).c_str(), "ab");
  std::fputs("trailing bytes", file);
  std::fclose(file);
  Load result = load("dat/long/");
  EXPECT_EQ(result.err, "");
  expectStored(3);
}

TEST_F(LoaderTest, TheDirectoryNameMayHoldDots) {
  struct Case {
    const char* name;
    const char* directory;
    const char* path;
  };
  // A base name ends at the first dot of the grid file's name, so dots elsewhere in the path must
  // not be taken for that one. The last row also leaves out the closing slash.
  const Case cases[] = {
      {"plain", "plain", "dat/plain/"},         {"dot in the directory name", "run.2", "dat/run.2/"},
      {"two dots", "a.b.c", "dat/a.b.c/"},      {"leading ./", "dotted", "./dat/dotted/"},
      {"no closing slash", "bare", "dat/bare"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    framework.restoreDefaults();
    framework.controlPanel = &view;
    writeSteps(c.directory, 4);
    Load result = load(c.path);
    EXPECT_EQ(result.err, "");
    expectStored(4);
  }
}

TEST_F(LoaderTest, GridNameWithTwoDotsGivesTheBaseNameBeforeTheFirst) {
  const std::string base = writeSteps("twodots", 2, 2, -1, "a");
  // The directory now holds "a.b.gri". Its base name is "a", so the load looks for "a.gri", which
  // no longer exists, and the error names that file.
  std::filesystem::rename(base + ".gri", base + ".b.gri");
  Load result = load("dat/twodots/");
  EXPECT_EQ(result.err, "+ Error loading grid file:dat/twodots/a.gri\n\n");
  EXPECT_NE(result.out.find("- Loading grid file 'dat/twodots/a.gri' ... \n"), std::string::npos);
  expectStored(0);
}

TEST_F(LoaderTest, NoGridFileStoresNothingAndSaysWhy) {
  const std::string base = writeSteps("nogrid", 2);
  ASSERT_EQ(std::remove((base + ".gri").c_str()), 0);
  Load result = load("dat/nogrid/");
  // The search for a grid file fails before any file is opened, so there is an error but no trace.
  EXPECT_EQ(result.err, "+ Error: no grid file (*.gri) in the dataset directory dat/nogrid/\n");
  EXPECT_EQ(result.out, "");
  expectStored(0);
  EXPECT_EQ(data().stepCount, 0);
  EXPECT_EQ(framework.logText, closingLog() + "Loading Timefiles...\r\n" + kInitialLogText);

  result = load("dat/missing/");
  // Just the beginning is compared, because the reason after the colon is not fixed by this test.
  EXPECT_EQ(result.err.rfind("+ Error: cannot read the dataset directory dat/missing/: ", 0), 0u) << result.err;
  expectStored(0);
}

// Each step takes 6 channels of 6 floats, 144 bytes of values, so all 260 need less than 40 kB.
// The series has to end up exactly as long as the steps stored.
TEST_F(LoaderTest, EveryStepIsStoredWhenTheBudgetHoldsThem) {
  writeSteps("many", 260);
  Load result = load("dat/many/");
  EXPECT_EQ(result.err, "");
  expectStored(260);
  EXPECT_EQ(data().stepCount, 260);
  EXPECT_EQ(data().seriesLength(), 260);
  EXPECT_EQ(framework.logText, closingLog() + spacingLog() + "Lkj\r\nLoading Timefiles...\r\n" + kInitialLogText);
}

// A 200 x 100 grid with two scalars: six channels of 20 000 floats, 0.46 MB a step in memory.
TEST_F(LoaderTest, TheMemoryBudgetBoundsTheStepsReadAndRefusesAStepLargerThanItself) {
  // "half" needs 20 000 * 6 * 4 = 480 000 bytes a step: two steps fit in 1 MB, a third does not.
  // "big" has three times the vertices and exceeds the budget with its first step.
  for (const auto& [name, sizeJ] : {std::pair<const char*, int>{"half", 100}, {"big", 300}}) {
    DatasetLayout layout;
    layout.dir = root.file(std::string("dat/") + name);
    layout.sizeI = 200;
    layout.sizeJ = sizeJ;
    layout.steps = 5;
    layout.position = [](int i, int j, float& x, float& y) {
      x = 1.0f * i;
      y = 1.0f * j;
    };
    layout.record = [](int t, int i, int j, float* r) {
      for (int c = 0; c < 5; ++c)
        r[c] = recordValue(t, i, j, c);
    };
    ASSERT_TRUE(writeDataset(layout));
  }
  // The times of all five steps: the two loaded take theirs.
  std::ofstream(root.file("dat/half/times.txt")) << "0.5 1.5 2 3 4\n";
  framework.memoryBudget = 1;
  Load result = load("dat/half/");
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(data().storedSteps(), 2);
  EXPECT_EQ(data().stepCount, 2);
  // The times file lists five times for two stored steps. The first two are taken, and the
  // difference in number must not be reported in the log.
  EXPECT_EQ(data().stepTimes, (std::vector<double>{0.5, 1.5}));
  EXPECT_EQ(framework.logText.find("times.txt"), std::string::npos) << framework.logText;
  EXPECT_NE(framework.logText.find("Only the first 2 of 5 time steps fit in the memory budget of 1 MB (0.5 MB each); "
                                   "set memoryBudget for more.\r\n"),
            std::string::npos)
      << framework.logText;
  // Loading fewer steps than there are counts as a success with a note in the log, not as a
  // refusal.
  EXPECT_TRUE(framework.loadRefusal.empty());

  // 1.4 MB a step: nothing is read, and the one line says why.
  ScopedWorkingDirectory inside(root.path());
  // load() expects success, so the refused load is captured by hand. Its reason goes to
  // loadRefusal, and the error stream stays empty.
  CaptureStdout();
  CaptureStderr();
  EXPECT_FALSE(framework.loadDataset("dat/big/"));
  GetCapturedStdout();
  EXPECT_EQ(GetCapturedStderr(), "");
  EXPECT_EQ(framework.loadRefusal,
            "a time step of dat/big/ takes 1.4 MB, more than the memory budget of 1 MB (set memoryBudget)");
  // The two steps of the dataset loaded before must be gone after the refusal as well.
  EXPECT_EQ(data().storedSteps(), 0);
}

// The second dataset is shorter, so a third step left over from the first would show. The last
// load finds no directory and must still leave the dataset empty.
TEST_F(LoaderTest, ALoadReplacesThePreviousDataset) {
  writeSteps("first", 3);
  writeSteps("second", 2);
  load("dat/first/");
  expectStored(3);
  load("dat/second/");
  expectStored(2);
  load("dat/missing/");
  expectStored(0);
}

TEST_F(LoaderTest, AHeaderThatAnnouncesNoTimeStepShowsTheStepFilesFound) {
  for (int announced : {0, -3}) {
    SCOPED_TRACE(announced);
    framework.restoreDefaults();
    framework.controlPanel = &view;
    // Adding 3 turns 0 and -3 into 3 and 0, which keeps a minus sign out of the directory name.
    const std::string name = "count" + std::to_string(announced + 3);
    const std::string base = writeSteps(name, 4);
    char block[kGridHeaderSize] = {};
    std::snprintf(block, sizeof block, "SN4DB 3 2 1 2 %d 0.0", announced);
    std::FILE* file = std::fopen((base + ".gri").c_str(), "r+b");
    ASSERT_NE(file, nullptr);
    std::fwrite(block, 1, sizeof block, file);
    std::fclose(file);
    Load result = load(("dat/" + name + "/").c_str());
    EXPECT_EQ(result.err, "");
    expectStored(4);
    // A header count of 0 or less is not used as a limit, unlike a positive one: all four steps
    // found are counted, and a log line says so.
    EXPECT_EQ(data().stepCount, 4);
    EXPECT_EQ(framework.logText, closingLog() + "The grid header announces " + std::to_string(announced) +
                                     " time steps; the 4 found are shown.\r\n" + spacingLog() +
                                     "Loading Timefiles...\r\n" + kInitialLogText);
  }
}

TEST_F(LoaderTest, OnlyRegularFilesAreOpened) {
  // Opening a named pipe for reading waits for a writer that never comes: a regression hangs
  // here, and the alarm ends the test program instead of the test runner's timeout.
  ::alarm(60);
  struct Case {
    const char* name;
    // The assertions inside these functions return from them on failure, which works in functions
    // returning void only.
    std::function<void(const std::string& base)> spoil;
    int stored;
  };
  const Case cases[] = {
      {"a named pipe as the third time-step file",
       [](const std::string& base) {
         ASSERT_EQ(std::remove(timeStepFileName(base, 2).c_str()), 0);
         // The pipe takes the name of the removed file, so a check that the name exists would not
         // be enough: the kind of file has to be looked at before opening. The steps before the
         // pipe stay.
         ASSERT_EQ(::mkfifo(timeStepFileName(base, 2).c_str(), 0644), 0);
       },
       2},
      {"a named pipe as the first time-step file",
       [](const std::string& base) {
         ASSERT_EQ(std::remove(timeStepFileName(base, 0).c_str()), 0);
         ASSERT_EQ(::mkfifo(timeStepFileName(base, 0).c_str(), 0644), 0);
       },
       0},
      {"a named pipe as the grid file",
       [](const std::string& base) {
         ASSERT_EQ(std::remove((base + ".gri").c_str()), 0);
         ASSERT_EQ(::mkfifo((base + ".gri").c_str(), 0644), 0);
       },
       0},
      {"a directory and a pipe matching *.gri beside the grid file",
       [](const std::string& base) {
         // Both names match the pattern and contain no usable grid. The order of a directory
         // listing is not fixed, so the search has to pass over them wherever they turn up.
         ASSERT_EQ(::mkdir((base + "x.gri").c_str(), 0755), 0);
         ASSERT_EQ(::mkfifo((base + "y.gri").c_str(), 0644), 0);
       },
       4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    framework.restoreDefaults();
    framework.controlPanel = &view;
    const std::string name = "pipe" + std::to_string(&c - cases);
    c.spoil(writeSteps(name, 4));
    load(("dat/" + name + "/").c_str());
    expectStored(c.stored);
  }
  ::alarm(0);
}

// A load that returns after the first step and reads the others on a thread ends as a load that
// reads them all at once: the same steps, the same trace and error text, the same log lines,
// once the display's thread has passed on what the reader produced.
TEST_F(LoaderTest, ABackgroundLoadEndsAsAFullLoadDoes) {
  struct Case {
    const char* name;
    int steps;
    int headerSteps;
    int shortStep; // this step's file loses its last float; -1 none
  };
  // The rows pick the places where the two ways of loading could differ: no step left for the
  // thread, the "Lkj" line, the note about the header's count, and an error in a later step.
  const Case cases[] = {
      {"one step", 1, -1, -1},
      {"past index 47", 50, -1, -1},
      {"header announces none", 5, 0, -1},
      {"a short file ends the count", 6, -1, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string name = std::string("background") + std::to_string(&c - cases);
    const std::string base = writeSteps(name, c.steps, 2, c.headerSteps);
    if (c.shortStep >= 0) {
      const std::string step = timeStepFileName(base, c.shortStep);
      std::filesystem::resize_file(step, std::filesystem::file_size(step) - sizeof(float));
    }
    const std::string path = "dat/" + name + "/";
    // The line of the spacing derived for the domain comes after the first step, so before the
    // reading's own lines in a background load: here the spacing is the user's, and the reading's
    // log is compared line for line.
    const auto restore = [this] {
      framework.restoreDefaults();
      framework.controlPanel = &view;
      framework.dsepChosen = true;
      framework.dtestChosen = true;
    };
    restore();
    // The full load serves as the reference. Its log and counts are copied before restore() resets
    // the framework for the second load.
    const Load full = load(path.c_str());
    const std::string fullLog = framework.logText;
    const int stored = data().storedSteps();
    const int stepCount = data().stepCount;

    restore();
    ScopedWorkingDirectory inside(root.path());
    CaptureStdout();
    CaptureStderr();
    ASSERT_TRUE(framework.loadDataset(path.c_str(), true));
    // In the case with a short file this must already be 4, not the 6 files present, although the
    // thread may not have come to the short one yet.
    EXPECT_EQ(data().stepCount, stepCount) << "the count is known when the load returns";
    // The thread may have read more by now, so only the first step can be relied on.
    EXPECT_GE(data().readSteps(), 1);
    // With a single step nothing is left to read, so there may be no reader.
    if (data().reader) {
      // Waiting for the thread first means that everything it produced is there for one
      // passOnReading() call. The second call must add nothing, as the streams and the log are
      // compared after it.
      data().reader->join();
      EXPECT_FALSE(passOnReading(framework).running);
      EXPECT_FALSE(passOnReading(framework).running) << "the end is passed on once";
    }
    EXPECT_EQ(GetCapturedStdout(), full.out);
    EXPECT_EQ(GetCapturedStderr(), full.err);
    EXPECT_EQ(framework.logText, fullLog);
    EXPECT_EQ(data().current[0], data().series[0][0]) << "the first step is shown";
    // expectStored() expects the last step to be the current one, while this load has left the
    // first on display.
    data().selectTimeStep(stored - 1);
    expectStored(stored);
  }
}

// A step file cut short after the load counted it: the reading ends there, its name is logged
// in one line, and the load closes with the steps before it.
TEST_F(LoaderTest, AFileCutShortWhileTheStepsAreReadEndsTheReadingWithOneLine) {
  const std::string base = writeSteps("cut", 6);
  ScopedWorkingDirectory inside(root.path());
  // The parts of a background load are called one by one here, because the file has to be cut
  // between the counting and the reading.
  framework.dataset = std::make_unique<Dataset>();
  Dataset& d = data();
  DatasetFiles files;
  CaptureStdout();
  CaptureStderr();
  ASSERT_TRUE(openDatasetFiles(d, "dat/cut/", files));
  ASSERT_EQ(files.found, 6);
  struct Quiet : StepReadListener {
    void log(const std::string&) override {}
    void stepRead(int, const std::string&, const std::string&) override {}
  } quiet;
  // Step 0 is read on this thread, as the range 0 to 1 excludes its end; the reader then starts at
  // step 1.
  readTimeSteps(d, files, 0, 1, quiet, nullptr);
  // Eight bytes hold two floats, less than the five of a single record. The cut must come after
  // openDatasetFiles(), which has counted six files.
  std::filesystem::resize_file(timeStepFileName(base, 3), 8);
  d.reader = std::make_unique<StepReader>(d);
  d.reader->start(files, 1);
  d.reader->join();
  // What is compared below is then just the lines that passOnReading() adds.
  framework.logText.clear();
  EXPECT_FALSE(passOnReading(framework).running);
  GetCapturedStdout();
  EXPECT_EQ(GetCapturedStderr(), "+ Error reading dat file:dat/cut/data.00003.dat\n\n");
  EXPECT_EQ(framework.logText, closingLog() +
                                   "dat/cut/data.00003.dat could not be read; the 3 time steps before it are "
                                   "shown.\r\n");
  d.selectTimeStep(2);
  expectStored(3);
}

// Steps read on several threads at once come out as the reading in order gives them: the same
// steps counted as read with the same values, the listener told the same traces and errors in
// step order and the same log lines, the same end, also where a file is cut short (the steps
// read beyond it by other threads do not count) and where "Lkj" falls on the failing index.
TEST_F(LoaderTest, ReadingOnSeveralThreadsTellsAndStoresAsReadingInOrder) {
  struct Case {
    const char* name;
    int cutAt;      // index of the file cut short, -1: none
    bool cancelled; // the flag is up before the reading starts
  };
  const Case cases[] = {
      {"complete", -1, false},
      {"a file cut short", 30, false},
      {"the file at Lkj's index cut short", 47, false},
      {"the second file cut short", 1, false},
      {"cancelled", -1, true},
  };
  // Log lines and step reports share one list, so comparing two runs also compares how they are
  // interleaved.
  struct Told {
    std::vector<std::string> lines; // "step T: TRACE | ERRORS" and "log: LINE", in the order told
  };
  // Writes into a Told that belongs to the caller and has to outlive the recorder.
  struct Recorder : StepReadListener {
    explicit Recorder(Told& told) : told(told) {}
    void log(const std::string& line) override { told.lines.push_back("log: " + line); }
    void stepRead(int t, const std::string& trace, const std::string& errors) override {
      told.lines.push_back("step " + std::to_string(t) + ": " + trace + " | " + errors);
    }
    Told& told;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Two rows have cutAt -1; the added "c" gives the cancelled one a directory of its own.
    const std::string name = std::string("many") + std::to_string(c.cutAt) + (c.cancelled ? "c" : "");
    const std::string base = writeSteps(name, 60);
    if (c.cutAt >= 0)
      std::filesystem::resize_file(timeStepFileName(base, static_cast<unsigned>(c.cutAt)), 8);
    ScopedWorkingDirectory inside(root.path());
    struct Run {
      StepReadResult result;
      Told told;
      int read = 0;
    };
    // Each run opens the files into a new Dataset, so no step can come from the run before.
    auto readWith = [&](int threads) {
      Run run;
      Dataset d;
      DatasetFiles files;
      CaptureStdout();
      CaptureStderr();
      EXPECT_TRUE(openDatasetFiles(d, ("dat/" + name + "/").c_str(), files));
      Told first;
      Recorder firstOut(first);
      // Step 0 is read first without a cancel flag and with a listener of its own, so every run
      // starts with one step, and run.told holds just what the reading under test reports.
      readTimeSteps(d, files, 0, 1, firstOut, nullptr);
      // The flag is set before the reading starts and does not change, so the result does not
      // depend on timing.
      const std::atomic<bool> cancel{c.cancelled};
      Recorder out(run.told);
      run.result = readTimeSteps(d, files, 1, files.found, out, &cancel, threads);
      GetCapturedStdout();
      GetCapturedStderr();
      run.read = d.readSteps();
      for (int t = 0; t < run.read; ++t) {
        // Five channels come from the file; the computed length is left out.
        for (int ch = 0; ch < 5; ++ch) {
          const Channel* channel = d.series[ch][t];
          if (channel == nullptr) {
            // An ASSERT macro cannot be used in a function that returns a value, so the failure is
            // recorded and the run returned by hand, before the null channel is read.
            ADD_FAILURE() << "step " << t << " counted but not stored";
            return run;
          }
          // The vertex number is split back into column and row: 4 gives i = 4 % 3 = 1 and j = 4 /
          // 3 = 1.
          for (int v = 0; v < 6; ++v)
            EXPECT_EQ(channel->values[v], recordValue(t, v % 3, v / 3, ch)) << "step " << t;
        }
      }
      return run;
    };
    const Run inOrder = readWith(1);
    for (int threads : {2, 3}) {
      SCOPED_TRACE(threads);
      const Run parallel = readWith(threads);
      EXPECT_EQ(parallel.result.end, inOrder.result.end);
      EXPECT_EQ(parallel.result.next, inOrder.result.next);
      EXPECT_EQ(parallel.read, inOrder.read);
      // Threads may finish steps out of order, but the listener has to be told in step order, or
      // these lists differ.
      EXPECT_EQ(parallel.told.lines, inOrder.told.lines);
    }
    // What the reading in order gives, for the record.
    const int expected = c.cancelled ? 1 : c.cutAt >= 0 ? c.cutAt : 60;
    EXPECT_EQ(inOrder.read, expected);
  }
}

TEST(DatasetPath, FormsDatNameSlashOrRefuses) {
  struct Case {
    const char* name;
    std::string entry;
    bool fits;
  };
  // The longest name gives 4 + 249 + 1 = 254 characters, or 255 bytes with the closing zero; one
  // more character has to be refused.
  const Case cases[] = {
      {"short name", "vortex", true},
      {"empty name", "", true},
      {"longest that fits", std::string(249, 'n'), true},
      {"one character too long", std::string(250, 'n'), false},
      {"far too long", std::string(5000, 'n'), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    char out[kPathBufferSize];
    // Filling the buffer with 'x' makes sure that a closing zero found in it was written by the
    // call.
    std::memset(out, 'x', sizeof out);
    CaptureStderr();
    EXPECT_EQ(formatDatasetPath(c.entry.c_str(), out), c.fits);
    const std::string err = GetCapturedStderr();
    if (c.fits) {
      EXPECT_EQ(std::string(out), "dat/" + c.entry + "/");
      EXPECT_EQ(err, "");
    } else {
      // A refusal leaves an empty string in the buffer, not a truncated path that could name
      // another directory.
      EXPECT_STREQ(out, "");
      EXPECT_EQ(err, "+ Error: a dataset name of " + std::to_string(c.entry.size()) +
                         " characters is too long; at most 249 fit.\n");
    }
  }
}

} // namespace
