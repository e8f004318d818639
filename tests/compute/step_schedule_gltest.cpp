// The display's side of a load whose time steps are still being read: steps that never come in
// (their reading failed or was cancelled) are neither computed nor shown, and the animation goes
// round the steps that are there.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "dataset/dataset.h"
#include "dataset/loader.h"
#include "display/recompute.h"
#include "streamlines/streamline_store.h"
#include "tests/support/display_fixture.h"

namespace {

class StepLoadingGl : public DisplayFixture {};

// Discards what the reading reports.
class Quiet : public StepReadListener {
public:
  void log(const std::string&) override {}
  void stepRead(int, const std::string&, const std::string&) override {}
};

TEST_F(StepLoadingGl, StepsNeverReadAreSkippedAndNeverSelected) {
  DatasetLayout layout = rampLayout(6);
  std::filesystem::create_directories(work->file("dat"));
  layout.dir = work->file("dat/partial");
  ASSERT_TRUE(writeDataset(layout));
  // The state a reading leaves that ended at step 3 after the display had started on all six:
  // steps 0..2 in, six announced while the workers began.
  framework.dataset = std::make_unique<Dataset>();
  Dataset& data = *framework.dataset;
  DatasetFiles files;
  testing::internal::CaptureStdout();
  ASSERT_TRUE(openDatasetFiles(data, "dat/partial/", files));
  Quiet quiet;
  ASSERT_EQ(readTimeSteps(data, files, 0, 3, quiet, nullptr).next, 3);
  testing::internal::GetCapturedStdout();
  data.selectTimeStep(0);
  data.beginReading(files.found);
  recompute();
  ASSERT_EQ(framework.timeStepCount, 6);
  EXPECT_TRUE(stepWorkRunning());
  data.endReading(); // the reading stops: the workers waiting for steps 3..5 give them up
  waitForStepWork();
  EXPECT_FALSE(stepWorkRunning());

  struct Case {
    int step; // 1-based, as the display counts
    bool ready;
    int next; // where the animation goes from it
  };
  const Case cases[] = {{1, true, 2}, {2, true, 3}, {3, true, 1}, {4, false, 1}, {6, false, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.step);
    EXPECT_EQ(timeStepReady(c.step), c.ready);
    EXPECT_EQ(nextShownTimeStep(c.step, framework.timeStepCount), c.next);
  }
  // "Calculate" afterwards computes the lines of the three steps read; the others stay out.
  startStepWork(false);
  waitForStepWork();
  ASSERT_EQ(framework.streamlines->evenlySpacedSets.size(), 3u);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.step);
    EXPECT_EQ(timeStepReady(c.step), c.ready);
    EXPECT_EQ(nextShownTimeStep(c.step, framework.timeStepCount), c.next);
  }
  // The frames go round steps 1..3 and the records shown are always those of a step read.
  framework.animate = true;
  setFrameStepAnimation(true);
  for (int frame = 0; frame < 8; ++frame) {
    render();
    ASSERT_GE(framework.currentTimeStep, 1);
    ASSERT_LE(framework.currentTimeStep, 3);
    EXPECT_EQ(data.current[3], data.series[3][framework.currentTimeStep - 1]);
  }
  setFrameStepAnimation(false);
  data.selectTimeStep(4);
  EXPECT_NE(data.current[3], nullptr) << "an unread step is never selected";
  EXPECT_EQ(data.series[3][4], nullptr);
}

} // namespace
