// The transfer-function bars drawn into a real GLUT window with the display's projection, read
// back from the back buffer, and compared with the pixel geometry the mouse handling uses.

#include <GL/glew.h>
#include <GL/freeglut.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "colormap/bar_geometry.h"
#include "display/display_window.h"
#include "render/transfer_bars.h"
#include "state/framework.h"
#include "tests/support/fixture.h"

namespace {

struct Rgb {
  float r, g, b;
};

// The clear colour: a blue that nothing of the bars uses.
constexpr Rgb kBackground{0.0f, 0.0f, 0.6f};

struct Frame {
  int width = 0;
  int height = 0;
  std::vector<unsigned char> rgba; // bottom row first, as GL reads it

  // Pixel at column x and row y counted from the top, as GLUT reports the mouse.
  Rgb at(int x, int y) const {
    const int row = height - 1 - y;
    const unsigned char* p = &rgba[4 * (static_cast<std::size_t>(row) * width + x)];
    return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f};
  }
};

::testing::AssertionResult near(const Rgb& actual, const Rgb& expected, float tolerance = 0.03f) {
  if (std::abs(actual.r - expected.r) <= tolerance && std::abs(actual.g - expected.g) <= tolerance &&
      std::abs(actual.b - expected.b) <= tolerance) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << "pixel (" << actual.r << ", " << actual.g << ", " << actual.b
                                       << "), expected (" << expected.r << ", " << expected.g << ", " << expected.b
                                       << ")";
}

bool isGrey(const Rgb& c, float level, float tolerance = 0.03f) {
  return std::abs(c.r - level) <= tolerance && std::abs(c.g - level) <= tolerance && std::abs(c.b - level) <= tolerance;
}

void noDisplay() {}

struct Size {
  int width, height;
  float cameraX, cameraZ, zoom; // a pan and zoom must not move the bars in the window
};

void PrintTo(const Size& size, std::ostream* out) {
  *out << size.width << " x " << size.height << ", camera (" << size.cameraX << ", " << size.cameraZ << "), zoom "
       << size.zoom;
}

class TransferBarsGlTest : public ::testing::TestWithParam<Size> {
protected:
  static void SetUpTestSuite() { ASSERT_TRUE(initGlut()); }

  void SetUp() override {
    framework.restoreDefaults();
    const Size size = GetParam();
    framework.camera = {size.cameraX, 20.0f, size.cameraZ};
    framework.zoom = size.zoom;
    glutInitWindowSize(size.width, size.height);
    glutInitDisplayMode(GLUT_RGBA | GLUT_DOUBLE | GLUT_ALPHA | GLUT_DEPTH);
    window_ = glutCreateWindow("Display Window");
    glutDisplayFunc(noDisplay);
    for (int k = 0; k < 5; ++k)
      glutMainLoopEvent();
    reshape(size.width, size.height);
    glShadeModel(GL_SMOOTH);
  }

  void TearDown() override {
    glutDestroyWindow(window_);
    glutMainLoopEvent();
    framework.restoreDefaults();
  }

  // One frame of the bars alone, with the camera of the frame renderer, read before the swap.
  Frame draw() {
    const std::size_t colorCount = framework.colorPoints.size();
    const std::size_t alphaCount = framework.alphaPoints.size();
    glClearColor(kBackground.r, kBackground.g, kBackground.b, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    const auto& eye = framework.camera;
    gluLookAt(eye[0], eye[1] * framework.zoom, eye[2], eye[0], 0.0, eye[2], 0.0, 0.0, 1.0);
    addEndPoints();
    drawTransferFunctionBars();
    removeEndPoints();
    glFinish();
    EXPECT_EQ(framework.colorPoints.size(), colorCount) << "the end points must go after the frame";
    EXPECT_EQ(framework.alphaPoints.size(), alphaCount);

    Frame frame;
    frame.width = framework.windowWidth;
    frame.height = framework.windowHeight;
    frame.rgba.resize(static_cast<std::size_t>(frame.width) * frame.height * 4);
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, frame.width, frame.height, GL_RGBA, GL_UNSIGNED_BYTE, frame.rgba.data());
    glutSwapBuffers();
    return frame;
  }

