// Transfer-function tables sampled from control points, and the editor's sorter.

#include <gtest/gtest.h>

#include <vector>

#include "colormap/transfer_function.h"

namespace {

using Table = float[kTransferEntries][4];

// A table of a value no build writes, so that untouched entries show.
void poison(Table& table) {
  // The table is passed as a reference to an array, so its length is known and the loops reach
  // every entry. The value lies outside 0..1, where no colour or opacity falls.
  for (auto& entry : table)
    for (float& c : entry)
      c = -7.0f;
}

// The trace names the entry, since a failure inside this helper would otherwise not tell which one
// was wrong.
void expectEntry(const Table& table, int k, float r, float g, float b, float a, float tolerance = 1e-4f) {
  SCOPED_TRACE(testing::Message() << "entry " << k);
  EXPECT_NEAR(table[k][0], r, tolerance);
  EXPECT_NEAR(table[k][1], g, tolerance);
  EXPECT_NEAR(table[k][2], b, tolerance);
  EXPECT_NEAR(table[k][3], a, tolerance);
}

TEST(TransferFunctionTest, EmptyColourListIsARampFromWhiteToBlackOpaque) {
  Table table;
  poison(table);
  fillTransferTable({}, kColorFrontPoint, kColorBackPoint, table);
  for (int k = 0; k < kTransferEntries; ++k) {
    // The back point sits at 100, one past entry 99, so the ramp drops 0.01 per entry and ends at
    // 0.01 without reaching black.
    const float grey = 1.0f - 0.01f * static_cast<float>(k);
    expectEntry(table, k, grey, grey, grey, 1.0f);
  }
  expectEntry(table, 0, 1, 1, 1, 1);
  expectEntry(table, 50, 0.5f, 0.5f, 0.5f, 1);
  expectEntry(table, 99, 0.01f, 0.01f, 0.01f, 1);
}

TEST(TransferFunctionTest, ARedPointSplitsTheRampIntoTwoSegments) {
  Table table;
  poison(table);
  // A point lists red, green, blue, alpha and then position. From 0 to 50 green and blue fall by
  // 1/50 per entry: 0.5 at 25, 0.02 at 49. From 50 to 100 red falls the same way towards black.
  fillTransferTable({{255, 0, 0, 255, 50}}, kColorFrontPoint, kColorBackPoint, table);
  expectEntry(table, 0, 1, 1, 1, 1);
  expectEntry(table, 25, 1, 0.5f, 0.5f, 1);
  expectEntry(table, 49, 1, 0.02f, 0.02f, 1);
  expectEntry(table, 50, 1, 0, 0, 1);
  expectEntry(table, 75, 0.5f, 0, 0, 1);
  expectEntry(table, 99, 0.02f, 0, 0, 1);
}

TEST(TransferFunctionTest, PointsAtTheEndsReplaceTheFixedEndPoints) {
  Table table;
  poison(table);
  // The segments between each fixed end and the point at the same position have no length and
  // write nothing, so the given colours hold at both ends.
  fillTransferTable({{0, 255, 0, 255, 0}, {0, 0, 255, 255, 100}}, kColorFrontPoint, kColorBackPoint, table);
  expectEntry(table, 0, 0, 1, 0, 1);
  expectEntry(table, 50, 0, 0.5f, 0.5f, 1);
  expectEntry(table, 99, 0, 0.01f, 0.99f, 1);
}

TEST(TransferFunctionTest, TwoPointsAtOnePositionStartFromTheLaterOne) {
  Table table;
  poison(table);
  // White to red over 40 entries leaves green at 1 - 39/40 at entry 39. The segment from 40 to 40
  // is empty, and the next starts at 40 with blue, reaching half at 70 on its way to black at 100.
  fillTransferTable({{255, 0, 0, 255, 40}, {0, 0, 255, 255, 40}}, kColorFrontPoint, kColorBackPoint, table);
  expectEntry(table, 39, 1, 1.0f / 40, 1.0f / 40, 1, 1e-3f);
  expectEntry(table, 40, 0, 0, 1, 1);
  expectEntry(table, 70, 0, 0, 0.5f, 1);
}

TEST(TransferFunctionTest, AlphaFunctionIsZeroWithoutPointsAndAHumpAroundOne) {
  Table table;
  poison(table);
  fillTransferTable({}, kAlphaFrontPoint, kAlphaBackPoint, table);
  for (int k = 0; k < kTransferEntries; ++k)
    expectEntry(table, k, 0, 0, 0, 0);

  fillTransferTable({{255, 255, 255, 255, 50}}, kAlphaFrontPoint, kAlphaBackPoint, table);
  // All four components rise together from zero to the white, opaque point: entry 25 is 25/50 =
  // 0.5.
  for (int k : {0, 10, 25, 49, 50}) {
    const float up = static_cast<float>(k) / 50.0f;
    expectEntry(table, k, up, up, up, up);
  }
  for (int k : {51, 75, 99}) {
    const float down = 1.0f - static_cast<float>(k - 50) / 50.0f;
    expectEntry(table, k, down, down, down, down);
  }
}

TEST(TransferFunctionTest, ReversedSegmentsWriteNothingAndNoPositionReachesPastTheTable) {
  Table table;
  poison(table);
  // Unsorted: 0 -> 60 writes 0..59, 60 -> 40 nothing, 40 -> 100 rewrites 40..99.
  fillTransferTable({{0, 0, 0, 255, 60}, {255, 0, 0, 255, 40}}, kColorFrontPoint, kColorBackPoint, table);
  // Entry 39 keeps the first segment's grey, 1 - 39/60 = 21/60. Entry 40 had 20/60 from it, but
  // the last segment overwrites that with red, so the order in which segments are written decides
  // the result.
  expectEntry(table, 39, 1.0f / 60 * 21, 1.0f / 60 * 21, 1.0f / 60 * 21, 1, 1e-3f);
  expectEntry(table, 40, 1, 0, 0, 1);

  // Positions outside 0..100 (never made by the editor) stay inside the table.
  poison(table);
  // Both points have the same colour, so any interpolation between them gives that colour. The
  // check is that the segment from -20 to 180 is cut to the table and still fills both ends.
  fillTransferTable({{10, 20, 30, 255, -20}, {10, 20, 30, 255, 180}}, kColorFrontPoint, kColorBackPoint, table);
  expectEntry(table, 0, 10 / 255.0f, 20 / 255.0f, 30 / 255.0f, 1);
  expectEntry(table, 99, 10 / 255.0f, 20 / 255.0f, 30 / 255.0f, 1);
}

TEST(TransferFunctionTest, SorterOrdersByPositionAndMayReorderEqualOnesThroughAThird) {
  struct Case {
    const char* name;
    std::vector<int> positions;
    std::vector<int> expected;
  };
  const Case cases[] = {
      {"empty", {}, {}},
      {"one", {42}, {42}},
      {"reversed", {90, 50, 10}, {10, 50, 90}},
      {"mixed", {30, 0, 100, 30, 7}, {0, 7, 30, 30, 100}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<ControlPoint> points;
    for (int p : c.positions)
      points.push_back({0, 0, 0, 0, p});
    sortControlPoints(points);
    std::vector<int> got;
    for (const ControlPoint& p : points)
      got.push_back(p.position);
    EXPECT_EQ(got, c.expected);
  }
  // A (5), B (5), C (1): C swaps with A, so the two at 5 come out as B, A.
  std::vector<ControlPoint> points = {{'A', 0, 0, 0, 5}, {'B', 0, 0, 0, 5}, {'C', 0, 0, 0, 1}};
  // Red serves as a tag to tell equal positions apart. The order matters to the table: where two
  // points share a position, the later one colours the entries from there on, so this swap changes
  // which of A and B does so.
  sortControlPoints(points);
  EXPECT_EQ(points[0].red, 'C');
  EXPECT_EQ(points[1].red, 'B');
  EXPECT_EQ(points[2].red, 'A');
}

} // namespace
