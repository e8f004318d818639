// Frames of the display window read back from the back buffer: the background through the
// transfer functions, the channel switch, the animation over time steps and the guards for
// loads the display cannot show in full.

#include <algorithm>
#include <regex>
#include <string>

#include "dataset/dataset.h"
#include "display/background_rebuild.h"
#include "gpu/transfer_textures.h"
#include "state/camera.h"
#include "tests/support/display_fixture.h"

namespace {

using RenderGlTest = DisplayFixture;

TEST_F(RenderGlTest, PressureRisingWithXFadesFromWhiteOnTheLeftToBlackOnTheRight) {
  load("ramp", rampLayout());
  const auto frame = readFrame();

  // Data x grows to the right of the window.
  EXPECT_LT(project(0, 2.5f, 5, 2.5f).first + 200, project(10, 2.5f, 5, 2.5f).first);
  const Rgb left = at(frame, 0.3f, 2.5f);
  const Rgb right = at(frame, 9.7f, 2.5f);
  EXPECT_GT(left.brightest(), 225);
  EXPECT_LT(right.brightest(), 30);
  // Grey all along, falling steadily from left to right.
  int previous = 256;
  for (float x = 0.5f; x < 10.0f; x += 1.0f) {
    SCOPED_TRACE(testing::Message() << "x = " << x);
    const Rgb c = at(frame, x, 2.5f);
    EXPECT_NEAR(c.r, c.g, 2);
    EXPECT_NEAR(c.r, c.b, 2);
    EXPECT_LT(c.r, previous);
    previous = c.r;
    EXPECT_NEAR(c.r, 255.0 * (1.0 - x / 10.0), 20);
  }
  // Pressure does not change along y.
  EXPECT_NEAR(at(frame, 5, 0.5f).r, at(frame, 5, 4.5f).r, 4);
  // Outside the domain the window stays black.
  EXPECT_EQ(at(frame, 5, 8).brightest(), 0);
}

TEST_F(RenderGlTest, ChannelThirtyShowsTemperatureAndFortyPressure) {
  load("channels", rampLayout());
  framework.backgroundChannel = 30;
  auto frame = readFrame();
  // Temperature is y: white at the bottom, dark at the top, the same across x.
  EXPECT_GT(at(frame, 5, 0.2f).r, 225);
  EXPECT_LT(at(frame, 5, 4.8f).r, 30);
  EXPECT_NEAR(at(frame, 1, 2.5f).r, at(frame, 9, 2.5f).r, 4);

  framework.backgroundChannel = 40;
  frame = readFrame();
  EXPECT_NEAR(at(frame, 5, 0.2f).r, at(frame, 5, 4.8f).r, 4);
  EXPECT_GT(at(frame, 0.3f, 2.5f).r, 225);

  // Any other value shows temperature, as 30 does.
  framework.backgroundChannel = 35;
  frame = readFrame();
  EXPECT_GT(at(frame, 5, 0.2f).r, 225);
  EXPECT_LT(at(frame, 5, 4.8f).r, 30);
}

TEST_F(RenderGlTest, BothBuildersPlaceRowsColumnsAndChannelsOnNonSquareTextures) {
  // 0..10 x 0..5 with pressure = x and temperature = y, on grids far from square. Each builder
  // and lattice must show pressure falling from left to right, the same all the way up, and
  // temperature falling from bottom to top, the same all the way across; a texture uploaded
  // with its sides exchanged, or the channels exchanged, shows neither.
  struct Case {
    const char* name;
    bool equidistant;
    int width, height; // resampled lattice
    int sizeI, sizeJ;  // grid vertices
  } cases[] = {
      {"resampled, wide lattice", false, 40, 10, 21, 11},
      {"resampled, tall lattice", false, 10, 40, 21, 11},
      {"equidistant, 41 x 6 vertices", true, 250, 250, 41, 6},
      {"equidistant, 6 x 41 vertices", true, 250, 250, 6, 41},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    framework.equidistantGrid = c.equidistant;
    framework.textureWidth = c.width;
    framework.textureHeight = c.height;
    DatasetLayout layout = rampLayout();
    layout.sizeI = c.sizeI;
    layout.sizeJ = c.sizeJ;
    const float stepX = 10.0f / static_cast<float>(c.sizeI - 1);
    const float stepY = 5.0f / static_cast<float>(c.sizeJ - 1);
    layout.position = [=](int i, int j, float& x, float& y) {
      x = stepX * static_cast<float>(i);
      y = stepY * static_cast<float>(j);
    };
    layout.record = [=](int, int i, int j, float* r) {
      r[0] = 1.0f;
      r[1] = r[2] = 0.0f;
      r[3] = stepX * static_cast<float>(i);
      r[4] = stepY * static_cast<float>(j);
    };
    load(std::string("nonsquare") + std::to_string(&c - cases), layout);
    // Built by the load's workers, then again on the display's thread, as a change of the range
    // mode in the panel rebuilds them.
    for (bool rebuilt : {false, true}) {
      SCOPED_TRACE(rebuilt ? "rebuilt on the display's thread" : "built by the load");
      if (rebuilt)
        rebuildBackgrounds();
      framework.backgroundChannel = 40;
      auto frame = readFrame();
      for (float x : {1.0f, 3.0f, 5.0f, 7.0f, 9.0f}) {
        SCOPED_TRACE(testing::Message() << "pressure at x = " << x);
        for (float y : {0.75f, 2.5f, 4.25f})
          EXPECT_NEAR(at(frame, x, y).r, 255.0 * (1.0 - x / 10.0), 30) << "y = " << y;
        EXPECT_NEAR(at(frame, x, 0.75f).r, at(frame, x, 4.25f).r, 6);
      }
      framework.backgroundChannel = 30;
      frame = readFrame();
      for (float y : {0.75f, 2.5f, 4.25f}) {
        SCOPED_TRACE(testing::Message() << "temperature at y = " << y);
        for (float x : {1.0f, 5.0f, 9.0f})
          EXPECT_NEAR(at(frame, x, y).r, 255.0 * (1.0 - y / 5.0), 30) << "x = " << x;
        EXPECT_NEAR(at(frame, 1.0f, y).r, at(frame, 9.0f, y).r, 6);
      }
    }
  }
}

TEST_F(RenderGlTest, ADatasetOfOneRowLoadsAndDraws) {
  for (bool equidistant : {false, true}) {
    SCOPED_TRACE(equidistant ? "equidistant" : "resampled");
    framework.equidistantGrid = equidistant;
    DatasetLayout row = rampLayout(2);
    row.sizeJ = 1;
    framework.showArrows = true;
    load(equidistant ? "rowequidistant" : "rowresampled", row);
    EXPECT_EQ(framework.timeStepCount, 2);
    EXPECT_NE(framework.pressureTextures[1], 0u);
    readFrame();
    EXPECT_EQ(framework.camera[1], 20.0f);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  }
}

TEST_F(RenderGlTest, AWindowReshapedToNoHeightKeepsOneRow) {
  load("flat", rampLayout());
  reshape(kWidth, 0);
  EXPECT_EQ(framework.windowWidth, kWidth);
  EXPECT_EQ(framework.windowHeight, 1);
  GLint viewport[4] = {};
  glGetIntegerv(GL_VIEWPORT, viewport);
  EXPECT_EQ(viewport[2], kWidth);
  EXPECT_EQ(viewport[3], 1);
  readFrame();
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  reshape(kWidth, kHeight);
}

TEST_F(RenderGlTest, AnEditedColourPointChangesThePictureAfterSorting) {
  load("colour", rampLayout());
  const Rgb before = at(readFrame(), 5, 2.5f);
  EXPECT_NEAR(before.r, before.g, 2);

  framework.colorPoints.push_back({255, 0, 0, 255, 50});
  framework.colorPoints.push_back({0, 0, 255, 255, 10});
  sortColorPoints();
  ASSERT_EQ(framework.colorPoints.size(), 2u);
  EXPECT_EQ(framework.colorPoints[0].position, 10);

  const auto frame = readFrame();
  const Rgb middle = at(frame, 5, 2.5f); // value 0.5: the red point
  EXPECT_GT(middle.r, 220);
  EXPECT_LT(middle.g, 35);
  EXPECT_LT(middle.b, 35);
  const Rgb tenth = at(frame, 1, 2.5f); // value 0.1: the blue point
  EXPECT_GT(tenth.b, 200);
  EXPECT_LT(tenth.r, 60);
}

TEST_F(RenderGlTest, AlphaPointsSetHowStronglyEachValueRangeShows) {
  load("alpha", rampLayout());
  // Before any alpha point the colour map shows at full strength.
  EXPECT_GT(at(readFrame(), 0.3f, 2.5f).r, 225);

  framework.alphaPoints.push_back({255, 255, 255, 255, 30});
  sortAlphaPoints();
  auto frame = readFrame();
  // Opacity rises from 0 at value 0 to 1 at value 0.3, then falls to 0 at value 1.
  EXPECT_LT(at(frame, 0.1f, 2.5f).r, 20);
  EXPECT_NEAR(at(frame, 3, 2.5f).r, 255 * 0.7, 20);
  EXPECT_NEAR(at(frame, 6.5f, 2.5f).r, 255 * 0.35 * 0.5, 20);

  // Every alpha point deleted: full strength again.
  framework.alphaPoints.clear();
  sortAlphaPoints();
  EXPECT_GT(at(readFrame(), 0.3f, 2.5f).r, 225);
}

TEST_F(RenderGlTest, AnimationOverThreeStepsShowsOneTwoThreeOne) {
  load("steps", rampLayout(3));
  ASSERT_EQ(framework.timeStepCount, 3);
  framework.animate = true;
  setFrameStepAnimation(true);
  std::vector<int> shown;
  for (int frame = 0; frame < 5; ++frame) {
    render();
    shown.push_back(framework.currentTimeStep);
  }
  EXPECT_EQ(shown, (std::vector<int>{1, 2, 3, 1, 2}));

  // Timed: nothing moves within animationSpeed, and nothing at all with animate off.
  setFrameStepAnimation(false);
  framework.animationSpeed = 1000.0f;
  render();
  render();
  EXPECT_EQ(framework.currentTimeStep, 2);
  framework.animationSpeed = 0.0f;
  framework.animate = false;
  render();
  EXPECT_EQ(framework.currentTimeStep, 2);
  framework.animate = true;
  render();
  EXPECT_EQ(framework.currentTimeStep, 3);
  EXPECT_GT(framework.fps, 0.0);
}

TEST_F(RenderGlTest, ALoadWithoutTimeStepsDrawsAnEmptyDomain) {
  load("full", rampLayout(2));
  framework.currentTimeStep = 2;
  DatasetLayout none = rampLayout(0);
  none.headerSteps = 3;
  load("none", none);
  EXPECT_EQ(framework.timeStepCount, 0);
  framework.animate = true;
  setFrameStepAnimation(true);
  render();
  render();
  const auto frame = readFrame();
  EXPECT_EQ(at(frame, 5, 2.5f).brightest(), 0) << "no background of the earlier dataset";
}

TEST_F(RenderGlTest, AShorterDatasetBringsTheTimeStepBackIntoRange) {
  load("long", rampLayout(3));
  framework.currentTimeStep = 3;
  load("short", rampLayout(1));
  EXPECT_EQ(framework.currentTimeStep, 1);
  EXPECT_GT(at(readFrame(), 0.3f, 2.5f).r, 225);
}

TEST_F(RenderGlTest, ABackgroundLargerThanTheGlAllowsIsRefusedAndTheDisplayRuns) {
  GLint largest = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largest);
  ASSERT_GT(largest, 0);
  load("normal", rampLayout());
  ASSERT_NE(framework.pressureTextures[0], 0u);

