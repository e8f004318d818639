// drawStreamlines in a real GL window (Xvfb): known lines on a known camera, pixels read back.
// The camera looks straight down as the frame's does, with 10 pixels per world unit: data point
// (x, y) around the centre (0, 0) lands on pixel column 100 + 10 x, row 100 + 10 y (rows count up).

#include <GL/freeglut.h>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "render/streamline_draw.h"
#include "state/framework.h"
#include "streamlines/line_style.h"
#include "streamlines/streamline_store.h"
#include "tests/support/fixture.h"

namespace {

constexpr int kSize = 200;

struct Pixel {
  int r, g, b;
};

class StreamlineDraw : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    int argc = 1;
    char name[] = "streamline_draw_gltest";
    char* argv[] = {name, nullptr};
    glutInit(&argc, argv);
    glutInitDisplayMode(GLUT_RGBA | GLUT_DOUBLE);
    glutInitWindowSize(kSize, kSize);
    window = glutCreateWindow("streamlines");
    glutDisplayFunc([] {});
    for (int k = 0; k < 5; ++k)
      glutMainLoopEvent();
  }
  static void TearDownTestSuite() { glutDestroyWindow(window); }

  void SetUp() override {
    framework.restoreDefaults();
    glutSetWindow(window);
    glViewport(0, 0, kSize, kSize);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-10, 10, -10, 10, -50, 50);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    gluLookAt(0, 20, 0, 0, 0, 0, 0, 0, 1);
    glDisable(GL_BLEND);
    glLineWidth(1.0f);
  }
  void TearDown() override { framework.restoreDefaults(); }

  // A set of the store's list for `integrator`, at time step 1.
  StreamlineSet& setFor(int integrator) {
    framework.integrator = integrator;
    auto& list = integrator == 10   ? framework.streamlines->eulerSets
                 : integrator == 20 ? framework.streamlines->rungeKuttaSets
                                    : framework.streamlines->evenlySpacedSets;
    list.push_back(std::make_unique<StreamlineSet>(nullptr));
    return *list.back();
  }
  // A horizontal line of n points from x0, `spacing` apart, at height y (pixel row 100 + 10 y).
  Streamline& addLine(StreamlineSet& set, int n, float x0, float spacing, float y) {
    Streamline* line = set.newLine();
    for (int k = 0; k < n; ++k)
      line->points.push_back(Point3{x0 + spacing * k, y, 0});
    set.lines.push_back(line);
    return *line;
  }

  // Clears to a grey level, draws time step `step`, and reads the back buffer.
  void draw(float background, int step = 1) {
    glClearColor(background, background, background, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    drawStreamlines(step, 0.0f, 0.0f);
    glFinish();
    pixels.assign(3 * kSize * kSize, 0);
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, kSize, kSize, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    glutSwapBuffers();
  }
  Pixel at(int column, int row) const {
    const unsigned char* p = &pixels[3 * (row * kSize + column)];
    return Pixel{p[0], p[1], p[2]};
  }
  // Rows lit (any channel above `level`) in a pixel column.
  int thickness(int column, int level = 20) const {
    int lit = 0;
    for (int row = 0; row < kSize; ++row) {
      const Pixel p = at(column, row);
      if (p.r > level || p.g > level || p.b > level)
        ++lit;
    }
    return lit;
  }

  inline static int window = 0;
  std::vector<unsigned char> pixels;
};

// Pixel column of data x.
int columnOf(float x) {
  return static_cast<int>(std::floor(100.0f + 10.0f * x));
}
constexpr int kRow = 100; // lines at y = 0.05 run through the middle of pixel row 100

void expectPixel(const Pixel& p, int r, int g, int b, int tolerance = 3) {
  EXPECT_NEAR(p.r, r, tolerance);
  EXPECT_NEAR(p.g, g, tolerance);
  EXPECT_NEAR(p.b, b, tolerance);
}

