#include "colormap/bar_geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

std::vector<ControlPoint> pointsAt(std::vector<int> positions) {
  std::vector<ControlPoint> points;
  for (int p : positions)
    points.push_back(ControlPoint{255, 255, 255, 255, p});
  return points;
}

// Column and row holding a point of the bars' plane, as GL rasterises it.
int columnOf(float dx, int width, int height) {
  return static_cast<int>(std::floor(projectedPixelX(dx, width, height)));
}
int rowOf(float dz, int width, int height) {
  return static_cast<int>(std::floor(projectedPixelY(dz, width, height)));
}

TEST(BarGeometry, DefaultWindowGivesTheEditorsFixedPixelRanges) {
  const EditorLayout layout = editorLayout(800, 600);
  EXPECT_EQ(layout.barLeft, 78);
  EXPECT_EQ(layout.barRight, 560);
  EXPECT_EQ(layout.colorTop, 514);
  EXPECT_EQ(layout.colorBottom, 550);
  EXPECT_EQ(layout.alphaTop, 551);
  EXPECT_EQ(layout.alphaBottom, 588);
  EXPECT_EQ(layout.alphaOpaqueY, 559);
  EXPECT_EQ(layout.alphaClearY, 600);
  EXPECT_EQ(layout.pickPixelsPerMarkerWidth, 70.0f);
}

TEST(BarGeometry, BarsAsDrawnInTheDefaultWindow) {
  // Position 0 at about 78 pixels, 100 at about 561, the colour gradient at about 525 to 541.
  EXPECT_NEAR(projectedPixelX(barOffsetX(0.0f), 800, 600), 78.1, 0.05);
  EXPECT_NEAR(projectedPixelX(barOffsetX(100.0f), 800, 600), 560.9, 0.05);
  EXPECT_NEAR(projectedPixelY(kColorBarHigh, 800, 600), 525.3, 0.05);
  EXPECT_NEAR(projectedPixelY(kColorBarLow, 800, 600), 541.4, 0.05);
  // The window's bottom edge is where the 45 degree view ends.
  EXPECT_NEAR(projectedPixelY(-kBarDepth * static_cast<float>(std::tan(22.5 * M_PI / 180.0)), 800, 600), 600.0, 1e-3);
}

