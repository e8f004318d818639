// The colour legend, the colour-map presets and the probe, drawn by the real frame and read back.

#include <cmath>
#include <string>

#include "colormap/bar_geometry.h"
#include "colormap/colormap_presets.h"
#include "colormap/probe.h"
#include "colormap/range_mode.h"
#include "dataset/dataset.h"
#include "dataset/domain_box.h"
#include "display/background_rebuild.h"
#include "tests/support/display_fixture.h"

namespace {

class OverlaysGlTest : public DisplayFixture {
protected:
  static DatasetLayout growingRamp();
};

// Ramp of rampLayout() whose pressure is x times the step number: 0..10 in step 1, 0..20 in step 2.
DatasetLayout OverlaysGlTest::growingRamp() {
  DatasetLayout layout = rampLayout(2);
  layout.record = [](int t, int i, int j, float* r) {
    r[0] = 1.0f;
    r[1] = 0.0f;
    r[2] = 0.0f;
    r[3] = 0.5f * static_cast<float>(i) * static_cast<float>(t + 1);
    r[4] = 0.5f * static_cast<float>(j);
  };
  return layout;
}

// The pixels of the legend's strip above the colour bar, as grey levels, and how many are lit.
struct Strip {
  std::vector<int> levels;
  int lit = 0;
};

Strip legendStrip(const std::vector<unsigned char>& rgba) {
  const int w = framework.windowWidth;
  const int h = framework.windowHeight;
  // GL rows count from the bottom: the strip runs from the colour bar's top edge up to above the
  // scalar's name.
  const int bottom = h - static_cast<int>(projectedPixelY(kColorBarHigh, w, h)) + 1;
  const int top = h - static_cast<int>(projectedPixelY(-1.1f, w, h));
  const int left = std::max(0, static_cast<int>(projectedPixelX(barOffsetX(0.0f), w, h)) - 60);
  const int right = std::min(w - 1, static_cast<int>(projectedPixelX(barOffsetX(100.0f), w, h)) + 60);
  Strip strip;
  for (int y = bottom; y <= top; ++y) {
    for (int x = left; x <= right; ++x) {
      const std::size_t k = 4 * (static_cast<std::size_t>(y) * w + x);
      const int level = std::max({rgba[k], rgba[k + 1], rgba[k + 2]});
      strip.levels.push_back(level);
      strip.lit += level > 128 ? 1 : 0;
    }
  }
  return strip;
}

int differing(const Strip& a, const Strip& b) {
  int n = 0;
  for (std::size_t k = 0; k < a.levels.size(); ++k)
    n += std::abs(a.levels[k] - b.levels[k]) > 64 ? 1 : 0;
  return n;
}

TEST_F(OverlaysGlTest, LegendIsDrawnAndItsNumbersFollowTheRangeMode) {
  load("growing", growingRamp());
  framework.currentTimeStep = 1;
  framework.showLegend = false;
  const Strip none = legendStrip(readFrame());
  framework.showLegend = true;
  const Strip perStepFirst = legendStrip(readFrame());
  EXPECT_EQ(none.lit, 0);
  EXPECT_GT(perStepFirst.lit, 300); // the name and the labels

  // Per time step: the right end reads 10 in step 1 and 20 in step 2.
  framework.currentTimeStep = 2;
  const Strip perStepSecond = legendStrip(readFrame());
  EXPECT_GT(differing(perStepFirst, perStepSecond), 20);

  // Whole dataset: one legend (0..20) for both steps, which is not step 1's own.
  framework.rangeMode = kRangeWholeDataset;
  rebuildBackgrounds();
  framework.currentTimeStep = 1;
  const Strip wholeFirst = legendStrip(readFrame());
  framework.currentTimeStep = 2;
  const Strip wholeSecond = legendStrip(readFrame());
  EXPECT_EQ(differing(wholeFirst, wholeSecond), 0);
  EXPECT_GT(differing(wholeFirst, perStepFirst), 20);

  // Fixed: the numbers typed.
  framework.rangeMode = kRangeFixed;
  framework.rangeMin = -3.0f;
  framework.rangeMax = 7.0f;
  rebuildBackgrounds();
  const Strip fixed = legendStrip(readFrame());
  EXPECT_GT(differing(fixed, wholeSecond), 20);
}

TEST_F(OverlaysGlTest, WholeDatasetRangeShowsTheSameValueInTheSameColourInEveryStep) {
  load("growing", growingRamp());
  framework.rangeMode = kRangeWholeDataset;
  rebuildBackgrounds();
  // Pressure 5 lies at x = 5 in step 1 and at x = 2.5 in step 2.
  framework.currentTimeStep = 1;
  const Rgb first = at(readFrame(), 5.0f, 2.5f);
  framework.currentTimeStep = 2;
  const Rgb second = at(readFrame(), 2.5f, 2.5f);
  EXPECT_NEAR(first.r, second.r, 3);
  EXPECT_NEAR(first.r, 255 * 0.75, 10); // 5 on 0..20 on the white-to-black bar
}

TEST_F(OverlaysGlTest, PresetColoursTheBackgroundAsItsTableSays) {
  for (const char* name : {"viridis", "coolwarm", "blackwhite"}) {
    SCOPED_TRACE(name);
    framework.colormap = name;
    load(std::string("ramp_") + name, rampLayout()); // a load fills the bar from the preset
    const auto frame = readFrame();
    const ColormapPreset& preset = *findColormap(name);
    // Pressure is x on 0..10: vertex columns at x = 0.5 k hold the values k / 20.
    for (float x : {0.5f, 2.5f, 5.0f, 7.5f, 9.5f}) {
      SCOPED_TRACE(testing::Message() << "x = " << x);
      float rgb[3];
      colormapColor(preset, x / 10.0f, rgb);
      const Rgb c = at(frame, x, 2.5f);
      EXPECT_NEAR(c.r, rgb[0] * 255, 10);
      EXPECT_NEAR(c.g, rgb[1] * 255, 10);
      EXPECT_NEAR(c.b, rgb[2] * 255, 10);
    }
  }
}

TEST_F(OverlaysGlTest, ProbeFindsTheVertexDrawnUnderTheMouseAtAnySizePanAndZoom) {
  load("probe", rampLayout());
  struct Case {
    int width, height;
    float panX, panZ, zoom;
  };
  const Case cases[] = {
      {800, 600, 0, 0, 1}, {640, 480, 1.5f, -0.5f, 1}, {800, 600, -2, 1, 0.6f}, {500, 700, 0, 0, 1.3f}};
  const DomainBox box = domainBox(framework.dataset->grid);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " pan " << c.panX << "," << c.panZ << " zoom "
                                    << c.zoom);
    reshape(c.width, c.height);
    framework.camera[0] = c.panX;
    framework.camera[2] = c.panZ;
    framework.zoom = c.zoom;
    readFrame();
    for (float x : {1.5f, 5.0f, 8.5f}) {
      for (float y : {1.0f, 3.5f}) {
        // Where the GL drew vertex (x, y), in GLUT's pixel coordinates.
        auto [px, gy] = project(x, y, box.centerX(), box.centerY());
        const int py = c.height - 1 - gy;
        ProbeView view{
            c.width,       c.height,     framework.camera[0], framework.camera[2], framework.camera[1] * c.zoom,
            box.centerX(), box.centerY()};
        double dx = 0.0, dy = 0.0;
        screenToData(view, px, py, dx, dy);
        const double pixel = 2.0 * view.eyeHeight * std::tan(22.5 * M_PI / 180.0) / c.height;
        EXPECT_NEAR(dx, x, 1.01 * pixel);
        EXPECT_NEAR(dy, y, 1.01 * pixel);

        // The probe drawn with the mouse there reads that vertex.
        framework.pointerInWindow = true;
        framework.lastMouseX = px;
        framework.lastMouseY = py;
        readFrame();
        char expected[64];
        std::snprintf(expected, sizeof expected, "Pressure %g\n", x);
        EXPECT_NE(framework.probeText.find(expected), std::string::npos) << framework.probeText;
      }
    }
  }
  // Off the data the probe shows nothing.
  framework.lastMouseX = 2;
  framework.lastMouseY = 2;
  readFrame();
  EXPECT_EQ(framework.probeText, "");
  reshape(kWidth, kHeight);
}

} // namespace
