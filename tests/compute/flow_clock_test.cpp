// The display's clock while the flow moves: continuous time between steps at one step interval per
// animation period, the last step shown as long as the others, waiting for steps not ready, and
// starting again from the first.

#include <gtest/gtest.h>

#include "compute/flow_clock.h"

namespace {

// Every step ready; after the last the first.
int everyStep(int step) {
  return step >= 3 ? 1 : step + 1;
}

TEST(FlowClock, TimeRunsBetweenUnevenStepsAtOneIntervalPerPeriod) {
  const std::vector<double> times = {0.0, 1.0, 3.0};
  const struct {
    double seconds; // wall time since the last frame; the period is half a second
    int step;
    double time;
  } frames[] = {
      {0.25, 1, 0.5}, // half of step 1's interval
      {0.5, 2, 2.0},  // half of step 2's, which is twice as long
      {0.25, 3, 3.0}, // the last step, at its own time
      {0.25, 3, 3.0}, // shown as long as the others
      {0.25, 1, 0.0}, // then round again
      {0.0, 1, 0.0},  // a clock that does not move
  };
  FlowClock clock = clockAtStep(times, 1);
  for (const auto& frame : frames) {
    SCOPED_TRACE(frame.seconds);
    clock = advanceFlowClock(times, 3, clock, frame.seconds, 0.5, 1.0, everyStep);
    EXPECT_EQ(clock.step, frame.step);
    EXPECT_NEAR(clock.time, frame.time, 1e-12);
  }
}

TEST(FlowClock, AStepNotReadyIsWaitedForAtTheEndOfTheOneBefore) {
  const std::vector<double> times = {0.0, 1.0, 2.0};
  bool ready = false;
  auto next = [&](int step) { return step == 1 && !ready ? 1 : everyStep(step); };
  FlowClock clock = advanceFlowClock(times, 3, clockAtStep(times, 1), 5.0, 1.0, 1.0, next);
  EXPECT_EQ(clock.step, 1);
  EXPECT_DOUBLE_EQ(clock.time, 1.0);
  clock = advanceFlowClock(times, 3, clock, 5.0, 1.0, 1.0, next);
  EXPECT_EQ(clock.step, 1) << "still waiting";
  ready = true;
  clock = advanceFlowClock(times, 3, clock, 0.25, 1.0, 1.0, next);
  EXPECT_EQ(clock.step, 2);
  EXPECT_DOUBLE_EQ(clock.time, 1.25);
}

TEST(FlowClock, AStepSetFromOutsideRestartsTheClockThereAndOneStepRunsOn) {
  const std::vector<double> times = {0.0, 1.0, 2.0};
  FlowClock clock = advanceFlowClock(times, 3, clockAtStep(times, 1), 0.5, 1.0, 1.0, everyStep);
  clock.step = 3; // the keyboard moved the display
  clock = advanceFlowClock(times, 3, clock, 0.25, 1.0, 1.0, everyStep);
  EXPECT_EQ(clock.step, 3);
  EXPECT_DOUBLE_EQ(clock.time, 2.0);
  // One step: the time runs on, stepTime per period, and the step stays.
  FlowClock single = clockAtStep({5.0}, 1);
  single = advanceFlowClock({5.0}, 1, single, 1.5, 0.5, 0.2, everyStep);
  EXPECT_EQ(single.step, 1);
  EXPECT_DOUBLE_EQ(single.time, 5.6);
}

} // namespace