  int column(float position) const {
    return static_cast<int>(std::floor(projectedPixelX(barOffsetX(position), GetParam().width, GetParam().height)));
  }
  int row(float depthOffset) const {
    return static_cast<int>(std::floor(projectedPixelY(depthOffset, GetParam().width, GetParam().height)));
  }
  int gradientRow() const { return row((kColorBarLow + kColorBarHigh) * 0.5f); }
  // Pixels per world unit on the bars' plane.
  double scale() const {
    return projectedPixelY(-1.0f, GetParam().width, GetParam().height) -
           projectedPixelY(0.0f, GetParam().width, GetParam().height);
  }

  int window_ = 0;
};

TEST_P(TransferBarsGlTest, WithoutPointsTheColourBarRunsFromWhiteToBlackInAWhiteFrame) {
  const Frame frame = draw();
  for (int p : {3, 25, 50, 75, 97}) {
    SCOPED_TRACE("position " + std::to_string(p));
    const float level = 1.0f - p / 100.0f;
    EXPECT_TRUE(near(frame.at(column(static_cast<float>(p)), gradientRow()), {level, level, level}, 0.04f));
  }
  // Outside the bar's ends: background.
  EXPECT_TRUE(near(frame.at(column(0.0f) - 3, gradientRow()), kBackground));
  EXPECT_TRUE(near(frame.at(column(100.0f) + 3, gradientRow()), kBackground));

  // Across the dark end, the frame's upper and lower lines are white.
  const int x = column(95.0f);
  int whiteRows = 0;
  for (int y = row(kColorBarHigh) - 2; y <= row(kColorBarLow) + 2; ++y)
    whiteRows += isGrey(frame.at(x, y), 1.0f);
  EXPECT_EQ(whiteRows, 2);

  // No markers: the marker rows above and below the bar are empty, the alpha row too.
  const EditorLayout layout = editorLayout(GetParam().width, GetParam().height);
  for (int cx = layout.barLeft; cx <= layout.barRight; cx += 7) {
    EXPECT_TRUE(near(frame.at(cx, row(kColorMarkerTop - 0.05f)), kBackground)) << "column " << cx;
    EXPECT_TRUE(near(frame.at(cx, row(kAlphaMarkerTop - 0.1f)), kBackground)) << "column " << cx;
  }
}

TEST_P(TransferBarsGlTest, RedPointAtFiftySplitsTheGradientAndGetsAMarker) {
  framework.colorPoints = {ControlPoint{255, 0, 0, 255, 50}};
  Frame frame = draw();
  EXPECT_TRUE(near(frame.at(column(25.0f), gradientRow()), {1.0f, 0.5f, 0.5f}, 0.04f));
  EXPECT_TRUE(near(frame.at(column(75.0f), gradientRow()), {0.5f, 0.0f, 0.0f}, 0.04f));

  // The marker is centred at camera x + 0.5, 0.08 wide, above and below the bar.
  const double centre = projectedPixelX(0.5f, GetParam().width, GetParam().height);
  const double half = 0.04 * scale();
  const int markerRow = row(kColorMarkerTop - 0.05f);
  EXPECT_TRUE(near(frame.at(static_cast<int>(centre), markerRow), {1.0f, 0.0f, 0.0f}));
  EXPECT_TRUE(near(frame.at(static_cast<int>(centre - half + 2), markerRow), {1.0f, 0.0f, 0.0f}));
  EXPECT_TRUE(near(frame.at(static_cast<int>(centre + half - 2), markerRow), {1.0f, 0.0f, 0.0f}));
  EXPECT_TRUE(near(frame.at(static_cast<int>(centre - half - 3), markerRow), kBackground));
  EXPECT_TRUE(near(frame.at(static_cast<int>(centre + half + 3), markerRow), kBackground));

  // The mouse picks the marker where it is drawn.
  const EditorLayout layout = editorLayout(GetParam().width, GetParam().height);
  EXPECT_EQ(pickControlPoint(framework.colorPoints, static_cast<int>(centre), framework.markerWidth, layout), 0);
  EXPECT_TRUE(inColorBar(layout, static_cast<int>(centre), markerRow + 4));

  // Its outline: grey, white while hovered.
  auto outlineLevels = [&](const Frame& f) {
    std::vector<float> levels;
    const int top = row(kColorMarkerTop);
    for (int y = top - 2; y <= top + 2; ++y) {
      const Rgb c = f.at(static_cast<int>(centre), y);
      if (std::abs(c.r - c.g) < 0.05f && std::abs(c.g - c.b) < 0.05f)
        levels.push_back(c.r);
    }
    return levels;
  };
  std::vector<float> levels = outlineLevels(frame);
  ASSERT_FALSE(levels.empty()) << "no outline on the marker's upper edge";
  EXPECT_NEAR(*std::max_element(levels.begin(), levels.end()), 0.5f, 0.03f);
  framework.hoverColorIndex = 0;
  levels = outlineLevels(draw());
  ASSERT_FALSE(levels.empty());
  EXPECT_NEAR(*std::max_element(levels.begin(), levels.end()), 1.0f, 0.03f);
}