void expectWhiteOpaqueStateAfterwards() {
  GLfloat colour[4], width = 0;
  glGetFloatv(GL_CURRENT_COLOR, colour);
  glGetFloatv(GL_LINE_WIDTH, &width);
  EXPECT_EQ(glIsEnabled(GL_BLEND), GL_FALSE);
  EXPECT_EQ(width, 1.0f);
  EXPECT_EQ(colour[0], 1.0f);
  EXPECT_EQ(colour[1], 1.0f);
  EXPECT_EQ(colour[2], 1.0f);
  EXPECT_EQ(colour[3], 1.0f);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(StreamlineDraw, EulerAndRungeKuttaLinesAreOpaqueWhiteWhateverTheStyle) {
  for (int integrator : {10, 20}) {
    SCOPED_TRACE(integrator);
    framework.restoreDefaults();
    StreamlineSet& set = setFor(integrator);
    addLine(set, 3, -5, 5, 0.05f);
    framework.streamlineStyle = kStyleNormalLines;
    framework.streamlineColor[0] = 1;
    framework.streamlineColor[1] = framework.streamlineColor[2] = 0;
    framework.streamlineAlpha = 0.2f;
    draw(0.25f);
    for (float x : {-4.0f, 0.0f, 4.0f})
      expectPixel(at(columnOf(x), kRow), 255, 255, 255);
    expectPixel(at(columnOf(0), kRow + 5), 64, 64, 64); // beside the line: the background
    EXPECT_EQ(thickness(columnOf(0), 100), 1);
    expectWhiteOpaqueStateAfterwards();
    // No set for time step 2: nothing drawn.
    draw(0.25f, 2);
    expectPixel(at(columnOf(0), kRow), 64, 64, 64);
  }
  // An unknown method draws nothing.
  framework.restoreDefaults();
  addLine(setFor(10), 3, -5, 5, 0.05f);
  framework.integrator = 40;
  draw(0.0f);
  expectPixel(at(columnOf(0), kRow), 0, 0, 0);
}

TEST_F(StreamlineDraw, NormalLinesAddTheChosenColourTimesAlpha) {
  StreamlineSet& set = setFor(30);
  addLine(set, 3, -5, 5, 0.05f);
  addLine(set, 1, 0, 1, 3.05f); // a single point is not drawn
  framework.streamlineStyle = kStyleNormalLines;
  framework.streamlineColor[0] = 1;
  framework.streamlineColor[1] = framework.streamlineColor[2] = 0;
  struct Case {
    float alpha, background;
    Pixel expected;
  };
  const Case cases[] = {
      {1.0f, 0.0f, {255, 0, 0}},    // pure red over black
      {1.0f, 0.25f, {255, 64, 64}}, // lighter over a background: added, not replacing
      {0.5f, 0.25f, {192, 64, 64}}, // half of the red added
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.alpha);
    framework.streamlineAlpha = c.alpha;
    draw(c.background);
    for (float x : {-4.5f, 0.0f, 4.5f})
      expectPixel(at(columnOf(x), kRow), c.expected.r, c.expected.g, c.expected.b);
    const int bg = static_cast<int>(std::lround(c.background * 255));
    expectPixel(at(columnOf(0), 130), bg, bg, bg);
    expectWhiteOpaqueStateAfterwards();
  }
  // An unknown style is drawn like normal lines.
  framework.streamlineStyle = 107;
  framework.streamlineAlpha = 1.0f;
  draw(0.0f);
  expectPixel(at(columnOf(0), kRow), 255, 0, 0);
}