  framework.textureWidth = largest + 1;
  testing::internal::CaptureStderr();
  load("huge", rampLayout());
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("Background textures not built: background size " + std::to_string(largest + 1)),
            std::string::npos)
      << err;
  EXPECT_EQ(framework.pressureTextures[0], 0u);
  EXPECT_EQ(framework.temperatureTextures[0], 0u);
  const auto frame = readFrame();
  EXPECT_EQ(at(frame, 5, 2.5f).brightest(), 0);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(RenderGlTest, AConstantChannelShowsItsLowestColourNotNaN) {
  DatasetLayout flat = rampLayout();
  flat.record = [](int, int, int, float* r) {
    r[0] = 1.0f;
    r[1] = r[2] = 0.0f;
    r[3] = 7.0f;
    r[4] = 7.0f;
  };
  load("flat", flat);
  const auto frame = readFrame();
  for (float x : {1.0f, 5.0f, 9.0f})
    EXPECT_GT(at(frame, x, 2.5f).r, 250) << "x = " << x;
}

TEST_F(RenderGlTest, CameraHeightIsTwiceTheWholeLargerExtentAndNeverOnThePlane) {
  load("ten", rampLayout());
  readFrame();
  EXPECT_EQ(framework.camera[1], 20.0f) << "domain 0..10 x 0..5";

  // 0..0.5 x 0..0.25: twice the whole part would be 0, the eye on the plane itself.
  DatasetLayout small = rampLayout();
  small.position = [](int i, int j, float& x, float& y) {
    x = 0.025f * static_cast<float>(i);
    y = 0.025f * static_cast<float>(j);
  };
  load("small", small);
  const auto frame = readFrame();
  EXPECT_EQ(framework.camera[1], 2.0f);
  auto [px, py] = project(0.05f, 0.125f, 0.25f, 0.125f);
  EXPECT_GT(pixel(frame, px, py).r, 200) << "the small domain shows, light on its left";
}

