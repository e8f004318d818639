// The display's pacing in a real window: frames for what changed, a still picture drawn once a
// second, moving particles at no more than the cap, and back to back with a cap of 0. Only upper
// bounds depend on the clock (a slow machine draws fewer frames, never more).

#include <gtest/gtest.h>

#include "base/timer.h"
#include "compute/flow_view.h"
#include "tests/support/display_fixture.h"

namespace {

class FramePacingGl : public DisplayFixture {
protected:
  void TearDown() override {
    stopFlowView();
    DisplayFixture::TearDown();
  }

  // Runs the idle callback's work for `seconds` of wall time; the frames drawn meanwhile.
  static long paceFor(double seconds) {
    const long before = framesDrawn();
    Timer clock;
    clock.start();
    while (clock.elapsed() < seconds)
      paceFrames();
    return framesDrawn() - before;
  }
};

TEST_F(FramePacingGl, AStillPictureIsDrawnOnceASecondAndInputAtOnce) {
  load("ramp", rampLayout(3));
  framework.animate = false;
  paceFor(0.05); // the load's own frame
  const long still = paceFor(1.5);
  EXPECT_GE(still, 1) << "no quiet frame in 1.5 s";
  EXPECT_LE(still, 3) << "a display with nothing new to show went on drawing";

  // Input asks for a frame: it comes at the next look, within the cap's interval.
  const long before = framesDrawn();
  requestFrame();
  Timer clock;
  clock.start();
  while (framesDrawn() == before && clock.elapsed() < 1.0)
    paceFrames();
  EXPECT_EQ(framesDrawn(), before + 1);
  EXPECT_LT(clock.elapsed(), 0.5);
}

TEST_F(FramePacingGl, AnimationDrawsItsStepsAndTheCapBoundsMovingParticles) {
  load("ramp", rampLayout(3));
  // The step animation: a frame when the next step is due, 0.25 s apart.
  framework.animate = true;
  framework.animationSpeed = 0.25f;
  paceFor(0.05);
  const int stepBefore = framework.currentTimeStep;
  const long stepping = paceFor(1.0);
  EXPECT_LE(stepping, 6) << "frames between the animation's steps";
  EXPECT_NE(framework.currentTimeStep, stepBefore) << "the animation did not move";

  // Particles move with every frame: at most frameCap frames a second.
  framework.showParticles = true;
  framework.particleCount = 200;
  framework.frameCap = 10;
  paceFor(0.2);
  const long moving = paceFor(1.0);
  EXPECT_GE(moving, 3);
  EXPECT_LE(moving, 11);
}

TEST_F(FramePacingGl, ACapOfZeroDrawsBackToBack) {
  load("ramp", rampLayout(1));
  framework.animate = false;
  framework.frameCap = 0;
  const long before = framesDrawn();
  for (int k = 0; k < 20; ++k)
    paceFrames();
  EXPECT_EQ(framesDrawn() - before, 20);
  EXPECT_EQ(framework.drawRate, 0.0) << "pan and zoom follow the frame rate shown";
}

} // namespace
