// The arrow plot as the display draws it: a real display window, the program's shaders and
// arrow.bmp, a dataset loaded from files, one frame drawn and read back from the back buffer.

#include <GL/glew.h>
#include <GL/freeglut.h>

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "colormap/arrow_bitmap.h"
#include "compute/step_schedule.h"
#include "dataset/dataset_writer.h"
#include "display/display_window.h"
#include "display/recompute.h"
#include "gpu/arrow_texture.h"
#include "gpu/shader_program.h"
#include "render/arrow_plot.h"
#include "render/frame.h"
#include "state/framework.h"
#include "state/world_layout.h"
#include "tests/support/fixture.h"

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;

struct Pixel {
  double x, y; // window coordinates, origin bottom left
};

// What the display set-up made once for the whole run; restoring the Framework defaults between
// tests must not lose it.
struct Display {
  ShaderProgram* shader = nullptr;
  unsigned int arrowTexture = 0;
  int windowId = 0;
};

class ArrowPlotGlTest : public ::testing::Test {
protected:
  static TempDir* work;
  static Display display;

  static void SetUpTestSuite() {
    work = new TempDir;
    namespace fs = std::filesystem;
    const fs::path source = TARNIX_SOURCE_DIR;
    fs::create_directories(fs::path(work->path()) / "shaders");
    fs::create_directories(fs::path(work->path()) / "dat");
    for (const char* name : {"shader.vert", "shader.frag"}) {
      fs::copy_file(source / "shaders" / name, fs::path(work->path()) / "shaders" / name);
    }
    fs::copy_file(source / "arrow.bmp", fs::path(work->path()) / "arrow.bmp");

    ScopedWorkingDirectory cwd(work->path());
    framework.windowWidth = kWidth;
    framework.windowHeight = kHeight;
    ASSERT_EQ(createDisplayWindow(), 0);
    for (int k = 0; k < 5; ++k)
      glutMainLoopEvent();
    reshape(kWidth, kHeight);
    display.shader = framework.shaderProgram;
    display.arrowTexture = framework.arrowTexture;
    display.windowId = framework.windowId;
  }

  static void TearDownTestSuite() {
    delete work;
    work = nullptr;
  }

  void SetUp() override {
    ASSERT_NE(display.shader, nullptr);
    ASSERT_TRUE(display.shader->usable) << "the program's shaders must compile for this test";
    ASSERT_NE(display.arrowTexture, 0u);
    framework.restoreDefaults();
    framework.shaderProgram = display.shader;
    framework.arrowTexture = display.arrowTexture;
    framework.windowId = display.windowId;
    framework.displayReady = true;
    framework.windowWidth = kWidth;
    framework.windowHeight = kHeight;
    framework.showBackground = false;
    framework.showFps = false;
    framework.showStreamlines = false;
    framework.animate = false;
    framework.fitView = false; // the arrows are placed by the camera above the domain's centre
    glutSetWindow(display.windowId);
    reshape(kWidth, kHeight);
  }

  // Loads an 11 x 11 dataset on 0..10 x 0..10 whose velocity at (x, y) is given.
  void load(const std::string& name, std::function<void(float x, float y, float& u, float& v)> velocity) {
    ScopedWorkingDirectory cwd(work->path());
    DatasetLayout layout;
    layout.dir = work->file("dat/" + name);
    layout.sizeI = 11;
    layout.sizeJ = 11;
    layout.position = [](int i, int j, float& x, float& y) {
      x = static_cast<float>(i);
      y = static_cast<float>(j);
    };
    layout.record = [velocity](int, int i, int j, float* r) {
      velocity(static_cast<float>(i), static_cast<float>(j), r[0], r[1]);
      r[3] = static_cast<float>(i);
      r[4] = static_cast<float>(j);
    };
    ASSERT_TRUE(writeDataset(layout));
    ASSERT_TRUE(framework.loadDataset(("dat/" + name + "/").c_str()));
    recompute();
    waitForStepWork(); // the load has finished computing every time step
    ASSERT_EQ(framework.timeStepCount, 1);
  }

  // Draws a frame and reads it back (bottom row first), one byte per pixel: the brightest channel.
  std::vector<unsigned char> drawAndRead() {
    drawFrame();
    glFinish();
    std::vector<unsigned char> rgba(static_cast<std::size_t>(kWidth) * kHeight * 4);
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    std::vector<unsigned char> bright(static_cast<std::size_t>(kWidth) * kHeight);
    for (std::size_t k = 0; k < bright.size(); ++k) {
      bright[k] = std::max({rgba[4 * k], rgba[4 * k + 1], rgba[4 * k + 2]});
    }
    return bright;
  }

