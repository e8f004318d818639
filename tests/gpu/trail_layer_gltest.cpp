// The live particles' trail picture in a real GL window: a stroke fades with every paint after it
// and is gone completely after enough of them (nothing lingers at the bottom of 8 bits), the
// picture lies over the frame, and the framebuffer the frame draws into is left bound.

#include <cmath>

#include "gpu/trail_layer.h"
#include "tests/support/display_fixture.h"

namespace {

using TrailLayerGlTest = DisplayFixture;

// A horizontal line across the middle of the viewport, drawn in clip coordinates.
void middleLine() {
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
  glBegin(GL_LINES);
  glVertex2f(-0.5f, 0.001f);
  glVertex2f(0.5f, 0.001f);
  glEnd();
  glPopMatrix();
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
}

// The grey level at the middle of the frame with the layer laid over black.
int middleOfLayer(int width = 800, int height = 600) { // the fixture's window
  glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  drawTrailLayer();
  glFinish();
  unsigned char rgba[4 * 5];
  glReadBuffer(GL_BACK);
  glReadPixels(width / 2 - 2, height / 2, 5, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
  int brightest = 0;
  for (int k = 0; k < 5; ++k)
    brightest = std::max(brightest, static_cast<int>(rgba[4 * k]));
  return brightest;
}

TEST_F(TrailLayerGlTest, AStrokeFadesWithEveryPaintAfterItAndIsThenGoneCompletely) {
  ASSERT_TRUE(trailLayerAvailable());
  clearTrailLayer(kWidth, kHeight);
  EXPECT_EQ(middleOfLayer(), 0);
  paintTrailLayer(kWidth, kHeight, 0.5f, middleLine);
  GLint bound = -1;
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &bound);
  EXPECT_EQ(bound, 0) << "the window's framebuffer is bound again";
  const int fresh = middleOfLayer();
  EXPECT_GT(fresh, 250);
  int level = fresh;
  for (int paint = 1; paint <= 3; ++paint) {
    SCOPED_TRACE(paint);
    paintTrailLayer(kWidth, kHeight, 0.5f, [] {});
    const int now = middleOfLayer();
    EXPECT_NEAR(now, level / 2 - 1, 2) << "half, less one step";
    level = now;
  }
  for (int paint = 0; paint < 10; ++paint)
    paintTrailLayer(kWidth, kHeight, 0.5f, [] {});
  EXPECT_EQ(middleOfLayer(), 0) << "nothing lingers";
  // At a slow fade too: 0.9 of a few 8-bit steps rounds back up, the step less takes it down.
  paintTrailLayer(kWidth, kHeight, 0.9f, middleLine);
  EXPECT_GT(middleOfLayer(), 250);
  for (int paint = 0; paint < 100; ++paint)
    paintTrailLayer(kWidth, kHeight, 0.9f, [] {});
  EXPECT_EQ(middleOfLayer(), 0) << "nothing lingers at a slow fade";
  // A stroke, then another size: the picture starts empty.
  paintTrailLayer(kWidth, kHeight, 0.9f, middleLine);
  EXPECT_GT(middleOfLayer(), 250);
  paintTrailLayer(kWidth / 2, kHeight / 2, 0.9f, [] {});
  clearTrailLayer(kWidth, kHeight);
  EXPECT_EQ(middleOfLayer(), 0);
}

} // namespace
