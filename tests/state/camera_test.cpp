// Where the display's eye stands: the camera height over a domain and the zoom floor.

#include "state/camera.h"

#include <gtest/gtest.h>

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

} // namespace
