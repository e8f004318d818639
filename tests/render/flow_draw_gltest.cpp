// The unsteady flow in the frame, drawn in a real GL window and read back: the FTLE background
// through the transfer functions and black where there is no data, live particles inside the
// domain, pathlines bright up to the time shown and faint after it, and the seeds' markers.

#include <gtest/gtest.h>

#include <cmath>

#include "compute/flow_view.h"
#include "dataset/dataset.h"
#include "tests/support/display_fixture.h"

namespace {

class FlowDraw : public DisplayFixture {
protected:
  void TearDown() override {
    stopFlowView();
    DisplayFixture::TearDown();
  }

  // The ramp domain (0..10 x 0..5, 21 x 11 vertices) with velocity velocity(x, y) in every step.
  void loadFlow(const std::string& name, int steps, std::function<void(float x, float y, float* r)> velocity) {
    DatasetLayout layout = rampLayout(steps);
    layout.record = [velocity](int, int i, int j, float* r) {
      velocity(0.5f * static_cast<float>(i), 0.5f * static_cast<float>(j), r);
      r[2] = 0.0f;
      r[3] = 0.5f * static_cast<float>(i);
      r[4] = 0.5f * static_cast<float>(j);
    };
    load(name, layout);
  }

  // The frame at `time`, after the workers finished what it needs.
  std::vector<unsigned char> frameAt(double time) {
    framework.flowTime = time;
    updateFlowView(time);
    waitForFlowView();
    return readFrame();
  }
};

TEST_F(FlowDraw, TheFtleBackgroundGoesThroughTheTransferFunctionsAndIsBlackWithoutData) {
  framework.colormap = "coolwarm";
  // A saddle around (7.5, 2.5) on the right; no velocity at the vertices left of x = 4.75, so the
  // cells left of x = 5 have no data.
  loadFlow("saddle", 2, [](float x, float y, float* r) {
    r[0] = x < 4.75f ? NAN : 0.3f * (x - 7.5f);
    r[1] = -0.3f * (y - 2.5f);
  });
  framework.backgroundChannel = kFtleBackground;
  framework.ftleResolutionX = 101;
  framework.ftleResolutionY = 51;
  framework.rangeMode = 2; // fixed: 0 (blue) to 0.6 (red); the saddle's 0.3 is the middle
  framework.rangeMin = 0.0f;
  framework.rangeMax = 0.6f;
  const std::vector<unsigned char> frame = frameAt(0.0);
  ASSERT_TRUE(flowView().hasFtle);
  const Rgb none = at(frame, 2.0f, 2.5f);
  EXPECT_LT(none.brightest(), 10) << none.r << " " << none.g << " " << none.b;
  const Rgb middle = at(frame, 7.5f, 2.5f);
  EXPECT_GT(middle.r, 150);
  EXPECT_GT(middle.b, 150);
  EXPECT_LT(std::abs(middle.r - middle.b), 60) << "coolwarm's middle: neither blue nor red";
  // Past the range's top: the map's red end.
  framework.rangeMax = 0.1f;
  const Rgb high = at(readFrame(), 7.5f, 2.5f);
  EXPECT_GT(high.r, 150);
  EXPECT_LT(high.b, 100);
}

TEST_F(FlowDraw, LiveParticlesLeaveTrailsInsideTheDomain) {
  loadFlow("stream", 2, [](float, float, float* r) {
    r[0] = 1.0f;
    r[1] = 0.2f;
  });
  framework.showBackground = false;
  const auto bright = [](const std::vector<unsigned char>& frame, int& outside) {
    auto [x0, y0] = project(0.0f, 0.0f, 5.0f, 2.5f);
    auto [x1, y1] = project(10.0f, 5.0f, 5.0f, 2.5f);
    int count = 0;
    outside = 0;
    for (int y = 0; y < kHeight; y += 1) {
      for (int x = 0; x < kWidth; x += 1) {
        if (pixel(frame, x, y).brightest() < 120)
          continue;
        const bool in = x >= std::min(x0, x1) - 3 && x <= std::max(x0, x1) + 3 && y >= std::min(y0, y1) - 3 &&
                        y <= std::max(y0, y1) + 3;
        ++(in ? count : outside);
      }
    }
    return count;
  };
  int outside = 0;
  // The frame's only bright pixels besides the particles are the bars at the bottom: measured
  // without particles first.
  const int bars = bright(frameAt(0.0), outside);
  const int barsOutside = outside;
  framework.showParticles = true;
  framework.particleCount = 300;
  frameAt(0.0);
  const int drawn = bright(frameAt(0.4), outside);
  EXPECT_GT(drawn - bars, 200) << "the particles and their trails";
  EXPECT_EQ(outside, barsOutside) << "nothing of them outside the domain";
}

TEST_F(FlowDraw, PathlinesAreBrightUpToTheTimeShownFaintAfterItAndTheirSeedsAreMarked) {
  framework.stepTime = 4.0f; // times 0 and 4
  loadFlow("stream", 2, [](float, float, float* r) {
    r[0] = 1.0f;
    r[1] = 0.0f;
  });
  framework.showBackground = false;
  framework.showPathlines = true;
  framework.rakeStartX = 2.0f;
  framework.rakeStartY = 1.0f;
  framework.rakeEndX = 2.0f;
  framework.rakeEndY = 4.0f;
  framework.rakeCount = 2;
  const std::vector<unsigned char> frame = frameAt(2.0);
  ASSERT_EQ(flowView().pathlines.size(), 2u);
  for (float y : {1.0f, 4.0f}) {
    SCOPED_TRACE(y);
    const Rgb travelled = at(frame, 3.0f, y), ahead = at(frame, 5.0f, y), seed = at(frame, 2.0f, y);
    const Rgb head = at(frame, 4.0f, y), beyond = at(frame, 7.0f, y);
    EXPECT_GT(travelled.r, 200) << "bright amber where the particle has been";
    EXPECT_GT(travelled.r, travelled.b + 100);
    EXPECT_GT(ahead.r, 40);
    EXPECT_LT(ahead.r, 130) << "faint where it is still to go";
    EXPECT_GT(head.r, 200) << "a dot where it is now";
    EXPECT_GT(std::min({seed.r, seed.g, seed.b}), 200) << "a white marker on the seed";
    EXPECT_LT(beyond.brightest(), 10) << "nothing past the line's end at x = 6";
  }
}

} // namespace