  // Where the data point (x, y) of the loaded 0..10 domain lands in the window, by the camera
  // the frame just used.
  static Pixel project(float x, float y) {
    GLdouble model[16], projection[16];
    GLint viewport[4];
    glGetDoublev(GL_MODELVIEW_MATRIX, model);
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    glGetIntegerv(GL_VIEWPORT, viewport);
    Point3 p = worldPosition(x, y, 5.0f, 5.0f);
    GLdouble wx = 0, wy = 0, wz = 0;
    gluProject(p.x, p.y, p.z, model, projection, viewport, &wx, &wy, &wz);
    return {wx, wy};
  }

  static bool lit(const std::vector<unsigned char>& image, int x, int y) {
    return x >= 0 && y >= 0 && x < kWidth && y < kHeight && image[static_cast<std::size_t>(y) * kWidth + x] > 100;
  }

  // Lit pixels in the square of half side `half` around `centre`.
  struct Mass {
    int total = 0, left = 0, right = 0, below = 0, above = 0;
  };
  static Mass massAround(const std::vector<unsigned char>& image, Pixel centre, int half) {
    Mass m;
    const int cx = static_cast<int>(std::lround(centre.x));
    const int cy = static_cast<int>(std::lround(centre.y));
    for (int y = cy - half; y <= cy + half; ++y) {
      for (int x = cx - half; x <= cx + half; ++x) {
        if (!lit(image, x, y))
          continue;
        ++m.total;
        if (x < cx)
          ++m.left;
        if (x > cx)
          ++m.right;
        if (y < cy)
          ++m.below;
        if (y > cy)
          ++m.above;
      }
    }
    return m;
  }

  static bool litNear(const std::vector<unsigned char>& image, Pixel p, int reach) {
    return massAround(image, p, reach).total > 0;
  }
};

TempDir* ArrowPlotGlTest::work = nullptr;
Display ArrowPlotGlTest::display;

// 2 x 2 intervals on 0..10: arrows on the nine vertices (0, 5, 10) x (0, 5, 10). The flows below
// are slowest (speed 1) at coordinate 1, between the lattice lines, and fastest (10) at 10, so the
// arrows on the lattice are 11, 44 and 100 pixels large (2 * 5 * 10 = 100 at the maximum).
float speedAt(float coordinate) {
  return 1.0f + std::fabs(coordinate - 1.0f);
}

void useThreeByThreeLattice() {
  framework.arrowCountX = 2;
  framework.arrowCountY = 2;
  framework.arrowSize = 10.0f;
}

TEST_F(ArrowPlotGlTest, FlowToPlusXDrawsGlyphsOnTheLatticePointingRight) {
  load("flowx", [](float x, float, float& u, float& v) {
    u = speedAt(x);
    v = 0.0f;
  });
  useThreeByThreeLattice();
  const std::vector<unsigned char> image = drawAndRead();

  // Data x grows to the right of the window and y upwards.
  EXPECT_LT(project(0, 5).x + 100, project(10, 5).x);
  EXPECT_LT(project(5, 0).y + 100, project(5, 10).y);

  for (float x : {0.0f, 5.0f, 10.0f}) {
    for (float y : {0.0f, 5.0f, 10.0f}) {
      SCOPED_TRACE(testing::Message() << "arrow on (" << x << ", " << y << ")");
      EXPECT_TRUE(litNear(image, project(x, y), 3));
    }
  }
  // Nothing is drawn between the arrows.
  EXPECT_FALSE(litNear(image, project(2.5f, 2.5f), 15));
  EXPECT_FALSE(litNear(image, project(7.5f, 7.5f), 15));

  // The 100-pixel glyph on (10, 5): its head, on the right, holds more of it than its tail, and
  // it is symmetric about its horizontal axis.
  Mass m = massAround(image, project(10, 5), 55);
  EXPECT_GT(m.total, 1000);
  EXPECT_GT(m.right, m.left * 13 / 10);
  EXPECT_NEAR(m.above, m.below, m.total / 10);
  // The 50-pixel glyph on (5, 5) points the same way and is smaller.
  Mass half = massAround(image, project(5, 5), 30);
  EXPECT_GT(half.right, half.left * 13 / 10);
  EXPECT_LT(half.total * 2, m.total);
}

