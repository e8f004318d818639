// Widths and greys of the evenly spaced styles.

#include <gtest/gtest.h>

#include <cmath>

#include "streamlines/line_style.h"

namespace {

// The width returned for one segment is passed in as the current width of the next, so the list
// shows a wedge of eight segments: j = 1 to 7 give 1 to 7, j = 8 gives none and keeps 7, and j = 9
// starts again at 1.
TEST(SegmentWidth, GlyphWedgeAndTaperingKeepTheWidthWhereTheyGiveNone) {
  Streamline line;
  for (int j = 0; j < 20; ++j)
    line.points.push_back(Point3{0.04f * j, 0, 0});
  float width = 1.0f;
  std::vector<float> glyph;
  for (int j = 1; j < 20; ++j)
    glyph.push_back(width = segmentWidth(kStyleGlyphMapping, line, j, width));
  EXPECT_EQ(glyph, (std::vector<float>{1, 2, 3, 4, 5, 6, 7, 7, 1, 2, 3, 4, 5, 6, 7, 7, 1, 2, 3}));

  // Segment j takes widths[j - 1]: j = 3 reads 4.0. So j = 6 lies past the five entries and j = 0
  // has no entry before it; both keep the current width.
  line.widths = {2.5f, 0.0f, 4.0f, std::nanf(""), -1.0f};
  struct Case {
    int j;
    float current, expected;
  };
  const Case cases[] = {
      {1, 1.0f, 2.5f}, {2, 2.5f, 2.5f}, // width 0 (a point at exactly dtest): the last stays
      {3, 2.5f, 4.0f}, {4, 4.0f, 4.0f}, // NaN
      {5, 3.0f, 3.0f},                  // negative
      {6, 3.0f, 3.0f},                  // no width recorded
      {0, 3.0f, 3.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.j);
    EXPECT_EQ(segmentWidth(kStyleTapering, line, c.j, c.current), c.expected);
  }
  EXPECT_EQ(segmentWidth(kStyleNormalLines, line, 1, 1.0f), 1.0f);
}

// F2 climbs from 0 at j = 0 to 1 at j = 14 and drops back to 0 at j = 15.
TEST(TextureGrey, F1IsASineOfPeriodSevenAndF2ASawToothOfFifteen) {
  for (int j = 0; j < 30; ++j) {
    SCOPED_TRACE(j);
    EXPECT_NEAR(textureGrey(kFunctionF1, j), (std::sin(j * 6.28318530716 / 7) + 1) / 2, 1e-5);
    EXPECT_FLOAT_EQ(textureGrey(kFunctionF2, j), (j % 15) / 14.0f);
    EXPECT_EQ(textureGrey(999, j), textureGrey(kFunctionF2, j)); // anything but "f1" is "f2"
  }
}

} // namespace