TEST_F(StreamlineDraw, TextureGenerationShadesEachPointWithF1OrF2) {
  // 16 points one unit apart from x = -7.5: point j on column 25 + 10 j.
  StreamlineSet& set = setFor(30);
  addLine(set, 16, -7.5f, 1.0f, 0.05f);
  framework.streamlineStyle = kStyleTextureGeneration;
  framework.streamlineAlpha = 1.0f;
  for (int function : {kFunctionF1, kFunctionF2}) {
    SCOPED_TRACE(function);
    framework.styleFunction = function;
    draw(0.0f);
    // Points 0..14, each half a pixel into the segment after it: within 5 % of the point's grey.
    // (The last pixel of a line is not drawn, so point 15 is checked a pixel before it.)
    for (int j = 0; j < 15; ++j) {
      SCOPED_TRACE(j);
      const int grey = static_cast<int>(std::lround(255 * textureGrey(function, j)));
      const Pixel p = at(25 + 10 * j, kRow);
      EXPECT_NEAR(p.r, grey, 14);
      EXPECT_EQ(p.r, p.g);
      EXPECT_EQ(p.g, p.b);
    }
    const float last = 0.9f * textureGrey(function, 15) + 0.1f * textureGrey(function, 14);
    EXPECT_NEAR(at(25 + 150 - 1, kRow).r, 255 * last, 14);
  }
  // "f2" rises to white at point 14 and drops to black at 15; "f1" repeats after 7 points.
  EXPECT_NEAR(textureGrey(kFunctionF2, 14), 1.0f, 1e-6f);
  EXPECT_EQ(textureGrey(kFunctionF2, 15), 0.0f);
  EXPECT_NEAR(textureGrey(kFunctionF1, 7), textureGrey(kFunctionF1, 0), 1e-6f);
  // Alpha scales the grey that is added.
  framework.styleFunction = kFunctionF2;
  framework.streamlineAlpha = 0.5f;
  draw(0.0f);
  EXPECT_NEAR(at(25 + 10 * 14, kRow).r, 128, 10);
}

TEST_F(StreamlineDraw, TaperingDrawsEachSegmentAsWideAsItsWidthAndFades) {
  StreamlineSet& set = setFor(30);
  // Segments of 6 units: 1 and 2 at widths 5 and 1; segment 3 has width 0 and keeps 1.
  Streamline& line = addLine(set, 4, -9, 6, 0.05f);
  line.widths = {5.0f, 1.0f, 0.0f};
  Streamline& second = addLine(set, 2, -3, 6, 5.05f); // first width 0: the width in force stays
  second.widths = {0.0f};
  framework.streamlineStyle = kStyleTapering;
  framework.streamlineAlpha = 0.25f;
  draw(0.0f);
  EXPECT_EQ(thickness(columnOf(-6)), 5);
  EXPECT_EQ(thickness(columnOf(0)), 1 + 1); // segment 2 and the second line above it
  EXPECT_EQ(thickness(columnOf(6)), 1);
  // Full white at a segment's start, a quarter at its end.
  EXPECT_GT(at(columnOf(-8.8f), kRow).r, 240);
  EXPECT_LT(at(columnOf(-3.2f), kRow).r, 80);
  EXPECT_GT(at(columnOf(-3.2f), kRow).r, 55);
  expectWhiteOpaqueStateAfterwards();
}

TEST_F(StreamlineDraw, GlyphMappingRepeatsAWedgeOfWidthsOneToSeven) {
  StreamlineSet& set = setFor(30);
  addLine(set, 10, -9, 2, 0.05f); // 9 segments of 2 units
  framework.streamlineStyle = kStyleGlyphMapping;
  framework.streamlineAlpha = 1.0f;
  draw(0.0f);
  const int expected[] = {1, 2, 3, 4, 5, 6, 7, 7, 1};
  for (int j = 1; j <= 9; ++j) {
    SCOPED_TRACE(j);
    EXPECT_EQ(thickness(columnOf(-9 + 2 * j - 1)), expected[j - 1]);
  }
  expectWhiteOpaqueStateAfterwards();
}

