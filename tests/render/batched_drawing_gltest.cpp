// The batched drawing against the reference drawing (render/reference_drawing.h) in one window:
// the same scene drawn both ways and compared pixel for pixel. The background through the
// premultiplied table (texture quad, mesh, FTLE) and the arrows in one draw call give the
// reference pictures within 2 levels per channel everywhere. The wide segments drawn as quads
// (added onto the frame from the line layer, painted again after a pan) give them within 2 levels
// except at segment ends, where GL's wide lines move an end by up to a pixel (its diamond-exit
// rule) and the column there takes the colour of one segment or the next. The pixels that differ
// lie within half the widest width plus two and a half pixels of an end point, but for a handful
// (at most 0.1 % of the lit pixels: neighbours where an edge passes exactly through a pixel
// centre, one drawn instead of the other), and they are fewer than 5 % of the lit pixels. The
// segments are about 16 pixels long, so a wrong width, colour or position would differ along
// their long edges, far from their ends.

#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "compute/flow_view.h"
#include "gpu/shader_setup.h"
#include "gpu/transfer_textures.h"
#include "render/reference_drawing.h"
#include "render/streamline_draw.h"
#include "streamlines/line_style.h"
#include "streamlines/streamline_store.h"
#include "tests/support/display_fixture.h"

namespace {

class BatchedDrawing : public DisplayFixture {
protected:
  void TearDown() override {
    setReferenceDrawing(false);
    stopFlowView();
    DisplayFixture::TearDown();
  }

  // The frame drawn the batched way and the reference way.
  std::pair<std::vector<unsigned char>, std::vector<unsigned char>> bothFrames() {
    setReferenceDrawing(false);
    std::vector<unsigned char> batched = readFrame();
    setReferenceDrawing(true);
    std::vector<unsigned char> reference = readFrame();
    setReferenceDrawing(false);
    return {batched, reference};
  }

  // The largest difference of any channel, and how many distinct colours the reference shows.
  static int largestDifference(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b) {
    int largest = 0;
    for (std::size_t k = 0; k < a.size(); ++k)
      largest = std::max(largest, std::abs(a[k] - b[k]));
    return largest;
  }
  static std::size_t colours(const std::vector<unsigned char>& rgba) {
    std::set<unsigned> seen;
    for (std::size_t k = 0; k + 3 < rgba.size(); k += 4)
      seen.insert(rgba[k] << 16 | rgba[k + 1] << 8 | rgba[k + 2]);
    return seen.size();
  }

