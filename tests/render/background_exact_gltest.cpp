// The background as exact as its data: colours on their vertices (both texture builders and the
// mesh), the grid's own cells, values without data, scalars found by meaning, and lines that show
// on a light background. Small datasets, one frame each, pixels read back.

#include <cmath>
#include <limits>
#include <string>

#include "colormap/background.h"
#include "colormap/bar_geometry.h"
#include "gpu/background_textures.h"
#include "tests/support/display_fixture.h"

namespace {

class BackgroundExactGlTest : public DisplayFixture {
protected:
  void SetUp() override {
    DisplayFixture::SetUp();
    framework.controlPanel = &silent_;
  }

  // The pixel that shows data point (x, y) of a domain centred on (cx, cy).
  static Rgb pixelAt(const std::vector<unsigned char>& rgba, float x, float y, float cx, float cy) {
    auto [px, py] = project(x, y, cx, cy);
    return pixel(rgba, px, py);
  }

  SilentLogView silent_;
};

// n x n vertices on 0..2 x 0..2 with pressure x + 1 on the fixed range 1..3 and the grey map
// (white at the range's low end, black at its high end): data point x shows grey 1 - x / 2.
DatasetLayout rampOnTwoUnits(int n) {
  DatasetLayout layout;
  layout.sizeI = n;
  layout.sizeJ = n;
  layout.position = [n](int i, int j, float& x, float& y) {
    x = 2.0f * static_cast<float>(i) / static_cast<float>(n - 1);
    y = 2.0f * static_cast<float>(j) / static_cast<float>(n - 1);
  };
  layout.record = [n](int, int i, int, float* r) {
    r[0] = 1.0f;
    r[1] = r[2] = 0.0f;
    r[3] = 2.0f * static_cast<float>(i) / static_cast<float>(n - 1) + 1.0f;
    r[4] = 0.0f;
  };
  return layout;
}

// The colour at a quarter of the width is that of x = 0.5, not of a texel centred half a texel
// away (x = 0.25 on 3 x 3) nor of the nearest vertex; on both texture builders and on the mesh.
TEST_F(BackgroundExactGlTest, ARampShowsTheColourOfEachPointOnBothBuildersAndTheMesh) {
  struct Mode {
    const char* name;
    bool equidistant;
    bool mesh;
  };
  const Mode modes[] = {{"resampled", false, false}, {"equidistant", true, false}, {"mesh", false, true}};
  for (int n : {3, 2}) {
    for (const Mode& mode : modes) {
      SCOPED_TRACE(std::string(mode.name) + " on " + std::to_string(n) + " x " + std::to_string(n));
      framework.restoreDefaults();
      SetUp();
      framework.equidistantGrid = mode.equidistant;
      framework.backgroundMesh = mode.mesh;
      framework.showArrows = false;
      framework.rangeMode = kRangeFixed;
      framework.rangeMin = 1.0f;
      framework.rangeMax = 3.0f;
      load("ramp" + std::to_string(n) + mode.name, rampOnTwoUnits(n));
      const auto frame = readFrame();
      for (float x : {0.25f, 0.5f, 1.0f, 1.5f, 1.75f}) {
        SCOPED_TRACE(x);
        const int expected = static_cast<int>(std::lround(255.0 * (1.0 - x / 2.0)));
        const Rgb c = pixelAt(frame, x, 1.0f, 1.0f, 1.0f);
        EXPECT_NEAR(c.r, expected, 3);
        EXPECT_NEAR(c.g, expected, 3);
        EXPECT_NEAR(c.b, expected, 3);
      }
    }
  }
}

// A curvilinear grid as the mesh draws it: rows bowed upwards, columns leaning, a field linear in
// x and y. Inside the grid every pixel has the field's value; below its bowed bottom row there is
// no grid and nothing is drawn, where the resampled texture shows the no-data colour.
TEST_F(BackgroundExactGlTest, TheMeshShowsACurvilinearGridAsItIs) {
  DatasetLayout layout;
  layout.sizeI = 9;
  layout.sizeJ = 5;
  const auto place = [](int i, int j, float& x, float& y) {
    x = static_cast<float>(i) + 0.2f * static_cast<float>(j);
    y = static_cast<float>(j) + 0.5f * std::sin(3.14159265f * static_cast<float>(i) / 8.0f);
  };
  layout.position = place;
  layout.record = [place](int, int i, int j, float* r) {
    float x = 0.0f, y = 0.0f;
    place(i, j, x, y);
    r[0] = 1.0f;
    r[1] = r[2] = 0.0f;
    r[3] = x + y; // 0 .. 12.8
    r[4] = 0.0f;
  };
  framework.showArrows = false;
  framework.rangeMode = kRangeFixed;
  framework.rangeMin = 0.0f;
  framework.rangeMax = 12.0f;
  framework.noDataColor[0] = 1.0f;
  framework.noDataColor[1] = 0.0f;
  framework.noDataColor[2] = 1.0f;
  framework.backgroundMesh = true;
  load("bowed", layout);
  // The domain box: vertex (0, 0) = (0, 0), x to 8, y to 4 (vertex (0, 4) at (0.8, 4)).
  const float cx = 4.0f, cy = 2.0f;
  const auto mesh = readFrame();
  for (auto [x, y] : {std::pair{2.0f, 1.5f}, {4.0f, 2.5f}, {6.5f, 3.2f}, {7.5f, 1.0f}}) {
    SCOPED_TRACE(std::to_string(x) + ", " + std::to_string(y));
    const int expected = static_cast<int>(std::lround(255.0 * (1.0 - (x + y) / 12.0)));
    EXPECT_NEAR(pixelAt(mesh, x, y, cx, cy).r, expected, 3);
  }
  // Below the middle of the bowed bottom row (y 0.5 at x 4): outside the grid.
  const Rgb below = pixelAt(mesh, 4.0f, 0.2f, cx, cy);
  EXPECT_EQ(below.brightest(), 0) << "the mesh draws no cell there";

  framework.restoreDefaults();
  SetUp();
  framework.showArrows = false;
  framework.noDataColor[0] = 1.0f;
  framework.noDataColor[1] = 0.0f;
  framework.noDataColor[2] = 1.0f;
  load("bowedTexture", layout);
  const Rgb empty = pixelAt(readFrame(), 4.0f, 0.2f, cx, cy);
  EXPECT_GT(empty.r, 250);
  EXPECT_LT(empty.g, 5);
  EXPECT_GT(empty.b, 250) << "the texture shows the no-data colour outside the grid";
}

// A disk without data (NaN in every channel) in a uniform flow: the background shows noDataColor
// there in every mode, the legend shows the colour as "no data", and no line of any method enters.
TEST_F(BackgroundExactGlTest, ADiskWithoutDataShowsTheNoDataColourAndNoLine) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  DatasetLayout layout;
  layout.sizeI = 41;
  layout.sizeJ = 21;
  layout.position = [](int i, int j, float& x, float& y) {
    x = 0.25f * static_cast<float>(i);
    y = 0.25f * static_cast<float>(j);
  };
  layout.record = [nan](int, int i, int j, float* r) {
    const float x = 0.25f * static_cast<float>(i), y = 0.25f * static_cast<float>(j);
    const bool hole = std::hypot(x - 5.0f, y - 2.5f) < 1.5f;
    r[0] = hole ? nan : 1.0f;
    r[1] = hole ? nan : 0.2f;
    r[2] = hole ? nan : 0.0f;
    r[3] = hole ? nan : x;
    r[4] = hole ? nan : y;
  };
  struct Mode {
    const char* name;
    bool equidistant, mesh;
    int integrator;
  };
  const Mode modes[] = {{"resampled, evenly spaced", false, false, 30},
                        {"equidistant, Euler", true, false, 10},
                        {"mesh, Runge-Kutta", false, true, 20}};
  for (const Mode& mode : modes) {
    SCOPED_TRACE(mode.name);
    framework.restoreDefaults();
    SetUp();
    framework.equidistantGrid = mode.equidistant;
    framework.backgroundMesh = mode.mesh;
    framework.integrator = mode.integrator;
    framework.showStreamlines = true;
    framework.showArrows = true;
    framework.seedGridSize = 20;
    framework.noDataColor[0] = 1.0f;
    framework.noDataColor[1] = 0.0f;
    framework.noDataColor[2] = 1.0f;
    load(std::string("hole") + std::to_string(&mode - modes), layout);
    BackgroundTextureInfo info;
    ASSERT_TRUE(backgroundTextureInfo(0, true, info));
    EXPECT_TRUE(info.noData);
    const auto frame = readFrame();
    // Inside the disk, clear of its edge by more than a cell: magenta only, no line, no arrow.
    int checked = 0;
    for (float r = 0.0f; r < 1.1f; r += 0.1f) {
      for (float a = 0.0f; a < 6.28f; a += 0.2f) {
        const Rgb c = pixelAt(frame, 5.0f + r * std::cos(a), 2.5f + r * std::sin(a), 5.0f, 2.5f);
        ASSERT_TRUE(c.r > 250 && c.g < 5 && c.b > 250)
            << "(" << c.r << ", " << c.g << ", " << c.b << ") at radius " << r << ", angle " << a;
        ++checked;
      }
    }
    EXPECT_GT(checked, 300);
    // Lines do run in the flow around it: without them the frame is another.
    framework.showStreamlines = false;
    const auto bare = readFrame();
    long lines = 0;
    for (std::size_t k = 0; k < frame.size(); ++k)
      lines += frame[k] != bare[k];
    EXPECT_GT(lines, 100) << "no line outside the disk either";
    // The legend's key: a patch of the no-data colour above the colour bar's right half.
    const EditorLayout editor = editorLayout(kWidth, kHeight);
    int key = 0;
    for (int y = editor.top - 4; y < editor.colorTop; ++y) {
      for (int x = (editor.barLeft + editor.barRight) / 2; x <= editor.barRight; ++x) {
        const Rgb c = pixel(frame, x, kHeight - 1 - y);
        key += (c.r > 250 && c.g < 5 && c.b > 250) ? 1 : 0;
      }
    }
    EXPECT_GT(key, 20) << "the legend shows the no-data colour";
  }
}

