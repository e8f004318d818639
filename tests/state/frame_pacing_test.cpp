// When the display draws: a frame for what changed, never above the cap, a quiet frame a second,
// and short waits otherwise so that input and finished work are looked at soon.

#include <gtest/gtest.h>

#include <algorithm>

#include "state/frame_pacing.h"

namespace {

TEST(FramePacingTest, DrawsWhatChangedWithinTheCapAndWaitsOtherwise) {
  struct Case {
    const char* name;
    FrameNeeds needs;
    bool draw;
    double waitAtLeast; // when not drawing
    double waitAtMost;
  };
  auto needs = [](bool changed, bool continuous, double nextStepIn, double since, int cap) {
    FrameNeeds n;
    n.changed = changed;
    n.continuous = continuous;
    n.nextStepIn = nextStepIn;
    n.sinceLastFrame = since;
    n.frameCap = cap;
    return n;
  };
  const Case cases[] = {
      {"nothing changed: wait", needs(false, false, 1e30, 0.1, 60), false, 0.019, kLongestWait},
      {"a change after the cap's interval: draw", needs(true, false, 1e30, 0.02, 60), true, 0, 0},
      {"a change too soon after the last frame: wait for the cap", needs(true, false, 1e30, 0.01, 60), false, 0.0066,
       0.0067},
      {"particles moving: draw at the cap", needs(false, true, 1e30, 0.017, 60), true, 0, 0},
      {"particles moving, too soon", needs(false, true, 1e30, 0.005, 60), false, 0.011, 0.012},
      {"the animation's step is due", needs(false, false, -0.001, 0.1, 60), true, 0, 0},
      {"the step is due soon: wait till then", needs(false, false, 0.004, 0.05, 60), false, 0.0039, 0.0041},
      {"a quiet second has passed", needs(false, false, 1e30, kQuietFrameInterval, 60), true, 0, 0},
      {"back to back with a cap of 0", needs(false, false, 1e30, 0.0, 0), true, 0, 0},
      {"a cap of 1000 frames a second", needs(true, false, 1e30, 0.0011, 1000), true, 0, 0},
      {"a cap above the limit counts as the limit", needs(true, false, 1e30, 0.0005, 1000000), false, 0.0004, 0.0006},
      {"a first frame (no frame before) is drawn", needs(false, false, 1e30, kQuietFrameInterval, 60), true, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const FrameDecision d = decideFrame(c.needs);
    EXPECT_EQ(d.draw, c.draw);
    if (!c.draw) {
      EXPECT_GE(d.wait, c.waitAtLeast);
      EXPECT_LE(d.wait, c.waitAtMost);
    }
  }
}

TEST(FramePacingTest, AnIdleDisplayDrawsOnceASecondAndNeverWaitsLongForInput) {
  // A display with nothing to show, asked again after each wait: the frames it draws in 10 s.
  FrameNeeds needs;
  needs.frameCap = 60;
  int frames = 0;
  double longest = 0.0;
  int looks = 0;
  for (double t = 0.0, last = -kQuietFrameInterval; t < 10.0 && looks < 100000; ++looks) {
    needs.sinceLastFrame = t - last;
    const FrameDecision d = decideFrame(needs);
    if (d.draw) {
      ++frames;
      last = t;
      t += 0.001; // the frame's own time
    } else {
      ASSERT_GE(d.wait, kShortestWait);
      longest = std::max(longest, d.wait);
      t += d.wait;
    }
  }
  EXPECT_GE(frames, 10);
  EXPECT_LE(frames, 11);
  EXPECT_LE(longest, kLongestWait);
  EXPECT_LT(looks, 100000);
}

} // namespace