TEST_F(RenderGlTest, NoZoomClipsTheDataPlaneAway) {
  // 0..1.5 x 0..1.5, seen from a height of 2: at zoom 0.45 the eye (0.9) would be nearer to the
  // plane than the near plane (1), and the window black.
  DatasetLayout square = rampLayout();
  square.sizeI = 16;
  square.sizeJ = 16;
  square.position = [](int i, int j, float& x, float& y) {
    x = 0.1f * static_cast<float>(i);
    y = 0.1f * static_cast<float>(j);
  };
  load("square", square);
  for (float zoom : {0.45f, 0.05f, -1.0f}) {
    SCOPED_TRACE(zoom);
    framework.zoom = zoom;
    const auto frame = readFrame();
    EXPECT_GT(framework.camera[1] * framework.zoom, static_cast<float>(kNearPlane));
    // The middle of the window shows the middle of the ramp (pressure 0.35 of 0..0.75 ... grey).
    const Rgb middle = pixel(frame, kWidth / 2, kHeight / 2);
    EXPECT_GT(middle.brightest(), 40) << "the data plane shows";
  }
}

// The pixels in which two frames differ, cut to their bounding box.
struct PixelMask {
  int x0 = 0, y0 = 0, width = 0, height = 0; // lower left corner in the window, size
  std::vector<bool> on;                      // row by row from the bottom
};

