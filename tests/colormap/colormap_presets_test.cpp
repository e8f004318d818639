// Colour-map presets: their tables, the points they put on the colour bar, and the points a load
// starts from.

#include <gtest/gtest.h>

#include <cmath>

#include "colormap/colormap_presets.h"
#include "colormap/transfer_function.h"
#include "state/framework.h"
#include "state/transfer_at_load.h"
#include "tests/support/fixture.h"

namespace {

// The rows of a table have to climb strictly from exactly 0 to exactly 1: any value in that range
// then lies on a row or between two, and two neighbours never have zero distance between them.
TEST(ColormapPresetsTest, TablesAreWellFormed) {
  ASSERT_GE(colormapPresets().size(), 4u);
  for (const ColormapPreset& p : colormapPresets()) {
    SCOPED_TRACE(p.name);
    // Stops the test here if a table is too short, since the lines below index its first and last
    // row.
    ASSERT_GE(p.rowCount, 2);
    EXPECT_EQ(p.rows[0].value, 0.0f);
    EXPECT_EQ(p.rows[p.rowCount - 1].value, 1.0f);
    for (int k = 1; k < p.rowCount; ++k)
      EXPECT_LT(p.rows[k - 1].value, p.rows[k].value);
    // Compares addresses, so the lookup has to return the list's own entry and not a copy. Two
    // presets sharing a name would fail here too.
    EXPECT_EQ(findColormap(p.name), &p);
  }
  EXPECT_EQ(findColormap("jet"), nullptr);
  EXPECT_EQ(colormapNames(), "grey viridis coolwarm blackwhite");
}

// The two plain ramps run in opposite directions: at 0.25 grey gives 0.75 and blackwhite gives
// 0.25. A value beyond the range takes the colour of the nearer end, so 7 reads as 1.
TEST(ColormapPresetsTest, ColoursComeFromThePublishedTables) {
  struct Case {
    const char* name;
    float value;
    float rgb[3];
  };
  const Case cases[] = {
      {"viridis", 0.0f, {0.267004f, 0.004874f, 0.329415f}},
      {"viridis", 128.0f / 255.0f, {0.127568f, 0.566949f, 0.550556f}},
      {"viridis", 1.0f, {0.993248f, 0.906157f, 0.143936f}},
      {"coolwarm", 0.0f, {0.2298057f, 0.298717966f, 0.753683153f}},
      {"coolwarm", 0.5f, {0.865395197f, 0.86541021f, 0.865395561f}},
      {"coolwarm", 1.0f, {0.705673158f, 0.01555616f, 0.150232812f}},
      // Halfway between two rows: the mean of both.
      {"coolwarm", 0.015625f, {0.24802f, 0.325906f, 0.777575f}},
      {"grey", 0.25f, {0.75f, 0.75f, 0.75f}},
      {"blackwhite", 0.25f, {0.25f, 0.25f, 0.25f}},
      {"blackwhite", 7.0f, {1.0f, 1.0f, 1.0f}}, // clamped
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(c.value));
    float rgb[3];
    // The lookup result is dereferenced unchecked, so each name in the cases must be an existing
    // preset.
    colormapColor(*findColormap(c.name), c.value, rgb);
    for (int k = 0; k < 3; ++k)
      EXPECT_NEAR(rgb[k], c.rgb[k], 2e-6f);
  }
}

TEST(ColormapPresetsTest, PointsSampleTheMapAndFillTheWholeBar) {
  const ColormapPreset& viridis = *findColormap("viridis");
  std::vector<ControlPoint> points = colormapPoints(viridis);
  // Both ends count: steps of 5 from 0 to 100 make 21 points, and the step of 25 used further down
  // makes 5.
  ASSERT_EQ(points.size(), 21u);
  EXPECT_EQ(points.front().position, 0);
  EXPECT_EQ(points.back().position, 100);
  for (const ControlPoint& p : points) {
    float rgb[3];
    colormapColor(viridis, p.position / 100.0f, rgb);
    // Channels are rounded to the nearest integer, not cut off: red at position 0 is 0.267004 *
    // 255 = 68.09, stored as 68.
    EXPECT_EQ(p.red, std::lround(rgb[0] * 255));
    EXPECT_EQ(p.green, std::lround(rgb[1] * 255));
    EXPECT_EQ(p.blue, std::lround(rgb[2] * 255));
    EXPECT_EQ(p.alpha, 255);
  }
  // With points at 0 and 100 the fixed end points do not show: the table's ends are the map's.
  float table[kTransferEntries][4] = {};
  fillTransferTable(points, kColorFrontPoint, kColorBackPoint, table);
  EXPECT_NEAR(table[0][0], 68 / 255.0f, 1e-6f);   // viridis(0) = (68, 1, 84)
  EXPECT_NEAR(table[99][1], 230 / 255.0f, 0.01f); // near viridis(1) = (253, 231, 37)
  EXPECT_EQ(colormapPoints(viridis, 25).size(), 5u);
  EXPECT_TRUE(colormapPoints(*findColormap("grey")).empty());
}

class LoadTransferPoints : public FrameworkTest {};

// The three loads share one framework, so their order matters. Each load replaces the points of
// the one before: the last leaves 1 colour point, not 22, although colormap still says coolwarm.
TEST_F(LoadTransferPoints, PresetThenTheFileGivenOnTheCommandLine) {
  setLoadTransferPoints(framework);
  EXPECT_TRUE(framework.colorPoints.empty()); // grey: the bar of the first version
  framework.colormap = "coolwarm";
  setLoadTransferPoints(framework);
  EXPECT_EQ(framework.colorPoints.size(), 21u);
  EXPECT_TRUE(framework.alphaPoints.empty());
  // The fields run red, green, blue, alpha, position, which is why blue is expected to be 3.
  framework.startColorPoints = {{1, 2, 3, 4, 5}};
  framework.startAlphaPoints = {{6, 7, 8, 9, 10}, {6, 7, 8, 9, 11}};
  framework.hasStartTransfer = true;
  setLoadTransferPoints(framework);
  ASSERT_EQ(framework.colorPoints.size(), 1u);
  EXPECT_EQ(framework.colorPoints[0].blue, 3);
  EXPECT_EQ(framework.alphaPoints.size(), 2u);
}

} // namespace