TEST_F(StreamlineDraw, CallerStateComesBack) {
  StreamlineSet& set = setFor(30);
  addLine(set, 3, -5, 5, 0.05f);
  framework.streamlineStyle = kStyleTapering;
  set.lines[0]->widths = {3, 3};
  glEnable(GL_DEPTH_TEST);
  glBlendFunc(GL_ONE, GL_ZERO);
  draw(0.0f);
  GLint source = 0, destination = 0;
  glGetIntegerv(GL_BLEND_SRC, &source);
  glGetIntegerv(GL_BLEND_DST, &destination);
  EXPECT_EQ(source, GL_ONE);
  EXPECT_EQ(destination, GL_ZERO);
  EXPECT_EQ(glIsEnabled(GL_DEPTH_TEST), GL_TRUE);
  glDisable(GL_DEPTH_TEST);
  expectWhiteOpaqueStateAfterwards();
}

} // namespace

namespace {

// The tapering and glyph-mapping picture drawn one segment at a time (data point (x, y) at the GL
// vertex (-x, 0, y), as worldPosition places it around the centre (0, 0)), each segment with its own
// glBegin / glEnd and line width, as the batched drawing must reproduce it.
void drawPerSegment(const StreamlineSet& set, int style, float alpha) {
  glPushAttrib(GL_COLOR_BUFFER_BIT | GL_ENABLE_BIT | GL_LINE_BIT | GL_LIGHTING_BIT);
  glShadeModel(GL_SMOOTH);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE);
  float width = 1.0f;
  for (const Streamline* line : set.lines) {
    for (std::size_t j = 1; j < line->points.size(); ++j) {
      width = segmentWidth(style, *line, static_cast<int>(j), width);
      glLineWidth(width);
      glBegin(GL_LINES);
      glColor4f(1, 1, 1, 1);
      glVertex3f(-line->points[j - 1].x, 0, line->points[j - 1].y);
      glColor4f(1, 1, 1, alpha);
      glVertex3f(-line->points[j].x, 0, line->points[j].y);
      glEnd();
    }
  }
  glPopAttrib();
  glColor3f(1, 1, 1);
}

} // namespace

TEST_F(StreamlineDraw, BatchedTaperingAndGlyphsGiveThePerSegmentPicture) {
  StreamlineSet& set = setFor(30);
  // Curved, crossing lines (overlaps add up) with widths from 0 to 4, fractions included.
  for (int n = 0; n < 12; ++n) {
    Streamline* line = set.newLine();
    for (int k = 0; k < 40; ++k) {
      const float s = 0.4f * static_cast<float>(k);
      line->points.push_back(Point3{-8.0f + s, -7.0f + 1.2f * n + 2.0f * std::sin(0.5f * s + n), 0});
      if (k > 0)
        line->widths.push_back(k % 9 == 0 ? 0.0f : std::fmod(0.37f * static_cast<float>(k * (n + 1)), 4.0f));
    }
    set.lines.push_back(line);
  }
  for (int style : {kStyleTapering, kStyleGlyphMapping}) {
    for (float alpha : {1.0f, 0.35f}) {
      SCOPED_TRACE(style);
      SCOPED_TRACE(alpha);
      framework.streamlineStyle = style;
      framework.streamlineAlpha = alpha;
      draw(0.1f);
      const std::vector<unsigned char> batched = pixels;
      glClearColor(0.1f, 0.1f, 0.1f, 1.0f);
      glClear(GL_COLOR_BUFFER_BIT);
      drawPerSegment(set, style, alpha);
      glFinish();
      glReadPixels(0, 0, kSize, kSize, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
      glutSwapBuffers();
      int lit = 0, differing = 0;
      for (std::size_t k = 0; k < pixels.size(); ++k) {
        lit += pixels[k] > 40 ? 1 : 0;
        differing += std::abs(pixels[k] - batched[k]) > 2 ? 1 : 0;
      }
      EXPECT_GT(lit, 3000) << "the lines are drawn";
      EXPECT_EQ(differing, 0);
    }
  }
}