PixelMask differingPixels(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b, int width,
                          int height) {
  auto differs = [&](int x, int y) {
    const std::size_t k = 4 * (static_cast<std::size_t>(y) * width + x);
    return a[k] != b[k] || a[k + 1] != b[k + 1] || a[k + 2] != b[k + 2];
  };
  int x0 = width, y0 = height, x1 = -1, y1 = -1;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      if (differs(x, y)) {
        x0 = std::min(x0, x);
        y0 = std::min(y0, y);
        x1 = std::max(x1, x);
        y1 = std::max(y1, y);
      }
    }
  }
  PixelMask mask;
  if (x1 < 0)
    return mask;
  mask.x0 = x0;
  mask.y0 = y0;
  mask.width = x1 - x0 + 1;
  mask.height = y1 - y0 + 1;
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x)
      mask.on.push_back(differs(x, y));
  return mask;
}

TEST_F(RenderGlTest, FrameRateTextReadsTheLastRateAtItsPlaceFromTheFirstFrame) {
  load("fpsText", rampLayout());
  framework.showBackground = false; // white text on black
  const int width = framework.windowWidth, height = framework.windowHeight;
  struct Case {
    const char* name;
    double fps; // negative: as the program starts, before any frame has been measured
    const char* text;
  };
  const Case cases[] = {
      {"first frame", -1.0, "000.00 fps"},
      {"a measured rate", 59.5, "059.50 fps"},
      {"four digits", 1234.567, "1234.57 fps"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.fps >= 0.0)
      framework.fps = c.fps;
    framework.showFps = false;
    const auto without = readFrame();
    framework.showFps = true;
    const auto with = readFrame();
    const PixelMask shown = differingPixels(without, with, width, height);
    ASSERT_GT(shown.width, 0) << "no text drawn";

    // The text starts at the point 1.5 units left of and 1.5 units below the eye's line of sight
    // (toward -x and -z), 4.5 units below the eye.
    GLdouble model[16], projection[16];
    GLint viewport[4];
    glGetDoublev(GL_MODELVIEW_MATRIX, model);
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    glGetIntegerv(GL_VIEWPORT, viewport);
    GLdouble ax = 0, ay = 0, az = 0;
    gluProject(framework.camera[0] - 1.5, framework.camera[1] * framework.zoom - 4.5, framework.camera[2] - 1.5, model,
               projection, viewport, &ax, &ay, &az);

    // The expected text in the same font, white, from a known window position on black.
    const int refX = 100, refY = 100;
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glColor3f(1.0f, 1.0f, 1.0f);
    glWindowPos2i(refX, refY);
    for (const char* t = c.text; *t != '\0'; ++t)
      glutBitmapCharacter(GLUT_BITMAP_HELVETICA_18, *t);
    glFinish();
    std::vector<unsigned char> reference(without.size());
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, reference.data());
    const std::vector<unsigned char> black(reference.size(), 0);
    const PixelMask expected = differingPixels(black, reference, width, height);

    EXPECT_EQ(shown.width, expected.width);
    EXPECT_EQ(shown.height, expected.height);
    EXPECT_TRUE(shown.on == expected.on) << "the text is not \"" << c.text << "\"";
    EXPECT_NEAR(shown.x0 - ax, expected.x0 - refX, 1.0) << "text at " << shown.x0 << ", raster point at " << ax;
    EXPECT_NEAR(shown.y0 - ay, expected.y0 - refY, 1.0) << "text at " << shown.y0 << ", raster point at " << ay;
  }
}

TEST_F(RenderGlTest, EveryFrameRewritesTheFrameRateLine) {
  load("fps", rampLayout());
  testing::internal::CaptureStdout();
  render();
  render();
  std::fflush(stdout);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_TRUE(std::regex_match(out, std::regex("(- [0-9]{3}\\.[0-9]{2} frames/second \r){2}"))) << out;
  EXPECT_GT(framework.fps, 0.0);
}

} // namespace