// Files of one, two and four scalars with the same velocity and the same first scalar draw the
// same arrows and the same Pressure background; Temperature of the one-scalar file is no
// background, said in one line.
TEST_F(BackgroundExactGlTest, OneTwoAndFourScalarsGiveTheSameArrowsAndPressure) {
  struct Captured : LogView {
    std::string text;
    void showLog(const std::string& log) override { text = log; }
  };
  std::vector<std::vector<unsigned char>> frames;
  Captured captured;
  for (int scalars : {2, 1, 4}) {
    SCOPED_TRACE(std::to_string(scalars) + " scalars");
    framework.restoreDefaults();
    SetUp();
    framework.controlPanel = &captured;
    framework.showArrows = true;
    DatasetLayout layout = rampLayout();
    layout.channelCount = scalars;
    layout.record = [scalars](int, int i, int j, float* r) {
      const float x = 0.5f * static_cast<float>(i), y = 0.5f * static_cast<float>(j);
      r[0] = 0.3f + 0.1f * x; // speed varies, so the arrows differ in size
      r[1] = 0.2f * std::sin(y);
      r[2] = 0.0f;
      for (int s = 0; s < scalars; ++s)
        r[3 + s] = s == 0 ? x * y : 100.0f + static_cast<float>(s); // the first scalar is the pressure
    };
    load("scalars" + std::to_string(scalars), layout);
    frames.push_back(readFrame());
  }
  ASSERT_EQ(frames.size(), 3u);
  long differing = 0;
  for (std::size_t k = 0; k < frames[0].size(); ++k)
    differing += frames[0][k] != frames[1][k] || frames[0][k] != frames[2][k];
  EXPECT_EQ(differing, 0) << "the same arrows and the same pressure in every file";
  // And there are arrows: the speed is read from the velocity wherever it is stored.
  int glyph = 0;
  for (std::size_t k = 0; k + 3 < frames[1].size(); k += 4)
    glyph += frames[1][k] > 250 && frames[1][k + 1] > 250 && frames[1][k + 2] > 250;
  EXPECT_GT(glyph, 200);

  // Temperature of the one-scalar file: no background, said in one line at the load.
  framework.restoreDefaults();
  SetUp();
  framework.controlPanel = &captured;
  framework.backgroundChannel = 30;
  DatasetLayout single = rampLayout();
  single.channelCount = 1;
  single.record = [](int, int i, int, float* r) {
    r[0] = 1.0f;
    r[1] = r[2] = 0.0f;
    r[3] = static_cast<float>(i);
  };
  load("single", single);
  EXPECT_EQ(pixelAt(readFrame(), 5.0f, 2.5f, 5.0f, 2.5f).brightest(), 0) << "no Temperature, no background";
  EXPECT_NE(captured.text.find("The dataset has no Temperature (it holds 1 scalar); no background is shown."),
            std::string::npos)
      << captured.text;
}