TEST_F(ArrowPlotGlTest, FlowToPlusYPointsUp) {
  load("flowy", [](float, float y, float& u, float& v) {
    u = 0.0f;
    v = speedAt(y);
  });
  useThreeByThreeLattice();
  const std::vector<unsigned char> image = drawAndRead();
  Mass m = massAround(image, project(5, 10), 55);
  EXPECT_GT(m.total, 1000);
  EXPECT_GT(m.above, m.below * 13 / 10);
  EXPECT_NEAR(m.left, m.right, m.total / 10);
}

TEST_F(ArrowPlotGlTest, WithoutGlyphTextureTheArrowsArePlainPoints) {
  load("plain", [](float x, float, float& u, float& v) {
    u = speedAt(x);
    v = 0.0f;
  });
  useThreeByThreeLattice();
  framework.arrowTexture = 0;
  const std::vector<unsigned char> image = drawAndRead();
  for (float x : {0.0f, 5.0f, 10.0f}) {
    for (float y : {0.0f, 5.0f, 10.0f}) {
      SCOPED_TRACE(testing::Message() << "point on (" << x << ", " << y << ")");
      Mass m = massAround(image, project(x, y), 10);
      EXPECT_GT(m.total, 0);
      EXPECT_LE(m.total, 36) << "a small point, not a sprite square";
    }
  }
  // The plain points are drawn without the program, which is in use again afterwards.
  glUseProgramObjectARB(display.shader->program);
  drawArrowPlot(0.0f, 0.0f, 10.0f, 10.0f, 5.0f, 5.0f);
  EXPECT_EQ(glGetHandleARB(GL_PROGRAM_OBJECT_ARB), display.shader->program);
  glUseProgramObjectARB(0);
}

TEST_F(ArrowPlotGlTest, StateIsRestoredAndCountsAreCappedOnce) {
  load("cap", [](float x, float, float& u, float& v) {
    u = speedAt(x);
    v = 0.0f;
  });
  framework.arrowCountX = 100000;
  framework.arrowCountY = 100000;
  framework.logText.clear();
  drawAndRead();
  drawAndRead();
  const std::string& log = framework.logText;
  const std::size_t first = log.find("Arrow plot:");
  ASSERT_NE(first, std::string::npos) << log;
  EXPECT_EQ(log.find("Arrow plot:", first + 1), std::string::npos) << "logged once, not every frame";
  EXPECT_NE(log.find(std::to_string(kMaxArrowsPerAxis)), std::string::npos) << log;
  // Back to a count the frame can draw, then too many again: that is a new setting to report.
  framework.arrowCountX = framework.arrowCountY = 10;
  drawAndRead();
  framework.arrowCountX = framework.arrowCountY = 100000;
  drawAndRead();
  EXPECT_EQ(framework.logText.find("Arrow plot:"), 0u) << "the newest message comes first";
  EXPECT_NE(framework.logText.find("Arrow plot:", 1), std::string::npos);

  EXPECT_FALSE(glIsEnabled(GL_POINT_SPRITE));
  EXPECT_FALSE(glIsEnabled(GL_VERTEX_PROGRAM_POINT_SIZE));
  EXPECT_FALSE(glIsEnabled(GL_BLEND));
  glActiveTexture(GL_TEXTURE1);
  EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));

  framework.arrowCountX = -3;
  const std::vector<unsigned char> image = drawAndRead();
  EXPECT_FALSE(litNear(image, project(5, 5), 100)) << "a negative count draws no arrows";
}

TEST_F(ArrowPlotGlTest, GlyphTextureComesFromArrowBmpAndIsAbsentWithoutIt) {
  {
    ScopedWorkingDirectory cwd(work->path());
    unsigned int name = loadArrowTexture();
    ASSERT_NE(name, 0u);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, name);
    GLint width = 0, height = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
    EXPECT_EQ(width, 64);
    EXPECT_EQ(height, 64);
    glDeleteTextures(1, &name);
  }
  TempDir empty;
  ScopedWorkingDirectory cwd(empty.path());
  framework.logText.clear();
  EXPECT_EQ(loadArrowTexture(), 0u);
  EXPECT_EQ(framework.logText.rfind(kArrowBitmapReadError, 0), 0u) << framework.logText;
}

} // namespace