  // A vortex around (5, 2.5) on the ramp domain: arrows in every direction.
  static DatasetLayout vortexLayout() {
    DatasetLayout layout = rampLayout();
    layout.record = [](int, int i, int j, float* r) {
      const float x = 0.5f * static_cast<float>(i), y = 0.5f * static_cast<float>(j);
      r[0] = -(y - 2.5f);
      r[1] = x - 5.0f;
      r[2] = 0.0f;
      r[3] = x;
      r[4] = y;
    };
    return layout;
  }
};

TEST_F(BatchedDrawing, TheBackgroundAndTheArrowsHaveProgramsOfTheirOwn) {
  for (int phase : {0, 1}) {
    SCOPED_TRACE(phase);
    ShaderProgram* program = phaseProgram(phase);
    ASSERT_NE(program, nullptr);
    EXPECT_NE(program, framework.shaderProgram) << "built for the phase alone";
    EXPECT_TRUE(program->usable);
    GLint linked = 0;
    glGetObjectParameterivARB(program->program, GL_OBJECT_LINK_STATUS_ARB, &linked);
    EXPECT_EQ(linked, 1);
    // The phase's own code only: the other phases' uniforms are not part of it.
    EXPECT_EQ(glGetUniformLocationARB(program->program, "render_phase"), -1);
    EXPECT_EQ(glGetUniformLocationARB(program->program, phase == 0 ? "tex" : "transfer_texture"), -1);
    EXPECT_NE(glGetUniformLocationARB(program->program, phase == 0 ? "transfer_texture" : "tex"), -1);
  }
}

struct TransferCase {
  const char* name;
  std::vector<ControlPoint> colours;
  std::vector<ControlPoint> alphas;
  bool mesh;
};

TEST_F(BatchedDrawing, TheBackgroundThroughOneTableGivesTheTwoTablePicture) {
  load("ramp", rampLayout()); // pressure = x: every position of the transfer functions on screen
  const TransferCase cases[] = {
      {"colour map alone", {}, {}, false},
      {"colour and alpha points", {{255, 0, 0, 255, 50}, {0, 0, 255, 255, 10}}, {{255, 255, 255, 255, 30}}, false},
      // Jumps from one entry to the next in both functions: the steepest products.
      {"steps in both",
       {{255, 0, 0, 255, 40}, {0, 255, 0, 255, 41}, {0, 0, 255, 255, 70}, {255, 255, 0, 255, 71}},
       {{255, 255, 255, 255, 20}, {255, 255, 255, 0, 21}, {255, 255, 255, 255, 55}, {255, 255, 255, 40, 56}},
       false},
      {"steps on the mesh",
       {{255, 0, 0, 255, 40}, {0, 255, 0, 255, 41}},
       {{255, 255, 255, 255, 20}, {255, 255, 255, 0, 21}, {255, 255, 255, 255, 60}},
       true},
  };
  for (const TransferCase& c : cases) {
    SCOPED_TRACE(c.name);
    framework.colorPoints = c.colours;
    framework.alphaPoints = c.alphas;
    framework.backgroundMesh = c.mesh;
    sortColorPoints();
    if (!c.alphas.empty())
      sortAlphaPoints();
    if (c.mesh)
      recompute(), waitForStepWork(); // the mesh needs a texel per vertex
    const auto [batched, reference] = bothFrames();
    EXPECT_GT(colours(reference), 60u) << "the ramp shows the functions' colours";
    EXPECT_LE(largestDifference(batched, reference), 2);
  }
}

TEST_F(BatchedDrawing, TheFtleBackgroundThroughOneTableGivesTheTwoTablePicture) {
  framework.colormap = "coolwarm";
  DatasetLayout layout = rampLayout(2);
  layout.record = [](int, int i, int j, float* r) {
    const float x = 0.5f * static_cast<float>(i), y = 0.5f * static_cast<float>(j);
    r[0] = x < 2.75f ? NAN : 0.3f * (x - 7.5f); // no data on the left
    r[1] = -0.3f * (y - 2.5f);
    r[2] = 0.0f;
    r[3] = x;
    r[4] = y;
  };
  load("saddle", layout);
  framework.backgroundChannel = kFtleBackground;
  framework.ftleResolutionX = 101;
  framework.ftleResolutionY = 51;
  framework.alphaPoints = {{255, 255, 255, 255, 30}, {255, 255, 255, 60, 70}};
  sortAlphaPoints();
  updateFlowView(0.0);
  waitForFlowView();
  ASSERT_TRUE(flowView().hasFtle);
  const auto [batched, reference] = bothFrames();
  EXPECT_GT(colours(reference), 20u);
  EXPECT_LE(largestDifference(batched, reference), 2);
}

TEST_F(BatchedDrawing, ArrowsInOneDrawCallGiveThePictureOfOneCallPerArrow) {
  load("vortex", vortexLayout());
  framework.showArrows = true;
  framework.arrowCountX = 12;
  framework.arrowCountY = 7;
  for (bool background : {false, true}) {
    SCOPED_TRACE(background);
    framework.showBackground = background;
    const auto [batched, reference] = bothFrames();
    std::size_t lit = 0;
    for (std::size_t k = 0; k < reference.size(); k += 4)
      lit += reference[k] > 100 && reference[k + 1] > 100 ? 1 : 0;
    EXPECT_GT(lit, 2000u) << "the glyphs are drawn";
    EXPECT_LE(largestDifference(batched, reference), 2);
  }
}

TEST_F(BatchedDrawing, WideSegmentsAsQuadsGiveTheWideLinePictureButAtSegmentEnds) {
  // Curved, crossing lines in every direction (segments of about 16 pixels) with widths from 0
  // to 4, drawn straight down on 20 pixels per unit: data (x, y) at pixel (400 + 20 x, 300 + 20 y).
  StreamlineSet* set = nullptr;
  framework.integrator = 30;
  framework.streamlines->evenlySpacedSets.push_back(std::make_unique<StreamlineSet>(nullptr));
  set = framework.streamlines->evenlySpacedSets.back().get();
  for (int n = 0; n < 16; ++n) {
    Streamline* line = set->newLine();
    const float angle = 0.4f * static_cast<float>(n);
    for (int k = 0; k < 30; ++k) {
      const float s = 0.8f * static_cast<float>(k) - 12.0f;
      const float across = 3.0f * std::sin(0.3f * s + static_cast<float>(n)) + 0.9f * static_cast<float>(n - 8);
      line->points.push_back(
          Point3{std::cos(angle) * s - std::sin(angle) * across, std::sin(angle) * s + std::cos(angle) * across, 0});
      if (k > 0)
        line->widths.push_back(k % 9 == 0 ? 0.0f : std::fmod(0.37f * static_cast<float>(k * (n + 1)), 4.0f));
    }
    set->lines.push_back(line);
  }
  std::vector<std::pair<double, double>> ends; // segment ends on screen

  float eyeX = 0.0f; // a pan moves every line on screen
  auto draw = [&](bool reference) {
    setReferenceDrawing(reference);
    glViewport(0, 0, kWidth, kHeight);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-20, 20, -15, 15, -50, 50);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    gluLookAt(eyeX, 20, 0, eyeX, 0, 0, 0, 0, 1);
    glClearColor(0.2f, 0.3f, 0.1f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    drawStreamlines(1, 0.0f, 0.0f);
    glFinish();
    std::vector<unsigned char> rgba(static_cast<std::size_t>(kWidth) * kHeight * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    setReferenceDrawing(false);
    return rgba;
  };

  struct LineCase {
    int style;
    float alpha;
    bool blend;
    float reach; // half the widest width plus two and a half pixels: the end's column, give or take one
  };
  const LineCase cases[] = {
      {kStyleTapering, 1.0f, false, 4.5f},     {kStyleTapering, 1.0f, false, 4.5f}, // the same, panned
      {kStyleTapering, 0.35f, false, 4.5f},    {kStyleTapering, 0.5f, true, 4.5f},
      {kStyleGlyphMapping, 1.0f, false, 6.0f}, {kStyleGlyphMapping, 0.25f, true, 6.0f}};
  for (const LineCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "style " << c.style << " alpha " << c.alpha << " blend " << c.blend);
    // The second case pans by 2.5 units (50 pixels; data x lands 50 pixels further left).
    eyeX = &c == &cases[1] ? -2.5f : 0.0f;
    ends.clear();
    for (const Streamline* line : set->lines)
      for (const Point3& p : line->points)
        ends.emplace_back(400.0 + 20.0 * (p.x + eyeX), 300.0 + 20.0 * p.y);
    framework.streamlineStyle = c.style;
    framework.streamlineAlpha = c.alpha;
    framework.lineBlend = c.blend;
    framework.streamlineColor[0] = 1.0f;
    framework.streamlineColor[1] = 0.8f;
    framework.streamlineColor[2] = 0.5f;
    const std::vector<unsigned char> batched = draw(false);
    const std::vector<unsigned char> reference = draw(true);
    int lit = 0, differing = 0, awayFromEnds = 0;
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        const std::size_t k = 4 * (static_cast<std::size_t>(y) * kWidth + x);
        lit += reference[k] > 80 ? 1 : 0;
        int largest = 0;
        for (int ch = 0; ch < 3; ++ch)
          largest = std::max(largest, std::abs(batched[k + ch] - reference[k + ch]));
        if (largest <= 2)
          continue;
        ++differing;
        bool nearEnd = false;
        for (const auto& [ex, ey] : ends) {
          const double dx = x + 0.5 - ex, dy = y + 0.5 - ey;
          if (dx * dx + dy * dy <= c.reach * c.reach) {
            nearEnd = true;
            break;
          }
        }
        awayFromEnds += nearEnd ? 0 : 1;
      }
    }
    EXPECT_GT(lit, 10000) << "the lines are drawn";
    EXPECT_LE(awayFromEnds, lit / 1000) << "pixels that differ away from every segment end";
    EXPECT_LT(differing, lit / 20) << "differing pixels: " << differing << " of " << lit << " lit";
  }
}

} // namespace
