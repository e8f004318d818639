// Tick values and labels of the colour legend.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "colormap/legend.h"

namespace {

// Ticks are multiples of a round step, chosen so that no more than maxTicks fit. From 0 to 1 a
// step of 0.2 gives six ticks; with five allowed the step becomes 0.25. The first tick is the
// first multiple inside the range, so -5057 with a step of 2000 starts at -4000.
TEST(LegendTest, TicksAreRoundAndWithinTheRange) {
  struct Case {
    const char* name;
    double low, high;
    int maxTicks;
    std::vector<double> expected;
  };
  const Case cases[] = {
      {"unit range", 0.0, 1.0, 6, {0.0, 0.2, 0.4, 0.6, 0.8, 1.0}},
      {"unit range, five at most", 0.0, 1.0, 5, {0.0, 0.25, 0.5, 0.75, 1.0}},
      {"pressure of the double gyre", -5057.0, 5058.0, 6, {-4000, -2000, 0, 2000, 4000}},
      {"negative", -7.3, -2.1, 6, {-7, -6, -5, -4, -3}},
      {"tiny", 1e-7, 5.5e-7, 6, {1e-7, 2e-7, 3e-7, 4e-7, 5e-7}},
      {"tiny around a large value", 1000.00001, 1000.00049, 6, {1000.0001, 1000.0002, 1000.0003, 1000.0004}},
      {"temperature", 277.0, 289.0, 6, {278, 280, 282, 284, 286, 288}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<double> ticks = tickValues(c.low, c.high, c.maxTicks);
    ASSERT_EQ(ticks.size(), c.expected.size());
    // The tolerance scales with the range: for 1e-7 to 5.5e-7 it is 4.5e-13, where a fixed one
    // could hide a wrong tick.
    for (std::size_t k = 0; k < ticks.size(); ++k)
      EXPECT_NEAR(ticks[k], c.expected[k], std::fabs(c.high - c.low) * 1e-6);
    for (double v : ticks) {
      // No tolerance here: a tick that falls on an end, such as 1e-7, must not be rounded past it.
      EXPECT_GE(v, c.low);
      EXPECT_LE(v, c.high);
    }
  }
}

TEST(LegendTest, NoTicksForEmptyOrUnusableRanges) {
  EXPECT_TRUE(tickValues(3.0, 3.0, 6).empty());
  EXPECT_TRUE(tickValues(4.0, 3.0, 6).empty());
  EXPECT_TRUE(tickValues(0.0, 1.0, 1).empty());
  EXPECT_TRUE(tickValues(0.0, NAN, 6).empty());
  EXPECT_TRUE(tickValues(-INFINITY, 1.0, 6).empty());
}

// The step, not the value, sets the number of decimals: 0 with step 0.2 is "0.0". A rounding
// remnant such as -1e-17 must print as zero without a minus sign.
TEST(LegendTest, ValuesAreWrittenWithTheDigitsTheStepNeeds) {
  struct Case {
    double value, step;
    const char* expected;
  };
  const Case cases[] = {
      {0.25, 0.25, "0.25"},      {-1.5, 0.5, "-1.5"}, {-2000, 2000, "-2000"}, {1000.0002, 0.0001, "1000.0002"},
      {2.5e-7, 5e-8, "2.5e-07"}, {3e6, 1e6, "3e+06"}, {0.0, 0.2, "0.0"},      {-1e-17, 0.2, "0.0"},
      {282.5, 2.5, "282.5"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(formatAxisValue(c.value, c.step), c.expected) << c.value << " step " << c.step;
}

TEST(LegendTest, LabelsHaveTheEndsAndTheTicksClearOfThem) {
  std::vector<LegendLabel> labels = legendLabels({-5057.0f, 5058.0f}, 6);
  // Two ends plus the five ticks from -4000 to 4000, which puts the tick for 0 at index 3.
  ASSERT_EQ(labels.size(), 7u);
  EXPECT_EQ(labels.front().text, "-5057");
  EXPECT_EQ(labels.front().position, 0.0f);
  EXPECT_EQ(labels.back().text, "5058");
  EXPECT_EQ(labels.back().position, 100.0f);
  EXPECT_EQ(labels[3].text, "0");
  EXPECT_NEAR(labels[3].position, 5057.0 / 10115.0 * 100.0, 1e-3);
  // Skips both end labels, which sit at 0 and 100 and so lie outside the limits for ticks. The
  // outermost ticks here land at about 10.4 and 89.5.
  for (std::size_t k = 1; k + 1 < labels.size(); ++k) {
    EXPECT_GE(labels[k].position, 8.0f);
    EXPECT_LE(labels[k].position, 92.0f);
    EXPECT_LT(labels[k - 1].position, labels[k].position);
  }
  // A tick that would sit on an end's label is left out: 0..1.02 has ticks 0.2 .. 1.0, and 1.0
  // lies 2 percent from the end.
  labels = legendLabels({0.0f, 1.02f}, 6);
  EXPECT_EQ(labels.back().position, 100.0f);
  // With 1.0 dropped, the label before the end is 0.8, at about 78.4.
  EXPECT_LT(labels[labels.size() - 2].position, 92.0f);
}

// Equal ends leave no step to take decimals from, so zero is written "0" here and not "0.0". A NaN
// end gives no label at all, not even for the valid end.
TEST(LegendTest, ConstantFieldGetsOneLabel) {
  std::vector<LegendLabel> labels = legendLabels({4.5f, 4.5f}, 6);
  ASSERT_EQ(labels.size(), 1u);
  EXPECT_EQ(labels[0].position, 0.0f);
  EXPECT_EQ(labels[0].text, "4.5");
  EXPECT_EQ(legendLabels({0.0f, 0.0f}, 6).at(0).text, "0");
  EXPECT_TRUE(legendLabels({NAN, 1.0f}, 6).empty());
}

TEST(LegendTest, ScalarNamesFollowTheRadioButtons) {
  EXPECT_STREQ(scalarName(40), "Pressure");
  EXPECT_STREQ(scalarName(30), "Temperature");
}

} // namespace
