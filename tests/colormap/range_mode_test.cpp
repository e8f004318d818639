// The three ranges of the colour bar, on a dataset whose time steps have different ranges, and how
// the background builders place values on them.

#include <gtest/gtest.h>

#include <vector>

#include "colormap/background.h"
#include "colormap/range_mode.h"
#include "tests/support/memory_dataset.h"

namespace {

// 3 x 1 vertices, three steps; pressure at step t is (10 t + 0, 10 t + 1, 10 t + 2) times (t + 1):
// step 0 spans 0..2, step 1 spans 20..24, step 2 spans 60..66. Temperature is 5 - pressure.
std::unique_ptr<Dataset> steppedDataset() {
  return buildMemoryDataset(3, 1, 3, rectilinear(3, 1, 0.0f, 2.0f, 0.0f, 1.0f),
                            [](int t, int i, int, const float*, float* r) {
                              r[0] = r[1] = r[2] = 0.0f;
                              r[3] = static_cast<float>((10 * t + i) * (t + 1));
                              r[4] = 5.0f - r[3];
                            });
}

// The pressure texels' values of step t on the equidistant builder (one texel per vertex).
std::vector<float> pressureTexels(const Dataset& dataset, int t, const RangeSetting& setting) {
  std::vector<float> pressure(3 * kBackgroundTexelFloats, -1.0f), temperature(3 * kBackgroundTexelFloats, -1.0f);
  fillEquidistantBackground(dataset, t, pressure.data(), temperature.data(), setting);
  for (int k = 0; k < 3; ++k)
    EXPECT_EQ(pressure[kBackgroundTexelFloats * k + 1], 1.0f) << "texel " << k << " has data";
  return {pressure[0], pressure[kBackgroundTexelFloats], pressure[2 * kBackgroundTexelFloats]};
}

TEST(RangeModeTest, EachModeGivesItsRange) {
  auto dataset = steppedDataset();
  struct Case {
    const char* name;
    RangeSetting setting;
    int step;
    float minimum, maximum;
  };
  const Case cases[] = {
      {"per step, first", {kRangePerStep, 0, 1}, 0, 0.0f, 2.0f},
      {"per step, last", {kRangePerStep, 0, 1}, 2, 60.0f, 66.0f},
      {"whole dataset, first", {kRangeWholeDataset, 0, 1}, 0, 0.0f, 66.0f},
      {"whole dataset, last", {kRangeWholeDataset, 0, 1}, 2, 0.0f, 66.0f},
      {"fixed", {kRangeFixed, -5.0f, 30.0f}, 1, -5.0f, 30.0f},
      {"fixed, typed the wrong way round", {kRangeFixed, 30.0f, -5.0f}, 1, -5.0f, 30.0f},
      {"unknown mode counts as per step", {7, 0, 1}, 1, 20.0f, 24.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ValueRange r = rangeInForce(*dataset, channelRoles(*dataset).pressure, c.step, c.setting);
    EXPECT_FLOAT_EQ(r.minimum, c.minimum);
    EXPECT_FLOAT_EQ(r.maximum, c.maximum);
  }
  ValueRange temperature = wholeDatasetRange(*dataset, channelRoles(*dataset).temperature);
  EXPECT_FLOAT_EQ(temperature.minimum, -61.0f);
  EXPECT_FLOAT_EQ(temperature.maximum, 5.0f);
}

TEST(RangeModeTest, PerStepSpansZeroToOneInEveryStep) {
  auto dataset = steppedDataset();
  for (int t = 0; t < 3; ++t) {
    SCOPED_TRACE(t);
    std::vector<float> texels = pressureTexels(*dataset, t, {});
    EXPECT_FLOAT_EQ(texels.front(), 0.0f);
    EXPECT_FLOAT_EQ(texels.back(), 1.0f);
  }
}

TEST(RangeModeTest, WholeDatasetGivesTheSameTexelForTheSameValueInEveryStep) {
  // The same value 20 in two steps, at different places of their own ranges.
  auto dataset = buildMemoryDataset(3, 1, 2, rectilinear(3, 1, 0.0f, 2.0f, 0.0f, 1.0f),
                                    [](int t, int i, int, const float*, float* r) {
                                      static const float kPressure[2][3] = {{0, 20, 40}, {20, 30, 100}};
                                      r[0] = r[1] = r[2] = 0.0f;
                                      r[3] = kPressure[t][i];
                                      r[4] = 0.0f;
                                    });
  const RangeSetting whole{kRangeWholeDataset, 0, 1};
  const std::vector<float> first = pressureTexels(*dataset, 0, whole);
  const std::vector<float> second = pressureTexels(*dataset, 1, whole);
  EXPECT_FLOAT_EQ(first[1], 0.2f); // 20 on 0..100
  EXPECT_EQ(first[1], second[0]);  // the same value, the same texel
  EXPECT_FLOAT_EQ(first[0], 0.0f);
  EXPECT_FLOAT_EQ(second[2], 1.0f);
  // Per step, the same value 20 would be 0.5 in the first step and 0 in the second.
  EXPECT_FLOAT_EQ(pressureTexels(*dataset, 0, {})[1], 0.5f);
  EXPECT_FLOAT_EQ(pressureTexels(*dataset, 1, {})[0], 0.0f);
}

// Values outside a fixed range lie beyond 0..1 in the texels: the shader clamps them after the
// texture has interpolated between texels, so the colour between a value inside the range and
// one far outside changes where the interpolated value leaves the range, not half a cell early.
TEST(RangeModeTest, FixedRangePlacesValuesOutsideBeyondItsEnds) {
  auto dataset = steppedDataset();
  const RangeSetting fixed{kRangeFixed, 21.0f, 25.0f};
  EXPECT_EQ(pressureTexels(*dataset, 0, fixed), (std::vector<float>{-5.25f, -5.0f, -4.75f})); // 0, 1, 2
  EXPECT_EQ(pressureTexels(*dataset, 2, fixed), (std::vector<float>{9.75f, 10.5f, 11.25f}));  // 60, 63, 66
  std::vector<float> middle = pressureTexels(*dataset, 1, fixed);                             // 20, 22, 24
  EXPECT_FLOAT_EQ(middle[0], -0.25f);
  EXPECT_FLOAT_EQ(middle[1], 0.25f);
  EXPECT_FLOAT_EQ(middle[2], 0.75f);
}

TEST(RangeModeTest, EmptyRangesAndMissingChannelsGiveZero) {
  EXPECT_EQ(valueOnRange(5.0f, {5.0f, 5.0f}), 0.0f);
  EXPECT_EQ(valueOnRange(5.0f, {0.0f, 0.0f}), 0.0f);
  EXPECT_EQ(valueOnRange(-1.0f, {0.0f, 2.0f}), 0.0f);
  EXPECT_EQ(valueOnRange(3.0f, {0.0f, 2.0f}), 1.0f);
  Dataset empty;
  ValueRange r = wholeDatasetRange(empty, 3);
  EXPECT_EQ(r.minimum, 0.0f);
  EXPECT_EQ(r.maximum, 0.0f);
  EXPECT_EQ(storedChannel(empty, 3, 0), nullptr);
  EXPECT_EQ(storedChannel(empty, -1, 0), nullptr);
  EXPECT_EQ(storedChannel(empty, 3, empty.seriesLength()), nullptr);
  EXPECT_EQ(storedChannel(empty, 3, 1 << 30), nullptr);
}

} // namespace
