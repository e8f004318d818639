/*
 * Pins the start values of the global framework object, the order and destination of its log, the
 * fallback for an overlong working directory and the streamline spacing that a load derives. The
 * tests share that one object, so each needs its fixture or restoreDefaults to begin from a known
 * state. Log text is observed through a small recording panel set as controlPanel. The spacing
 * test writes flow folders, loads them by relative path and compares dsep, dtest and the log after
 * each load.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "base/bounded_format.h"
#include "state/framework.h"
#include "state/settings_table.h"
#include "tests/support/fixture.h"

namespace {

class RecordingView : public LogView {
public:
  // Each call brings the whole log rather than the new entry, so keeping the last text is enough.
  void showLog(const std::string& text) override { shown = text; }
  std::string shown;
};

using FrameworkStateTest = FrameworkTest;

TEST_F(FrameworkStateTest, InitialValuesHoldBeforeTheFirstLoad) {
  EXPECT_EQ(framework.logText, " ------------ Init the Display-Window ------------ ");
  EXPECT_EQ(framework.logText.size(), 51u);
  EXPECT_TRUE(framework.showArrows);
  EXPECT_TRUE(framework.animate);
  EXPECT_TRUE(framework.showFps);
  EXPECT_FALSE(framework.showBackground);
  EXPECT_FALSE(framework.showStreamlines);
  EXPECT_EQ(framework.windowWidth, 800);
  EXPECT_EQ(framework.windowHeight, 600);
  EXPECT_FLOAT_EQ(framework.zoom, 1.0f);
  EXPECT_EQ(framework.currentTimeStep, 1);
  EXPECT_EQ(framework.streamlineStyle, 102);
  EXPECT_EQ(framework.styleFunction, 101);
  EXPECT_EQ(framework.integrator, 10);
  EXPECT_EQ(framework.backgroundChannel, 40);
  EXPECT_FLOAT_EQ(framework.dsep, 0.6f);
  EXPECT_FLOAT_EQ(framework.dtest, 0.5f);
  EXPECT_FLOAT_EQ(framework.camera[1], 20.0f);
  EXPECT_FLOAT_EQ(framework.markerWidth, 0.08f);
  EXPECT_FLOAT_EQ(framework.markerHeight, 0.3f);
  // -1 means that no point is held or hovered; dragIndex is a float while the hover index is an
  // int.
  EXPECT_FLOAT_EQ(framework.dragIndex, -1.0f);
  EXPECT_EQ(framework.hoverColorIndex, -1);
  EXPECT_NE(framework.streamlines, nullptr);
  EXPECT_EQ(framework.dataset, nullptr);
}

TEST_F(FrameworkStateTest, DatDirectoryIsTheWorkingDirectoryWithDat) {
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  EXPECT_STREQ(framework.workingDirectory, cwd);
  EXPECT_EQ(std::string(framework.datDirectory), std::string(cwd) + "/dat");
}

TEST_F(FrameworkStateTest, LogPutsNewestFirstAndShowsTheWholeText) {
  RecordingView view;
  framework.controlPanel = &view;
  framework.log("a");
  framework.log("b");
  // Every entry goes in front with its own line end, so the initial text, which has none, stays
  // last. An empty entry still adds a bare line end.
  std::string expected = std::string("b\r\na\r\n") + kInitialLogText;
  EXPECT_EQ(framework.logText, expected);
  EXPECT_EQ(view.shown, expected);
  framework.log("");
  EXPECT_EQ(framework.logText, "\r\n" + expected);
}

TEST_F(FrameworkStateTest, LogWithoutPanelGoesToStandardError) {
  // Without a panel just the new entry is printed, closed by a plain newline instead of the log's
  // \r\n.
  testing::internal::CaptureStderr();
  framework.log("Loaded");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Loaded\n");
}

TEST(BoundedFormat, RefusesWhatDoesNotFitAndLeavesAnEmptyString) {
  char buffer[8];
  EXPECT_TRUE(boundedFormat(buffer, "%s", "1234567"));
  EXPECT_STREQ(buffer, "1234567");
  // The terminating zero needs a place too: 8 bytes hold 7 characters. The eighth makes the call
  // fail, and the buffer is emptied rather than left with a cut text.
  EXPECT_FALSE(boundedFormat(buffer, "%s", "12345678"));
  EXPECT_STREQ(buffer, "");
}

TEST(WorkingDirectory, TooLongForTheBuffersFallsBackToRelativePaths) {
  TempDir dir;
  std::string deep = dir.path();
  // The length comes from nested levels because one directory name may not be that long, and mkdir
  // creates a single level at a time, so each parent must exist first.
  while (deep.size() < 300) {
    deep += "/aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa";
    ASSERT_EQ(::mkdir(deep.c_str(), 0755), 0);
  }
  // Declared after dir and therefore destroyed before it.
  ScopedWorkingDirectory in(deep);
  framework.restoreDefaults();
  EXPECT_STREQ(framework.workingDirectory, ".");
  EXPECT_STREQ(framework.datDirectory, "./dat");
  framework.restoreDefaults();
}

using SpacingAtLoadTest = DatasetFolderTest;

// A load sets dsep and dtest for its domain and says so in the log, until the user chooses them:
// then a load keeps what was chosen (and a dtest of its own follows a chosen dsep).
TEST_F(SpacingAtLoadTest, ALoadDerivesTheSpacingTheUserHasNotChosen) {
  writeUniformFlow(datFolder() + "/big", 10, 10, 100.0f, 50.0f, 1.0f, 0.0f);
  writeUniformFlow(datFolder() + "/small", 10, 10, 1.0f, 1.0f, 1.0f, 0.0f);
  RecordingView view;
  framework.controlPanel = &view;
  ASSERT_TRUE(framework.loadDataset("dat/big/"));
  EXPECT_FLOAT_EQ(framework.dsep, 4.2f); // 0.6 * sqrt(100 * 50) / 10, two digits
  // dtest is five sixths of dsep, the ratio of the defaults 0.5 and 0.6: 4.2 * 5 / 6 = 3.5.
  EXPECT_FLOAT_EQ(framework.dtest, 3.5f);
  EXPECT_NE(view.shown.find("Evenly spaced streamlines for this 100 x 50 domain: dsep 4.2, dtest 3.5."),
            std::string::npos)
      << view.shown;
  ASSERT_TRUE(framework.loadDataset("dat/small/"));
  EXPECT_FLOAT_EQ(framework.dsep, 0.06f);
  EXPECT_FLOAT_EQ(framework.dtest, 0.05f);

  std::string error;
  // Setting the field by name counts as the user's choice, which later loads must respect.
  ASSERT_TRUE(setFrameworkField(framework, "dsep", "0.3", error)) << error;
  ASSERT_TRUE(framework.loadDataset("dat/big/"));
  EXPECT_FLOAT_EQ(framework.dsep, 0.3f) << "the user's dsep stays";
  EXPECT_FLOAT_EQ(framework.dtest, 0.25f) << "dtest follows it";
  ASSERT_TRUE(setFrameworkField(framework, "dtest", "0.1", error)) << error;
  // Taken before the load, since new text is put in front and its length is the growth.
  const std::size_t before = framework.logText.size();
  ASSERT_TRUE(framework.loadDataset("dat/small/"));
  EXPECT_FLOAT_EQ(framework.dsep, 0.3f);
  EXPECT_FLOAT_EQ(framework.dtest, 0.1f);
  // The log holds the newest lines first: those of this load come before the older text.
  const std::string lastLoad = framework.logText.substr(0, framework.logText.size() - before);
  EXPECT_EQ(lastLoad.find("Evenly spaced streamlines for this"), std::string::npos) << "nothing derived, nothing said";
}

} // namespace