TEST_P(TransferBarsGlTest, AlphaMarkersShowTheirAlphaAndALevelIndicator) {
  framework.markerHeight = 0.2f; // the whole marker inside the window
  framework.alphaPoints = {ControlPoint{255, 255, 255, 0, 30}, ControlPoint{255, 255, 255, 255, 70}};
  const Frame frame = draw();
  const float zh = kAlphaMarkerTop;
  const float zl = kAlphaMarkerTop - 0.2f;
  const int middle = row((zh + zl) * 0.5f);

  // Alpha 0: a black marker, its white indicator at the bottom.
  const int clear = column(30.0f);
  EXPECT_TRUE(near(frame.at(clear, middle), {0.0f, 0.0f, 0.0f}));
  int whiteBottom = 0, whiteTop = 0;
  for (int y = row(zl + 0.04f) - 1; y <= row(zl) + 1; ++y)
    whiteBottom += isGrey(frame.at(clear, y), 1.0f);
  for (int y = row(zh) + 2; y <= row(zh - 0.04f) + 1; ++y)
    whiteTop += isGrey(frame.at(clear, y), 1.0f);
  EXPECT_GE(whiteBottom, 1);
  EXPECT_EQ(whiteTop, 0);

  // Alpha 255: a white marker, its black indicator at the top.
  const int opaque = column(70.0f);
  EXPECT_TRUE(near(frame.at(opaque, middle), {1.0f, 1.0f, 1.0f}));
  int blackTop = 0, blackBottom = 0;
  for (int y = row(zh) - 1; y <= row(zh - 0.04f) + 1; ++y)
    blackTop += isGrey(frame.at(opaque, y), 0.0f);
  for (int y = row(zl + 0.04f) - 1; y <= row(zl) - 2; ++y)
    blackBottom += isGrey(frame.at(opaque, y), 0.0f);
  EXPECT_GE(blackTop, 1);
  EXPECT_EQ(blackBottom, 0);

  // The alpha bar of the mouse reaches the markers as drawn.
  const EditorLayout layout = editorLayout(GetParam().width, GetParam().height);
  EXPECT_EQ(pickControlPoint(framework.alphaPoints, opaque, framework.markerWidth, layout), 1);
  EXPECT_TRUE(inAlphaBar(layout, opaque, middle));
}

INSTANTIATE_TEST_SUITE_P(Windows, TransferBarsGlTest,
                         ::testing::Values(Size{800, 600, 0.0f, 0.0f, 1.0f}, Size{1024, 768, 3.0f, -2.0f, 0.5f},
                                           Size{640, 480, -1.5f, 4.0f, 2.0f}),
                         [](const auto& info) {
                           return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
                         });

} // namespace
