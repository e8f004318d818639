/*
 * Pins how typed text, trackbar positions, colour bytes and dialog units turn into numbers, and
 * how some of them turn back. The conversions report no errors: unusable input gives 0 or is
 * pulled to the nearest end of a range, so callers have to tell a bad entry from a real 0
 * themselves.
 */
#include "controls/control_conversions.h"

#include <gtest/gtest.h>

#include <climits>

#include "controls/control_table.h"

namespace {

// Reading stops at the first character that does not fit, so "12abc" gives 12, while " - 5" gives
// 0 because a blank separates sign and digits. Values beyond int are held at its ends and do not
// wrap.
TEST(ReadInteger, ReadsLeadingDigitsAfterBlanksAndSign) {
  struct Case {
    const char* text;
    int expected;
  } cases[] = {
      {"250", 250},
      {"  42", 42},
      {"+7", 7},
      {"-3", -3},
      {"12abc", 12},
      {"abc", 0},
      {"", 0},
      {"0", 0},
      {" - 5", 0},
      {"007", 7},
      {"99999999999", INT_MAX},
      {"-99999999999", INT_MIN},
      {"2147483647", INT_MAX},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(readInteger(c.text), c.expected);
  }
}

// The comma ends the number, so "1,5" gives 1, and an exponent without digits is dropped. Overflow
// differs from readInteger: "1e999" gives 0, not the largest value.
TEST(ReadDecimal, ReadsTheNumberAtTheStartWithAPoint) {
  struct Case {
    const char* text;
    float expected;
  } cases[] = {
      {"0.6", 0.6f},  {" 0.8", 0.8f},  {"1.5xyz", 1.5f}, {".5", 0.5f},   {"5.", 5.0f},    {"-0.25", -0.25f},
      {"1e-1", 0.1f}, {"2E2", 200.0f}, {"1e", 1.0f},     {"1,5", 1.0f},  {"abc", 0.0f},   {"", 0.0f},
      {".", 0.0f},    {"inf", 0.0f},   {"nan", 0.0f},    {"0x10", 0.0f}, {"1e999", 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_FLOAT_EQ(readDecimal(c.text), c.expected);
  }
}

TEST(TrackbarPositions, AsValuesAndFractions) {
  EXPECT_FLOAT_EQ(positionAsValue(50), 50.0f);
  EXPECT_FLOAT_EQ(positionAsFraction(25), 0.25f);
  EXPECT_FLOAT_EQ(positionAsFraction(1), 0.01f);
  // The way back, as the panel starts its trackbars from the Framework.
  EXPECT_EQ(fractionAsPosition(0.5f / 0.6f, 1, 100), 83);
  // Position and fraction differ by a factor of 100, and the last two arguments are the ends of
  // the bar. A fraction of 3 on a bar from 1 to 50 ends at 50, and NaN lands on the low end.
  EXPECT_EQ(fractionAsPosition(0.1f, 1, 100), 10);
  EXPECT_EQ(fractionAsPosition(1.0f, 1, 100), 100);
  EXPECT_EQ(fractionAsPosition(0.0f, 1, 100), 1); // kept in range
  EXPECT_EQ(fractionAsPosition(3.0f, 1, 50), 50);
  EXPECT_EQ(fractionAsPosition(0.0f / 0.0f, 1, 100), 1);
}

TEST(ColorBytes, MapOntoZeroToOne) {
  EXPECT_FLOAT_EQ(colorByteToFloat(0), 0.0f);
  EXPECT_FLOAT_EQ(colorByteToFloat(255), 1.0f);
  EXPECT_NEAR(colorByteToFloat(128), 0.502f, 0.0005f);
}

TEST(DialogUnits, ConvertAtOneAndAHalfAcrossAndOneSixTwoFiveDown) {
  PixelRect panel = dialogToPixels({0, 0, kPanelWidthUnits, kPanelHeightUnits});
  EXPECT_EQ(panel.width, 1155); // 454 units of the original panel, the "Colours" group, "Particles"
  EXPECT_EQ(panel.height, 634); // 633.75 rounded
  PixelRect frame = dialogToPixels({7, 6, 240, 94});
  // The edges are converted first, halves rounding up, and the size is their difference: 371 - 11
  // = 360.
  EXPECT_EQ(frame.x, 11);       // 10.5
  EXPECT_EQ(frame.y, 10);       // 9.75
  EXPECT_EQ(frame.width, 360);  // right edge 370.5 -> 371
  EXPECT_EQ(frame.height, 153); // bottom edge 162.5 -> 163
}

TEST(DialogUnits, ControlsThatTouchInUnitsTouchInPixels) {
  // Rounding edges rather than sizes keeps a shared edge shared.
  PixelRect left = dialogToPixels({13, 10, 27, 9});
  PixelRect right = dialogToPixels({40, 19, 33, 7});
  // The shared edge at unit 40 becomes 60 and the left one 20, so the width is 40; rounding 27 *
  // 1.5 = 40.5 by itself would give 41 and overlap by a pixel.
  EXPECT_EQ(left.x + left.width, right.x);
  EXPECT_EQ(left.y + left.height, right.y);
}

TEST(FormatDecimal, ShortestTextThatReadsBack) {
  EXPECT_EQ(formatDecimal(0.6f), "0.6");
  EXPECT_EQ(formatDecimal(0.25f), "0.25");
  EXPECT_EQ(formatDecimal(1.0f), "1.0");
  // One third has no short decimal form, so exact equality shows that enough digits are written.
  float odd = 1.0f / 3.0f;
  EXPECT_EQ(readDecimal(formatDecimal(odd)), odd);
}

} // namespace
