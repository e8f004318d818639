// Values between the vertices: finding the cell that holds a position and its bilinear
// coordinates in cells of every shape, and the interpolation with corners that have no data.

#include "dataset/cell_point.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <vector>

#include "dataset/grid.h"

namespace {

// A 2 x 2 grid (one cell) with the given corners, in file order (i fastest): a = (0, 0),
// b = (1, 0), d = (0, 1), c = (1, 1).
Grid oneCell(std::array<float, 2> a, std::array<float, 2> b, std::array<float, 2> c, std::array<float, 2> d) {
  Grid grid;
  grid.sizeI = 2;
  grid.sizeJ = 2;
  grid.vertices.reset(new float[12]{a[0], a[1], 0, b[0], b[1], 0, d[0], d[1], 0, c[0], c[1], 0});
  return grid;
}

// The bilinear map of the cell at (u, v).
std::array<float, 2> at(const Grid& grid, float u, float v) {
  std::array<float, 2> p{};
  const float w[4] = {(1 - u) * (1 - v), u * (1 - v), (1 - u) * v, u * v}; // vertices 0..3 in file order
  for (int k = 0; k < 4; ++k) {
    p[0] += w[k] * grid.vertex(k)[0];
    p[1] += w[k] * grid.vertex(k)[1];
  }
  return p;
}

TEST(CellPoint, FindsTheBilinearCoordinatesInCellsOfEveryShape) {
  struct Case {
    const char* name;
    Grid grid;
    float tolerance; // of u and v: the positions given are floats
  };
  Case cases[] = {
      {"unit square", oneCell({0, 0}, {1, 0}, {1, 1}, {0, 1}), 1e-5f},
      {"parallelogram", oneCell({0, 0}, {2, 0.5f}, {2.5f, 2.5f}, {0.5f, 2}), 1e-5f},
      {"trapezoid", oneCell({0, 0}, {4, 0}, {3, 1}, {1, 1}), 1e-5f},
      {"general quadrilateral", oneCell({0, 0}, {3, -0.5f}, {3.5f, 2}, {-0.5f, 1.5f}), 1e-5f},
      {"mirrored: coordinates decrease", oneCell({10, 5}, {9, 5}, {9, 4}, {10, 4}), 1e-5f},
      // A float at 2000 is a multiple of 1/8192: 1.2 percent of the cell's 0.01.
      {"far from the origin", oneCell({1000, 2000}, {1000.01f, 2000}, {1000.01f, 2000.01f}, {1000, 2000.01f}), 0.02f},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (float u : {0.0f, 0.25f, 0.5f, 0.9f, 1.0f}) {
      for (float v : {0.0f, 0.3f, 0.75f, 1.0f}) {
        const auto p = at(c.grid, u, v);
        CellPoint point;
        ASSERT_TRUE(locateInCell(c.grid, 0, 0, p[0], p[1], point)) << u << ", " << v;
        EXPECT_EQ(point.i, 0);
        EXPECT_EQ(point.j, 0);
        EXPECT_NEAR(point.u, u, c.tolerance);
        EXPECT_NEAR(point.v, v, c.tolerance);
      }
    }
    // Outside the cell: beyond each of its edges.
    for (auto [u, v] : {std::pair{-0.2f, 0.5f}, {1.2f, 0.5f}, {0.5f, -0.2f}, {0.5f, 1.2f}}) {
      const auto p = at(c.grid, u, v);
      CellPoint point;
      EXPECT_FALSE(locateInCell(c.grid, 0, 0, p[0], p[1], point)) << u << ", " << v;
    }
  }
}

// On a 5 x 4 grid the cell is found from the nearest vertex and its neighbours, and the
// interpolation of a field linear in x and y is exact inside every cell.
TEST(CellPoint, InterpolatesInsideTheCellAroundTheNearestVertex) {
  Grid grid;
  grid.sizeI = 5;
  grid.sizeJ = 4;
  grid.vertices.reset(new float[60]);
  std::vector<float> values(20);
  for (int j = 0; j < 4; ++j) {
    for (int i = 0; i < 5; ++i) {
      float* p = &grid.vertices[3 * (j * 5 + i)];
      p[0] = static_cast<float>(i) + 0.3f * static_cast<float>(j);     // columns lean
      p[1] = static_cast<float>(j) + 0.1f * static_cast<float>(i * i); // rows bend
      p[2] = 0.0f;
      values[static_cast<std::size_t>(j * 5 + i)] = 2.0f * p[0] - p[1];
    }
  }
  // The cell (2, 1): its centre, seen from each of its corners and from a vertex two away.
  const float* a = grid.vertex(grid.vertexIndex(2, 1));
  const float* c = grid.vertex(grid.vertexIndex(3, 2));
  const float x = 0.5f * (a[0] + c[0]), y = 0.5f * (a[1] + c[1]);
  for (auto [ci, cj] : {std::pair{2, 1}, {3, 2}, {2, 2}, {3, 1}, {4, 3}}) {
    SCOPED_TRACE(std::to_string(ci) + ", " + std::to_string(cj));
    CellPoint point;
    ASSERT_TRUE(locateInCell(grid, ci, cj, x, y, point));
    EXPECT_EQ(point.i, 2);
    EXPECT_EQ(point.j, 1);
  }
  CellPoint point;
  ASSERT_TRUE(locateInCell(grid, 2, 1, x, y, point));
  // Bilinear in (u, v) is not linear in (x, y) on a bent cell, but the corners' values are: the
  // interpolation at the cell's bilinear centre is the mean of the four.
  const float mean = 0.25f * (values[grid.vertexIndex(2, 1)] + values[grid.vertexIndex(3, 1)] +
                              values[grid.vertexIndex(3, 2)] + values[grid.vertexIndex(2, 2)]);
  const auto centre = [&] {
    const float* b = grid.vertex(grid.vertexIndex(3, 1));
    const float* d = grid.vertex(grid.vertexIndex(2, 2));
    return std::array<float, 2>{0.25f * (a[0] + b[0] + c[0] + d[0]), 0.25f * (a[1] + b[1] + c[1] + d[1])};
  }();
  ASSERT_TRUE(locateInCell(grid, 2, 1, centre[0], centre[1], point));
  EXPECT_NEAR(point.u, 0.5f, 1e-4f);
  EXPECT_NEAR(point.v, 0.5f, 1e-4f);
  EXPECT_NEAR(interpolateInCell(grid, values.data(), point), mean, 1e-4f);
  // Left of the leaning first column there is no cell.
  EXPECT_FALSE(locateInCell(grid, 0, 3, 0.1f, 3.0f, point));
  // A single row has no cells at all.
  Grid row;
  row.sizeI = 3;
  row.sizeJ = 1;
  row.vertices.reset(new float[9]{0, 0, 0, 1, 0, 0, 2, 0, 0});
  EXPECT_FALSE(locateInCell(row, 1, 0, 1.0f, 0.0f, point));
}

// Corners without data carry no weight: the others are averaged while they hold at least half of
// it, so the edge of a hole runs halfway between vertices with and without data.
TEST(CellPoint, CornersWithoutDataCarryNoWeight) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const Grid grid = oneCell({0, 0}, {1, 0}, {1, 1}, {0, 1});
  // File order: (0, 0), (1, 0), (0, 1), (1, 1).
  const float rightEdgeMissing[4] = {2.0f, nan, 4.0f, nan};
  struct Case {
    float u, v;
    float expected; // NaN: no data
  };
  const Case cases[] = {
      {0.0f, 0.0f, 2.0f}, {0.25f, 0.5f, 3.0f}, {0.49f, 0.0f, 2.0f},
      {0.5f, 1.0f, 4.0f}, {0.51f, 0.5f, nan},  {1.0f, 1.0f, nan},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.u) + ", " + std::to_string(c.v));
    const float value = interpolateInCell(grid, rightEdgeMissing, CellPoint{0, 0, c.u, c.v});
    if (std::isnan(c.expected))
      EXPECT_TRUE(std::isnan(value)) << value;
    else
      EXPECT_NEAR(value, c.expected, 1e-6f);
  }
  const float complete[4] = {1.0f, 2.0f, 3.0f, 5.0f};
  EXPECT_FLOAT_EQ(interpolateInCell(grid, complete, CellPoint{0, 0, 0.5f, 0.5f}), 2.75f);
}

} // namespace
