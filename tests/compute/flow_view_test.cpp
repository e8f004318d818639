// The display's unsteady flow off its thread: what the workers publish for particles, pathlines,
// streaklines and FTLE, the clock going back, settings errors logged once, and the stop before a
// load. The parallel exports give the same lines on any number of threads.

#include <gtest/gtest.h>

#include <cmath>

#include "compute/flow_computation.h"
#include "compute/flow_view.h"
#include "state/framework.h"
#include "tests/flow/flow_fixture.h"
#include "tests/support/fixture.h"

namespace {

// Solid-body rotation about (5, 5) on 0..10 x 0..10, four steps a second apart.
void rotation(double x, double y, double, double& u, double& v) {
  // One radian per second, counterclockwise, at every radius: half a second of flow turns a
  // particle by 0.5 and keeps its distance from (5, 5).
  u = -(y - 5.0);
  v = x - 5.0;
}

// Drives the display's flow work the way frames do and checks what it publishes. A test sets
// fields on the framework, calls show() with a time, and reads the results through flowView(). The
// dataset is a steady rotation, so the expected positions and FTLE follow from simple geometry.
// Work runs on other threads, so results are read only after a wait, and each test ends by
// stopping the work before the framework is taken down.
class FlowViewTest : public FrameworkTest {
protected:
  void SetUp() override {
    FrameworkTest::SetUp();
    framework.controlPanel = &silent_;
    framework.dataset = makeFlowDataset(21, 21, {0.0, 1.0, 2.0, 3.0}, rectilinear(21, 21, 0, 10, 0, 10), rotation);
    framework.timeStepCount = 4;
  }
  void TearDown() override {
    stopFlowView();
    FrameworkTest::TearDown();
  }
  // Blocks until the work started for this time is done, so the caller can compare results without
  // racing the workers.
  void show(double time) {
    updateFlowView(time);
    waitForFlowView();
  }
  SilentLogView silent_;
};

TEST_F(FlowViewTest, ParticlesMoveWithTheTimeShownAndStayWhenItGoesBack) {
  framework.showParticles = true;
  framework.particleCount = 400;
  framework.particleAge = 1000;
  show(0.0);
  // A reference to the live results: later calls of show() change what it reads, so the test
  // copies the version and the trails it wants to compare.
  const FlowViewResults& results = flowView();
  ASSERT_EQ(results.particleCount, 400);
  ASSERT_EQ(results.trail, 2) << "the last two positions: the display keeps the trails";
  // Two positions of x and y per particle: particle k has the older one at 4k and 4k + 1, the
  // newer one at 4k + 2 and 4k + 3.
  ASSERT_EQ(results.trails.size(), 400u * 2 * 2);
  const int version = results.particleVersion;
  const std::vector<float> start = results.trails;
  show(0.5);
  EXPECT_EQ(results.particleTime, 0.5);
  int turned = 0;
  for (int k = 0; k < 400; ++k) {
    const float* before = &start[4 * static_cast<std::size_t>(k) + 2];
    const float* after = &results.trails[4 * static_cast<std::size_t>(k) + 2];
    const double angle = std::atan2(after[1] - 5.0, after[0] - 5.0) - std::atan2(before[1] - 5.0, before[0] - 5.0);
    const double radius = std::hypot(after[0] - 5.0, after[1] - 5.0);
    // The stroke of this move runs from where the particle was to where it is.
    const bool stroke = results.trails[4 * static_cast<std::size_t>(k)] == before[0] &&
                        results.trails[4 * static_cast<std::size_t>(k) + 1] == before[1];
    // The remainder removes the jump of atan2 at pi: a turn from 3.0 to 3.5 reads as 3.0 to -2.78,
    // a difference of -5.78, and -5.78 - 0.5 is a whole turn back, so the remainder is 0.
    if (stroke && std::fabs(std::remainder(angle - 0.5, 2 * M_PI)) < 1e-4 &&
        std::fabs(radius - std::hypot(before[0] - 5.0, before[1] - 5.0)) < 1e-4)
      ++turned;
  }
  // The circle of radius 5 fills pi / 4 of the square, about 314 of 400 particles if spread
  // evenly; 250 leaves room for an uneven spread.
  EXPECT_GT(turned, 250) << "the particles that stayed inside (about 78 %) turned by half a radian";
  EXPECT_GT(results.particleVersion, version);
  const std::vector<float> moved = results.trails;
  show(0.2); // the animation started again: the particles stay where they are
  EXPECT_EQ(results.trails, moved);
  framework.showParticles = false;
  show(0.3);
  EXPECT_EQ(results.particleCount, 0);
  EXPECT_TRUE(results.trails.empty());
}

TEST_F(FlowViewTest, PathlinesStreaklinesAndFtleArePublishedForTheSeedsAndTheStepShown) {
  framework.showPathlines = true;
  framework.showStreaklines = true;
  framework.showBackground = true;
  framework.backgroundChannel = kFtleBackground;
  framework.rakeCount = 4;
  framework.ftleResolutionX = 30;
  framework.ftleResolutionY = 20;
  framework.currentTimeStep = 2;
  show(1.5);
  const FlowViewResults& results = flowView();
  ASSERT_EQ(results.seeds.size(), 4u);
  ASSERT_EQ(results.pathlines.size(), 4u);
  for (std::size_t k = 0; k < 4; ++k) {
    EXPECT_EQ(results.pathlines[k].points.front().x, results.seeds[k].x);
    // Ending at the last step's time shows that each line ran the whole default span.
    EXPECT_EQ(results.pathlines[k].points.back().t, 3.0);
  }
  ASSERT_EQ(results.streaklines.size(), 4u);
  EXPECT_EQ(results.streakTime, 1.5);
  EXPECT_EQ(results.streaklines[0].size(), 2u) << "released at 0 and 1 (a step apart), seen at 1.5";
  ASSERT_TRUE(results.hasFtle);
  EXPECT_EQ(results.lattice.ni, 30);
  EXPECT_EQ(results.ftle.size(), 600u);
  EXPECT_EQ(results.ftleStart, 1.0) << "from the step shown";
  EXPECT_EQ(results.ftleDuration, 2.0) << "to the last step";
  // Rotation separates nothing: FTLE 0 where the particles stay inside.
  EXPECT_NEAR(results.ftle[10 * 30 + 15], 0.0f, 1e-4f);
  // The time moves from 1.5 to 1.7 while step 2 stays selected: the FTLE follows the step, not the
  // time between steps.
  const int version = results.ftleVersion;
  show(1.7);
  EXPECT_EQ(results.ftleVersion, version) << "the same step, the same field: not computed again";
  framework.currentTimeStep = 3;
  show(2.0);
  EXPECT_GT(results.ftleVersion, version);
  EXPECT_EQ(results.ftleStart, 2.0);
}

TEST_F(FlowViewTest, ASettingTheDataCannotHonourIsLoggedOnceAndShowsNothing) {
  framework.showPathlines = true;
  framework.pathStart = 7.0f;
  show(0.0);
  show(0.5);
  const std::string line = "Pathlines: pathStart 7 lies outside the data's time range 0 to 3.";
  std::size_t count = 0;
  // Advancing by one character after each hit counts every occurrence of the line in the log.
  for (std::size_t at = framework.logText.find(line); at != std::string::npos;
       at = framework.logText.find(line, at + 1))
    ++count;
  EXPECT_EQ(count, 1u) << framework.logText;
  EXPECT_TRUE(flowView().pathlines.empty());
  EXPECT_EQ(flowView().seeds.size(), 10u) << "the seeds' markers show all the same";

  // The same problem at each step of the animation, with other times in it, is said once.
  framework.showBackground = true;
  framework.backgroundChannel = kFtleBackground;
  // Steps count from 1, so step 1 starts at 0 and ends at 2.5, inside the data. Steps 2 to 4 would
  // end at 3.5, 4.5 and 5.5: three refusals with different numbers that must give one line.
  framework.ftleDuration = 2.5f;
  for (int step = 1; step <= 4; ++step) {
    framework.currentTimeStep = step;
    show(step - 1.0);
  }
  count = 0;
  for (std::size_t at = framework.logText.find("FTLE: the FTLE's end time"); at != std::string::npos;
       at = framework.logText.find("FTLE: the FTLE's end time", at + 1))
    ++count;
  EXPECT_EQ(count, 1u) << framework.logText;
  // Step 1 had a valid end time, so this also checks that no earlier field stays on show after a
  // refusal.
  EXPECT_FALSE(flowView().hasFtle) << "no field where the time runs out";
}

TEST_F(FlowViewTest, StoppingDropsEverythingBeforeTheDatasetGoes) {
  framework.showParticles = true;
  // A large count makes it likely that the work is still running when the stop arrives.
  framework.particleCount = 100000;
  updateFlowView(0.0); // not waited for: the stop meets the work running
  stopFlowView();
  EXPECT_FALSE(flowViewBusy());
  EXPECT_EQ(flowView().particleCount, 0);
  // Only after the stop may the dataset go, since the work reads from it.
  framework.dataset.reset();
  updateFlowView(0.1);
  EXPECT_FALSE(flowViewBusy()) << "no dataset, no work";
}

TEST(FlowComputation, TheExportsLinesAreTheSameOnAnyNumberOfThreads) {
  auto dataset = makeFlowDataset(21, 21, {0.0, 1.0, 2.0}, rectilinear(21, 21, 0, 10, 0, 10),
                                 [](double x, double y, double t, double& u, double& v) {
                                   // The speed and the drift change with time, so the lines depend
                                   // on interpolation between steps as well as on position.
                                   u = -(y - 5.0) * (1.0 + 0.2 * t);
                                   v = (x - 5.0) + 0.1 * t;
                                 });
  const FlowData flow(*dataset);
  const IntegrationSettings settings = integrationSettings(flow.field, 1e-6, 0.0);
  std::vector<Seed> seeds;
  for (int k = 0; k < 40; ++k)
    seeds.push_back(Seed{1.0 + 0.2 * k, 3.0 + 0.1 * k});
  std::vector<Pathline> one, three;
  ASSERT_TRUE(computePathlines(flow.field, settings, seeds, 0.0, 2.0, one, 1));
  ASSERT_TRUE(computePathlines(flow.field, settings, seeds, 0.0, 2.0, three, 3));
  ASSERT_EQ(one.size(), seeds.size());
  // Compared without tolerance: how the seeds are shared out among threads must not change a
  // single bit of the end position.
  for (std::size_t k = 0; k < one.size(); ++k) {
    ASSERT_EQ(one[k].points.size(), three[k].points.size());
    EXPECT_EQ(one[k].points.back().x, three[k].points.back().x);
    EXPECT_EQ(one[k].end, three[k].end);
  }
  std::vector<Streakline> streaks;
  ASSERT_TRUE(computeStreaklines(flow.field, settings, seeds, 0.0, 2.0, 0.5, streaks, 2));
  // Releases at 0, 0.5, 1, 1.5 and 2: both ends of the span count.
  EXPECT_EQ(streaks[5].points.size(), 5u);
  const FtleLattice lattice = ftleLattice(flow.field, 20, 20);
  std::vector<float> a, b;
  ASSERT_TRUE(computeFtle(flow.field, settings, lattice, 0.0, 2.0, a, 1));
  ASSERT_TRUE(computeFtle(flow.field, settings, lattice, 0.0, 2.0, b, 2));
  // NaN never equals itself, so two NaN values at the same place are accepted as the same result.
  for (std::size_t k = 0; k < a.size(); ++k)
    EXPECT_TRUE(a[k] == b[k] || (std::isnan(a[k]) && std::isnan(b[k]))) << k;
  // Set before the calls, so the outcome does not depend on timing: a cancelled computation
  // returns false.
  std::atomic<bool> cancel{true};
  EXPECT_FALSE(computePathlines(flow.field, settings, seeds, 0.0, 2.0, one, 2, &cancel));
  EXPECT_FALSE(computeFtle(flow.field, settings, lattice, 0.0, 2.0, a, 2, &cancel));
}

} // namespace
