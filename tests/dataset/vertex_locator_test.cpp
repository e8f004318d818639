// The direct nearest-vertex search against the walk: the same vertex and the same cursor after
// every search, from the same start, on grids where the direct path applies and where it must not.
#include <gtest/gtest.h>

#include <cmath>
#include <array>
#include <functional>
#include <limits>
#include <vector>

#include "dataset/grid.h"
#include "dataset/vertex_locator.h"

namespace {

using Position = std::function<void(int i, int j, float& x, float& y)>;

// A grid with dimX() = countX and dimY() = countY whose vertex (i, j), as vertexIndex addresses
// it, lies at position(i, j). A flipped grid stores j fastest.
Grid makeGrid(int countX, int countY, bool flipped, const Position& position) {
  Grid grid;
  grid.flipped = flipped;
  grid.sizeI = flipped ? countY : countX;
  grid.sizeJ = flipped ? countX : countY;
  grid.vertices.reset(new float[3 * static_cast<std::size_t>(countX) * countY]);
  for (int j = 0; j < countY; ++j) {
    for (int i = 0; i < countX; ++i) {
      float* v = &grid.vertices[3 * static_cast<std::size_t>(grid.vertexIndex(i, j))];
      position(i, j, v[0], v[1]);
      v[2] = 0.0f;
    }
  }
  return grid;
}

struct GridCase {
  const char* name;
  Grid grid;
  bool direct; // whether the direct path must apply
};

std::vector<GridCase> gridCases() {
  std::vector<GridCase> cases;
  auto even = [](float x0, float x1, int nx, float y0, float y1, int ny) -> Position {
    return [=](int i, int j, float& x, float& y) {
      x = x0 + (x1 - x0) * static_cast<float>(i) / static_cast<float>(nx - 1);
      y = y0 + (y1 - y0) * static_cast<float>(j) / static_cast<float>(ny - 1);
    };
  };
  cases.push_back({"regular 60 x 40", makeGrid(60, 40, false, even(0, 20, 60, 0, 10, 40)), true});
  cases.push_back(
      {"regular, integer lattice (many exact ties)", makeGrid(17, 11, false, even(0, 16, 17, 0, 10, 11)), true});
  cases.push_back({"flipped 30 x 50", makeGrid(30, 50, true, even(-3, 7, 30, 2, 4, 50)), true});
  cases.push_back({"coordinates decreasing", makeGrid(25, 20, false, even(10, 0, 25, 5, -5, 20)), true});
  cases.push_back({"uneven spacing",
                   makeGrid(40, 30, false,
                            [](int i, int j, float& x, float& y) {
                              const float s = static_cast<float>(i) / 39.0f;
                              x = 20.0f * s * (0.5f + 0.5f * s);
                              y = 0.3f * static_cast<float>(j) + 0.01f * static_cast<float>(j * j);
                            }),
                   true});
  // Body-fitted like the channel demo: grid lines follow a bump, so rows are not straight.
  cases.push_back({"curvilinear channel",
                   makeGrid(120, 50, false,
                            [](int i, int j, float& x, float& y) {
                              x = 20.0f * static_cast<float>(i) / 119.0f;
                              const float bump = 0.8f * std::exp(-(x - 8) * (x - 8));
                              y = bump + (4.0f - bump) * static_cast<float>(j) / 49.0f;
                            }),
                   false});
  return cases;
}

// Positions over the grid's box and beyond it, vertices and midpoints (exact ties), NaN.
std::vector<std::array<float, 2>> queries(const Grid& grid) {
  float xmin = INFINITY, xmax = -INFINITY, ymin = INFINITY, ymax = -INFINITY;
  for (int k = 0; k < grid.vertexCount(); ++k) {
    xmin = std::fmin(xmin, grid.vertex(k)[0]);
    xmax = std::fmax(xmax, grid.vertex(k)[0]);
    ymin = std::fmin(ymin, grid.vertex(k)[1]);
    ymax = std::fmax(ymax, grid.vertex(k)[1]);
  }
  const float w = xmax - xmin, h = ymax - ymin;
  std::vector<std::array<float, 2>> q;
  unsigned state = 2024;
  auto next = [&state] {
    state = state * 1103515245u + 12345u;
    return static_cast<float>((state >> 8) & 0xffff) / 65535.0f;
  };
  for (int n = 0; n < 3000; ++n)
    q.push_back({xmin - 0.1f * w + 1.2f * w * next(), ymin - 0.1f * h + 1.2f * h * next()});
  for (int n = 0; n < 300; ++n) {
    const int a = static_cast<int>(next() * static_cast<float>(grid.vertexCount() - 1));
    const int b = static_cast<int>(next() * static_cast<float>(grid.vertexCount() - 1));
    const float* u = grid.vertex(a);
    const float* v = grid.vertex(b);
    q.push_back({u[0], u[1]});
    q.push_back({0.5f * (u[0] + v[0]), 0.5f * (u[1] + v[1])});
    q.push_back({u[0], v[1]});
  }
  // Small moves, as a tracer makes them.
  float x = xmin + 0.3f * w, y = ymin + 0.4f * h;
  for (int n = 0; n < 500; ++n) {
    x += 0.01f * w * (next() - 0.3f);
    y += 0.01f * h * (next() - 0.5f);
    q.push_back({x, y});
  }
  const float nan = std::numeric_limits<float>::quiet_NaN();
  q.push_back({nan, ymin});
  q.push_back({xmin, nan});
  q.push_back({1e30f, -1e30f});
  return q;
}

TEST(VertexLocator, GivesTheWalksVertexAndCursorOnEveryGrid) {
  for (const GridCase& c : gridCases()) {
    SCOPED_TRACE(c.name);
    const VertexLocator locator(c.grid);
    EXPECT_EQ(locator.direct(), c.direct);
    VertexCursor walked, located;
    for (const auto& p : queries(c.grid)) {
      const int expected = walkNearestVertex(c.grid, walked, p[0], p[1], 0.0f);
      ASSERT_EQ(locator.nearest(c.grid, located, p[0], p[1], 0.0f), expected) << p[0] << ", " << p[1];
      ASSERT_EQ(located.i, walked.i);
      ASSERT_EQ(located.j, walked.j);
      ASSERT_EQ(located.index, walked.index);
    }
  }
}

TEST(VertexLocator, SearchesOffThePlaneAndOddGridsTakeTheWalk) {
  // Off the grid's plane the direct path does not apply; the answers are still the walk's.
  Grid grid = makeGrid(10, 10, false, [](int i, int j, float& x, float& y) {
    x = static_cast<float>(i);
    y = static_cast<float>(j);
  });
  const VertexLocator locator(grid);
  ASSERT_TRUE(locator.direct());
  VertexCursor walked, located;
  EXPECT_EQ(locator.nearest(grid, located, 6.2f, 3.1f, 2.0f), walkNearestVertex(grid, walked, 6.2f, 3.1f, 2.0f));
  EXPECT_EQ(located.index, walked.index);

  // A column whose vertices do not share one x, a grid of one column, and no grid at all.
  Grid bent = makeGrid(10, 10, false, [](int i, int j, float& x, float& y) {
    x = static_cast<float>(i) + (i == 4 && j == 7 ? 0.25f : 0.0f);
    y = static_cast<float>(j);
  });
  EXPECT_FALSE(VertexLocator(bent).direct());
  EXPECT_FALSE(VertexLocator(makeGrid(1, 5, false, [](int, int j, float& x, float& y) {
                 x = 0;
                 y = static_cast<float>(j);
               })).direct());
  Grid empty;
  VertexCursor cursor;
  EXPECT_FALSE(VertexLocator(empty).direct());
  EXPECT_EQ(VertexLocator(empty).nearest(empty, cursor, 0, 0, 0), -1);
}

} // namespace
