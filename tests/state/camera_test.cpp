// Where the display's eye stands: the camera height over a domain and the zoom floor.

#include "state/camera.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

DomainBox box(float width, float height) {
  DomainBox b;
  b.xmax = width;
  b.ymax = height;
  return b;
}

TEST(Camera, HeightIsTwiceTheWholePartOfTheLargerExtentAndAtLeastTwo) {
  struct Case {
    const char* name;
    float width, height;
    float expected;
  } cases[] = {
      {"10 x 5", 10.0f, 5.0f, 20.0f},
      {"7.9 is cut to 7, not rounded to 8", 7.9f, 1.0f, 14.0f},
      {"the larger extent is the height", 2.0f, 3.5f, 6.0f},
      {"decreasing coordinates count by their size", -7.9f, -2.0f, 14.0f},
      {"1.5 x 1.5", 1.5f, 1.5f, 2.0f},
      {"smaller than one unit", 0.5f, 0.25f, 2.0f},
      {"no extent at all", 0.0f, 0.0f, 2.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(cameraHeight(box(c.width, c.height)), c.expected);
  }
}

TEST(Camera, TheZoomFloorKeepsTheEyeBeyondTheNearPlane) {
  for (float height : {2.0f, 6.0f, 14.0f, 20.0f, 2000.0f}) {
    SCOPED_TRACE(height);
    const float floor = minimumZoom(height);
    EXPECT_GT(floor * height, static_cast<float>(kNearPlane));
    EXPECT_LT(floor * height, static_cast<float>(1.2 * kNearPlane)) << "no closer view is taken away";
  }
  // The domain that turned black at zoom 0.45.
  EXPECT_GT(minimumZoom(cameraHeight(box(1.5f, 1.5f))), 0.45f);
}

// Where a fitted domain lands on screen, by the frame's projection: data point (x, y) at world
// ((cx - x) s, 0, (y - cy) s), seen from kFitEyeHeight above (cameraX, cameraZ) through 45 degrees.
struct Pixel {
  double x, y; // from the top-left corner
};
Pixel onScreen(const ViewFit& fit, const DomainBox& b, double x, double y, int width, int height) {
  const double pixels = 0.5 * height / (kFitEyeHeight * std::tan(22.5 * M_PI / 180.0));
  const double worldX = (b.centerX() - x) * fit.scale;
  const double worldZ = (y - b.centerY()) * fit.scale;
  return {0.5 * width + pixels * (fit.cameraX - worldX), 0.5 * height - pixels * (worldZ - fit.cameraZ)};
}

DomainBox at(float x0, float y0, float width, float height) {
  DomainBox b;
  b.xmin = x0;
  b.ymin = y0;
  b.xmax = x0 + width;
  b.ymax = y0 + height;
  return b;
}

TEST(Camera, AFitFillsTheRegionAboveTheEditorKeepingTheAspect) {
  struct Case {
    const char* name;
    DomainBox box;
    int width, height, editorTop;
    bool widthLimited;
  };
  const Case cases[] = {
      {"10 x 10 in 800 x 600", at(0, 0, 10, 10), 800, 600, 483, false},
      {"20 x 10 in 800 x 600", at(0, 0, 20, 10), 800, 600, 483, true},
      {"0.1 x 0.05 at (1000, 2000)", at(1000, 2000, 0.1f, 0.05f), 800, 600, 483, true},
      {"a thousand units, decreasing", at(500, 500, -1000, -1000), 800, 600, 483, false},
      {"tall window", at(0, 0, 20, 10), 400, 1200, 1100, true},
      {"wide window, tall domain", at(0, 0, 1, 8), 1600, 500, 420, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ViewFit fit = fitDomain(c.box, c.width, c.height, c.editorTop);
    const double margin = 0.04 * std::min(c.width, c.height);
    const Pixel low = onScreen(fit, c.box, c.box.xmin, c.box.ymin, c.width, c.height);
    const Pixel high = onScreen(fit, c.box, c.box.xmax, c.box.ymax, c.width, c.height);
    const double left = std::min(low.x, high.x), right = std::max(low.x, high.x);
    const double top = std::min(low.y, high.y), bottom = std::max(low.y, high.y);
    // Inside the region, touching it on the limiting sides, centred in it.
    EXPECT_GE(left, margin - 1e-3);
    EXPECT_LE(right, c.width - margin + 1e-3);
    EXPECT_GE(top, margin - 1e-3);
    EXPECT_LE(bottom, c.editorTop - margin + 1e-3);
    if (c.widthLimited) {
      EXPECT_NEAR(right - left, c.width - 2 * margin, 0.01);
    } else {
      EXPECT_NEAR(bottom - top, c.editorTop - 2 * margin, 0.01);
    }
    EXPECT_NEAR(0.5 * (left + right), 0.5 * c.width, 0.01);
    EXPECT_NEAR(0.5 * (top + bottom), 0.5 * c.editorTop, 0.01);
    // x grows to the right and y upwards.
    EXPECT_EQ(low.x<high.x, c.box.width()> 0);
    EXPECT_EQ(low.y > high.y, c.box.height() > 0);
  }
  // Without extent in one direction the other decides; without any the scale stays 1.
  const ViewFit flat = fitDomain(at(0, 0, 10, 0), 800, 600, 483);
  EXPECT_NEAR(onScreen(flat, at(0, 0, 10, 0), 10, 0, 800, 600).x - onScreen(flat, at(0, 0, 10, 0), 0, 0, 800, 600).x,
              800 - 2 * 24, 0.01);
  EXPECT_EQ(fitDomain(at(3, 3, 0, 0), 800, 600, 483).scale, 1.0f);
  // A window too low for the region above the editor uses its whole height.
  const ViewFit low = fitDomain(at(0, 0, 10, 10), 800, 100, 10);
  EXPECT_GT(low.scale, 0.0f);
  EXPECT_NEAR(onScreen(low, at(0, 0, 10, 10), 0, 0, 800, 100).y, 100 - 4, 0.01);
}

} // namespace
