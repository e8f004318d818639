// The view fitted to the data: a small domain far from the origin fills the window, F fits again
// after a zoom, a resize of a fitted view fits the new size; and the editor with its legend and
// the frame-rate text stays inside windows of every shape.

#include <algorithm>
#include <string>

#include "colormap/bar_geometry.h"
#include "colormap/range_mode.h"
#include "display/offscreen.h"
#include "state/interaction.h"
#include "tests/support/display_fixture.h"

namespace {

class ViewFitGlTest : public DisplayFixture {
protected:
  void SetUp() override {
    DisplayFixture::SetUp();
    framework.controlPanel = &silent_;
    framework.fitView = true;
    framework.showArrows = false;
    framework.colormap = "viridis"; // no colour of it is black: the whole domain is lit
  }

  // Draws a frame and reads what it drew (the window's back buffer or the off-screen picture).
  static std::vector<unsigned char> drawAndRead() {
    drawFrame();
    glFinish();
    const int width = framework.windowWidth;
    const int height = framework.windowHeight;
    std::vector<unsigned char> rgba(static_cast<std::size_t>(width) * height * 4);
    GLint framebuffer = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
    glReadBuffer(framebuffer != 0 ? GL_COLOR_ATTACHMENT0 : GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    return rgba;
  }

  // The columns and rows (from the top) of the lit pixels of the picture above row `belowRow`.
  struct Extent {
    int left = 1 << 20, right = -1, top = 1 << 20, bottom = -1;
    int width() const { return right - left + 1; }
    int height() const { return bottom - top + 1; }
  };
  static Extent litExtent(const std::vector<unsigned char>& rgba, int belowRow) {
    Extent e;
    const int width = framework.windowWidth;
    const int height = framework.windowHeight;
    for (int row = 0; row < std::min(belowRow, height); ++row) {
      for (int x = 0; x < width; ++x) {
        if (pixel(rgba, x, height - 1 - row).brightest() > 20) {
          e.left = std::min(e.left, x);
          e.right = std::max(e.right, x);
          e.top = std::min(e.top, row);
          e.bottom = std::max(e.bottom, row);
        }
      }
    }
    return e;
  }

  SilentLogView silent_;
};

// 0.1 x 0.05 at (1000, 2000): 21 x 11 vertices, pressure rising along x.
DatasetLayout farOffTinyDomain() {
  DatasetLayout layout;
  layout.sizeI = 21;
  layout.sizeJ = 11;
  layout.position = [](int i, int j, float& x, float& y) {
    x = 1000.0f + 0.005f * static_cast<float>(i);
    y = 2000.0f + 0.005f * static_cast<float>(j);
  };
  layout.record = [](int, int i, int j, float* r) {
    r[0] = 1.0f;
    r[1] = r[2] = 0.0f;
    r[3] = static_cast<float>(i);
    r[4] = static_cast<float>(j);
  };
  return layout;
}

TEST_F(ViewFitGlTest, AFarOffTinyDomainFillsTheWindowAndFGoesBackToIt) {
  // The seed's camera: the domain is a few pixels wide.
  framework.fitView = false;
  load("tinyFixed", farOffTinyDomain());
  // Rows above the editor: the legend's letters reach a little above its cap height.
  const int editorTop = editorLayout(kWidth, kHeight).top - 6;
  const Extent fixed = litExtent(drawAndRead(), editorTop);
  EXPECT_LT(fixed.width(), 50);

  framework.restoreDefaults();
  SetUp();
  load("tiny", farOffTinyDomain());
  const auto fitted = drawAndRead();
  const Extent fit = litExtent(fitted, editorTop);
  // 2 : 1 in the region above the editor, 4 percent of 600 pixels from the edges: as wide as the
  // window allows, its aspect kept, nothing cut.
  const int margin = 24;
  EXPECT_NEAR(fit.left, margin, 2);
  EXPECT_NEAR(fit.right, kWidth - 1 - margin, 2);
  EXPECT_NEAR(fit.height(), fit.width() / 2, 3);
  EXPECT_GE(fit.top, margin - 2);
  EXPECT_LT(fit.bottom, editorTop + 6 - margin + 2);
  // The picture is the ramp, from the map's dark violet on the left to its yellow on the right.
  const int middle = (fit.top + fit.bottom) / 2;
  EXPECT_LT(pixel(fitted, fit.left + 1, kHeight - 1 - middle).r, 80);
  EXPECT_GT(pixel(fitted, fit.right - 1, kHeight - 1 - middle).r, 200);

  // Zoomed and panned, the domain moves; F fits it again, at zoom 1.
  framework.fps = 10.0;
  specialKeyEvent(framework, kKeyDown);
  framework.camera[0] += 1.0f;
  EXPECT_NE(litExtent(drawAndRead(), editorTop).left, fit.left);
  EXPECT_TRUE(keyEvent(framework, 'f', false).viewChanged);
  EXPECT_EQ(framework.zoom, 1.0f);
  const Extent again = litExtent(drawAndRead(), editorTop);
  EXPECT_EQ(again.left, fit.left);
  EXPECT_EQ(again.right, fit.right);
  EXPECT_EQ(again.top, fit.top);
}

TEST_F(ViewFitGlTest, AFittedViewFollowsAResizeAPannedOneStays) {
  load("gyre", rampLayout());
  drawAndRead();
  const float fittedScale = framework.viewScale;
  // A fitted view nobody moved: a taller picture fits the domain to its own size.
  std::string reason;
  ASSERT_TRUE(beginOffscreen(600, 900, reason)) << reason;
  const auto tall = drawAndRead();
  const Extent fit = litExtent(tall, editorLayout(600, 900).top - 6);
  EXPECT_NEAR(fit.left, 24, 2);
  EXPECT_NEAR(fit.right, 600 - 1 - 24, 2);
  EXPECT_NE(framework.viewScale, fittedScale);

  // Panned, the view keeps its place through a resize.
  framework.fps = 10.0;
  framework.panning = true;
  motionEvent(framework, framework.lastMouseX + 30, framework.lastMouseY);
  framework.panning = false;
  const float scale = framework.viewScale;
  const float cameraX = framework.camera[0];
  ASSERT_TRUE(beginOffscreen(700, 700, reason)) << reason;
  drawAndRead();
  EXPECT_EQ(framework.viewScale, scale);
  EXPECT_EQ(framework.camera[0], cameraX);
}

// The editor, its legend and the frame-rate text inside square, tall, wide, small and large
// pictures: nothing lit in the outermost columns of the editor's rows, the end labels drawn
// beside the bar's ends, the frame-rate text where the layout puts it.
TEST_F(ViewFitGlTest, TheLegendTheBarsAndTheTextsStayInsideEveryWindow) {
  framework.showFps = true;
  framework.showBackground = true;
  // Wide labels at the bar's ends, half of each beyond them.
  framework.rangeMode = kRangeFixed;
  framework.rangeMin = -123456.0f;
  framework.rangeMax = 123456.0f;
  load("ramp", rampLayout());
  const int sizes[][2] = {{800, 800}, {320, 960}, {960, 320}, {320, 240}, {1200, 400}, {2400, 2400}};
  for (const auto& size : sizes) {
    const int width = size[0], height = size[1];
    SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
    std::string reason;
    ASSERT_TRUE(beginOffscreen(width, height, reason)) << reason;
    const auto picture = drawAndRead();
    const EditorLayout layout = editorLayout(width, height);
    // The editor's rows: from above the legend's name to the bottom edge.
    const int first = std::max(0, layout.top - 4);
    int edge = 0;
    int leftOfBar = 0;
    for (int row = first; row < height; ++row) {
      const int y = height - 1 - row;
      edge += pixel(picture, 0, y).brightest() > 20;
      edge += pixel(picture, width - 1, y).brightest() > 20;
      for (int x = 0; x < layout.barLeft - 1; ++x)
        leftOfBar += pixel(picture, x, y).brightest() > 200 && row < layout.colorTop;
    }
    EXPECT_EQ(edge, 0) << "something of the editor is cut at the window's edge";
    EXPECT_GT(leftOfBar, 0) << "the first label stands beside the bar's start";
    // "000.00 fps": white pixels in its place, and none beyond the right edge to cut.
    const int textWidth =
        glutBitmapLength(GLUT_BITMAP_HELVETICA_18, reinterpret_cast<const unsigned char*>("000.00 fps"));
    const TextPlace place = frameRateTextPlace(width, height, textWidth);
    EXPECT_LE(place.x + textWidth, width);
    int text = 0;
    for (int row = place.baseline - 14; row <= place.baseline; ++row)
      for (int x = place.x; x < place.x + textWidth; ++x)
        text += pixel(picture, x, height - 1 - row).brightest() > 240;
    EXPECT_GT(text, 30) << "the frame-rate text";
  }
}

} // namespace