TEST(BarGeometry, PositionUnderTheMouseInTheDefaultWindow) {
  const EditorLayout layout = editorLayout(800, 600);
  struct Case {
    int x;
    int position;
  } cases[] = {{78, 0}, {319, 50}, {560, 100}, {330, 52}, {313, 48}, {600, 108}, {40, -7}, {77, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE("x = " + std::to_string(c.x));
    EXPECT_EQ(positionUnderMouse(layout, c.x), c.position);
  }
}

TEST(BarGeometry, PickWindowAroundPositionFiftyIsColumns314To329) {
  const EditorLayout layout = editorLayout(800, 600);
  const auto points = pointsAt({50});
  for (int x = 290; x <= 350; ++x) {
    SCOPED_TRACE("x = " + std::to_string(x));
    EXPECT_EQ(pickControlPoint(points, x, 0.08f, layout), (x >= 314 && x <= 329) ? 0 : -1);
  }
}

TEST(BarGeometry, PickReturnsTheFirstPointInListOrder) {
  const EditorLayout layout = editorLayout(800, 600);
  EXPECT_EQ(pickControlPoint(pointsAt({10, 49, 50, 51}), 319, 0.08f, layout), 1);
  EXPECT_EQ(pickControlPoint(pointsAt({51, 50}), 319, 0.08f, layout), 0);
  EXPECT_EQ(pickControlPoint(pointsAt({}), 319, 0.08f, layout), -1);
  // A wider marker widens the window: 0.4 gives 28 pixels each side.
  EXPECT_EQ(pickControlPoint(pointsAt({55}), 319, 0.4f, layout), 0);
  EXPECT_EQ(pickControlPoint(pointsAt({55}), 319, 0.08f, layout), -1);
}

TEST(BarGeometry, AlphaFollowsTheRowOfTheDrag) {
  const EditorLayout layout = editorLayout(800, 600);
  struct Case {
    int y;
    int alpha;
  } cases[] = {{559, 255}, {540, 255}, {580, 125},     {600, 0},       {650, 0},
               {560, 249}, {599, 7},   {-100000, 255}, {2000000000, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE("y = " + std::to_string(c.y));
    EXPECT_EQ(alphaForRow(layout, c.y), c.alpha);
  }
}

TEST(BarGeometry, BarTestsUseBothRanges) {
  const EditorLayout layout = editorLayout(800, 600);
  struct Case {
    int x, y;
    bool color, alpha;
  } cases[] = {{78, 514, true, false},   {560, 550, true, false}, {77, 530, false, false}, {561, 530, false, false},
               {300, 513, false, false}, {300, 551, false, true}, {300, 588, false, true}, {300, 589, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + ", " + std::to_string(c.y));
    EXPECT_EQ(inColorBar(layout, c.x, c.y), c.color);
    EXPECT_EQ(inAlphaBar(layout, c.x, c.y), c.alpha);
  }
}

class BarGeometryAtSize : public ::testing::TestWithParam<std::pair<int, int>> {};

// Whatever the window size, the mouse meets the bars where they are drawn: the columns of the
// drawn ends give positions 0 and 100, a press on a drawn marker picks it, the colour gradient
// lies in the colour zone and the top of the alpha markers in the alpha zone.
TEST_P(BarGeometryAtSize, MouseMeetsTheBarsWhereTheyAreDrawn) {
  const auto [width, height] = GetParam();
  const EditorLayout layout = editorLayout(width, height);
  EXPECT_EQ(layout.barLeft, columnOf(barOffsetX(0.0f), width, height));
  EXPECT_EQ(layout.barRight, columnOf(barOffsetX(100.0f), width, height));
  EXPECT_EQ(positionUnderMouse(layout, layout.barLeft), 0);
  EXPECT_EQ(positionUnderMouse(layout, layout.barRight), 100);

  for (int p = 0; p <= 100; ++p) {
    SCOPED_TRACE("position " + std::to_string(p));
    const int centre = columnOf(barOffsetX(static_cast<float>(p)), width, height);
    EXPECT_EQ(pickControlPoint(pointsAt({p}), centre, 0.08f, layout), 0);
    // Clicking there in an empty bar adds a point next to the drawn place.
    EXPECT_NEAR(positionUnderMouse(layout, centre), p, 1);
  }

  EXPECT_LE(layout.colorTop, rowOf(kColorBarHigh, width, height));
  EXPECT_GE(layout.colorBottom, rowOf(kColorBarLow, width, height));
  EXPECT_GE(layout.alphaTop, rowOf(kColorBarLow, width, height));
  EXPECT_LE(layout.alphaTop, rowOf(kAlphaMarkerTop, width, height));
  EXPECT_GT(layout.alphaBottom, rowOf(kAlphaMarkerTop, width, height));
  EXPECT_EQ(layout.alphaClearY, height);
  EXPECT_EQ(alphaForRow(layout, layout.alphaOpaqueY), 255);
  EXPECT_EQ(alphaForRow(layout, layout.alphaClearY), 0);
}

INSTANTIATE_TEST_SUITE_P(WindowSizes, BarGeometryAtSize,
                         ::testing::Values(std::make_pair(800, 600), std::make_pair(1024, 768),
                                           std::make_pair(640, 480), std::make_pair(1280, 1024),
                                           std::make_pair(400, 900), std::make_pair(800, 800), std::make_pair(320, 960),
                                           std::make_pair(960, 320)),
                         [](const auto& info) {
                           return std::to_string(info.param.first) + "x" + std::to_string(info.param.second);
                         });

TEST(BarGeometry, LargerWindowScalesTheRangesAroundTheCentre) {
  // 1024 x 768 is the default window scaled by 1.28 about its centre.
  const EditorLayout layout = editorLayout(1024, 768);
  EXPECT_EQ(layout.barLeft, 99);
  EXPECT_EQ(layout.barRight, 718);
  EXPECT_EQ(layout.colorTop, 658);
  EXPECT_EQ(layout.colorBottom, 704);
  EXPECT_EQ(layout.alphaOpaqueY, 716);
  EXPECT_EQ(layout.alphaClearY, 768);
  EXPECT_FLOAT_EQ(layout.pickPixelsPerMarkerWidth, 89.6f);
}

// The editor, its end labels and the frame-rate text stay inside the window at any aspect from
// 1:3 to 3:1 and any size from 320 x 240 up: in a window too narrow for the height's editor the
// editor is drawn smaller, never cut. A wide window keeps the editor of its height.
TEST(BarGeometry, TheEditorStaysInsideWindowsOfEveryShape) {
  const int sizes[][2] = {{320, 240}, {800, 600},  {800, 800},   {600, 800},   {320, 960},    {960, 320},
                          {240, 720}, {2160, 720}, {1000, 3000}, {3000, 1000}, {16384, 16384}};
  constexpr int kFrameRateTextWidth = 90; // "000.00 fps" in the 18-point bitmap font
  for (const auto& size : sizes) {
    const int width = size[0], height = size[1];
    SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
    const EditorLayout layout = editorLayout(width, height);
    const double leftmost = projectedPixelX(kBarStartX + kLegendLabelOverhang, width, height);
    const double rightmost = projectedPixelX(kBarStartX - kBarSpanX - kLegendLabelOverhang, width, height);
    EXPECT_GE(leftmost, 0.0);
    EXPECT_LE(rightmost, width);
    EXPECT_GE(layout.top, 0);
    EXPECT_LT(layout.top, layout.colorTop);
    EXPECT_LE(layout.alphaBottom, height);
    const TextPlace fps = frameRateTextPlace(width, height, kFrameRateTextWidth);
    EXPECT_GE(fps.x, 0);
    EXPECT_LE(fps.x + kFrameRateTextWidth, width);
    EXPECT_GE(fps.baseline, 18);
    EXPECT_LE(fps.baseline, height);
    // Beside the bars it keeps clear of the colour bar's right end.
    if (fps.baseline > layout.top) {
      EXPECT_GT(fps.x, layout.barRight);
    }
    // Wider than needed, the editor has the size the height gives it.
    if (width >= height * 4 / 3) {
      EXPECT_EQ(editorScale(width, height), 1.0);
    } else {
      EXPECT_LE(editorScale(width, height), 1.0);
    }
  }
  // The square window of 800 x 800 that cut the legend: the editor shrinks, the bar starts right
  // of its label's half width.
  EXPECT_LT(editorScale(800, 800), 1.0);
  EXPECT_GT(editorLayout(800, 800).barLeft, 30);
}

TEST(BarGeometry, DegenerateWindowsKeepNonEmptyRanges) {
  for (auto [width, height] : {std::make_pair(1, 0), std::make_pair(0, 1), std::make_pair(3, 2)}) {
    SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
    const EditorLayout layout = editorLayout(width, height);
    EXPECT_LT(layout.barLeft, layout.barRight);
    EXPECT_LT(layout.alphaOpaqueY, layout.alphaClearY);
    EXPECT_EQ(positionUnderMouse(layout, layout.barLeft), 0);
    EXPECT_EQ(alphaForRow(layout, layout.alphaClearY), 0);
  }
}

} // namespace
