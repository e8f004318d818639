// A dataset larger than its memory budget in the display: jumping to steps anywhere and playing
// through all of them show each step as the load that holds every step shows it, with the
// background on the whole dataset's range and the lines on.
#include <map>
#include <vector>

#include "colormap/range_mode.h"
#include "compute/step_schedule.h"
#include "dataset/dataset.h"
#include "dataset/step_cache.h"
#include "tests/support/display_fixture.h"

namespace {

constexpr int kSteps = 60;

class StreamedDisplay : public DisplayFixture {
protected:
  void SetUp() override {
    DisplayFixture::SetUp();
    framework.showStreamlines = true;
    framework.rangeMode = kRangeWholeDataset;
    // Small images, so that a budget of 1 MB holds several steps with them.
    framework.textureWidth = 50;
    framework.textureHeight = 50;
    // Few seeds, so that their lines fit in what the budget leaves beside the steps.
    framework.seedGridSize = 3;
    std::filesystem::create_directories(work->file("dat"));
    DatasetLayout layout;
    layout.dir = work->file("dat/moving");
    layout.sizeI = 40;
    layout.sizeJ = 30;
    layout.steps = kSteps;
    layout.position = [](int i, int j, float& x, float& y) {
      x = 10.0f * static_cast<float>(i) / 39.0f;
      y = 5.0f * static_cast<float>(j) / 29.0f;
    };
    layout.record = [](int t, int i, int j, float* r) {
      r[0] = 1.0f + 0.02f * static_cast<float>(t);
      r[1] = 0.3f * static_cast<float>((i + t) % 7 - 3) / 3.0f;
      r[3] = static_cast<float>(t) + 0.1f * static_cast<float>(i + j);
      r[4] = static_cast<float>(j);
    };
    ASSERT_TRUE(writeDataset(layout));
  }

  void TearDown() override {
    // The workers and the pass over the steps read the dataset the Framework's reset releases.
    cancelStepWork();
    DisplayFixture::TearDown();
  }
};

TEST_F(StreamedDisplay, JumpsAndPlayingShowEveryStepAsALoadOfEveryStepDoes) {
  // Every step in memory: the pictures to match.
  ASSERT_TRUE(framework.loadDataset("dat/moving/"));
  ASSERT_FALSE(framework.dataset->streamed());
  recompute();
  waitForStepWork();
  std::map<int, std::vector<unsigned char>> expected;
  for (int step = 1; step <= kSteps; ++step) {
    framework.currentTimeStep = step;
    expected[step] = readFrame();
  }
  ASSERT_NE(expected[1], expected[kSteps]);

  framework.memoryBudget = 1;
  framework.streamSteps = true;
  ASSERT_TRUE(framework.loadDataset("dat/moving/", true));
  ASSERT_TRUE(framework.dataset->streamed());
  const int held = framework.dataset->cache->capacity();
  EXPECT_GE(held, 4);
  EXPECT_LT(held, kSteps / 2);
  framework.currentTimeStep = 1;
  recompute();
  ASSERT_EQ(framework.timeStepCount, kSteps);

  // Jumps: far ahead, back, across the end, next to each other.
  for (int step : {1, 45, 7, 60, 2, 31, 32, 59}) {
    SCOPED_TRACE(step);
    framework.currentTimeStep = step;
    waitForTimeStep(step);
    ASSERT_TRUE(timeStepReady(step));
    EXPECT_TRUE(readFrame() == expected[step]);
    EXPECT_LE(framework.dataset->cache->heldCount(), held + 1);
  }
  // Read ahead: once the window's work is done, the cache holds the step on screen and the ones the
  // animation shows next, across the end of the steps.
  framework.currentTimeStep = 55;
  waitForTimeStep(55);
  waitForStepWork();
  readFrame();
  for (int k = 0; k < held; ++k)
    EXPECT_TRUE(framework.dataset->cache->holds((54 + k) % kSteps)) << "step " << (54 + k) % kSteps + 1;
  EXPECT_EQ(framework.dataset->cache->heldCount(), held);

  // Playing one step per frame through every step and round to the first again.
  framework.currentTimeStep = kSteps - 3;
  waitForTimeStep(framework.currentTimeStep);
  for (int k = 0; k < kSteps + 5; ++k) {
    const int step = awaitNextShownTimeStep(framework.currentTimeStep, framework.timeStepCount);
    ASSERT_EQ(step, framework.currentTimeStep % kSteps + 1);
    framework.currentTimeStep = step;
    EXPECT_TRUE(readFrame() == expected[step]) << "step " << step;
  }
  EXPECT_GT(framework.dataset->cache->evictions(), 0);

  // A cancel (the panel's Cancel, Escape) stops the window too: no work starts again by itself.
  framework.currentTimeStep = 40;
  publishFinishedSteps();
  ASSERT_TRUE(stepWorkRunning());
  cancelStepWork();
  for (int k = 0; k < 3; ++k) {
    publishFinishedSteps();
    readFrame();
  }
  EXPECT_FALSE(stepWorkRunning());
  const int next = nextShownTimeStep(40, kSteps);
  EXPECT_TRUE(next == 40 || timeStepReady(next)) << next;
}

} // namespace