// Dark lines over the light end of the colour map: added to it they vanish, blended over it
// (lineBlend) they show.
TEST_F(BackgroundExactGlTest, DarkLinesShowOverALightBackgroundWhenBlended) {
  int dark[2] = {0, 0};
  for (int blend : {0, 1}) {
    SCOPED_TRACE(blend);
    framework.restoreDefaults();
    SetUp();
    framework.showArrows = false;
    framework.showStreamlines = true;
    framework.integrator = 30;
    framework.streamlineStyle = 105; // normal lines
    framework.streamlineColor[0] = framework.streamlineColor[1] = framework.streamlineColor[2] = 0.1f;
    framework.lineBlend = blend != 0;
    framework.rangeMode = kRangeFixed;
    framework.rangeMin = 0.0f;
    framework.rangeMax = 1000.0f; // every value near the white end
    load("light" + std::to_string(blend), rampLayout());
    const auto frame = readFrame();
    for (float y = 0.3f; y < 4.7f; y += 0.01f) {
      const Rgb c = pixelAt(frame, 5.0f, y, 5.0f, 2.5f);
      dark[blend] += c.brightest() < 100 ? 1 : 0;
    }
  }
  EXPECT_EQ(dark[0], 0) << "added to white, a dark line adds nothing";
  EXPECT_GT(dark[1], 3) << "blended, the lines crossing x = 5 show";
}

} // namespace
