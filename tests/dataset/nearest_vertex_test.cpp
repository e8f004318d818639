#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "dataset/grid.h"

namespace {

// An unflipped nx x ny grid with vertex (i, j) at (i, j, 0), so at index nx * j + i.
Grid latticeGrid(int nx, int ny) {
  Grid grid;
  grid.sizeI = nx;
  grid.sizeJ = ny;
  grid.vertices.reset(new float[3 * nx * ny]);
  for (int j = 0; j < ny; ++j) {
    for (int i = 0; i < nx; ++i) {
      float* v = &grid.vertices[3 * (j * nx + i)];
      v[0] = static_cast<float>(i);
      v[1] = static_cast<float>(j);
      v[2] = 0.0f;
    }
  }
  return grid;
}

void placeCursor(Grid& grid, int i, int j) {
  grid.cursorI = i;
  grid.cursorJ = j;
  grid.cursorIndex = grid.vertexIndex(i, j);
}

struct Move {
  int index;
  float x, y;
};

struct WalkCase {
  const char* name;
  int cursorI, cursorJ;
  std::vector<Move> moved; // vertices placed elsewhere than (i, j)
  float x, y, z;
  int expected;
  int expectedI, expectedJ;
};

TEST(NearestVertex, WalksToTheLocalMinimumWithTheTieRules) {
  const float far = 50.0f;
  const WalkCase cases[] = {
      {"fresh grid to the far corner", 0, 0, {}, 2, 2, 0, 8, 2, 2},
      {"four at the same distance: the cursor wins", 1, 1, {}, 1.5f, 1.5f, 0, 4, 1, 1},
      {"one step through neighbour 5", 1, 1, {}, 1.6f, 1, 0, 5, 2, 1},
      {"beyond the border: clamped to the edge", 2, 1, {}, -5, 1, 0, 3, 0, 1},
      {"beyond a corner", 1, 1, {}, 9, -9, 0, 2, 2, 0},
      {"z counts in the distance", 0, 0, {}, 2, 2, 100, 8, 2, 2},
      // From (1, 1): neighbours 1 and 3 equally near, everything else far: the edge compared
      // first (1) wins, and from there 3 is no nearer.
      {"tie between edges: earlier in the order",
       1,
       1,
       {{1, 0, -1},
        {3, -1, 0},
        {4, 0, 0},
        {0, far, far},
        {2, far, far},
        {5, far, far},
        {6, far, far},
        {7, far, far},
        {8, far, far}},
       -0.6f,
       -0.6f,
       0,
       1,
       1,
       0},
      // Neighbour 0 (a corner) and neighbour 1 (an edge) equally near: the edge wins.
      {"tie between corner and edge: the edge",
       1,
       1,
       {{0, 0, -1},
        {1, 0, -1},
        {4, 0, 0},
        {2, far, far},
        {3, far, far},
        {5, far, far},
        {6, far, far},
        {7, far, far},
        {8, far, far}},
       0,
       -0.9f,
       0,
       1,
       1,
       0},
      // Vertex 1 is nearer by 2e-10 in exact arithmetic, but both squared distances round to the
      // same float: a tie, so the cursor stays.
      {"differences below float resolution tie",
       0,
       0,
       {{1, 2, 2e-5f},
        {2, 4, 0},
        {3, far, far},
        {4, far, far},
        {5, far, far},
        {6, far, far},
        {7, far, far},
        {8, far, far}},
       1,
       1.5e-5f,
       0,
       0,
       0,
       0},
  };
  for (const WalkCase& c : cases) {
    SCOPED_TRACE(c.name);
    Grid grid = latticeGrid(3, 3);
    for (const Move& m : c.moved) {
      grid.vertices[3 * m.index] = m.x;
      grid.vertices[3 * m.index + 1] = m.y;
    }
    placeCursor(grid, c.cursorI, c.cursorJ);
    EXPECT_EQ(grid.nearestVertex(c.x, c.y, c.z), c.expected);
    EXPECT_EQ(grid.cursorIndex, c.expected);
    EXPECT_EQ(grid.cursorI, c.expectedI);
    EXPECT_EQ(grid.cursorJ, c.expectedJ);
    EXPECT_EQ(grid.previousIndex, c.expected) << "the last step makes no move";
    EXPECT_EQ(grid.bestNeighbour, 4);
  }
}

TEST(NearestVertex, LastStepKeepsItsNineDistances) {
  Grid grid = latticeGrid(4, 4);
  EXPECT_EQ(grid.nearestVertex(2, 2, 0), 10);
  const float expected[9] = {2, 1, 2, 1, 0, 1, 2, 1, 2};
  for (int n = 0; n < 9; ++n)
    EXPECT_EQ(grid.neighbourDistance[n], expected[n]) << n;
}

TEST(NearestVertex, RepeatedQueryMakesOneStepAndNoMove) {
  Grid grid = latticeGrid(3, 3);
  const int first = grid.nearestVertex(1.2f, 0.9f, 0);
  EXPECT_EQ(first, 4);
  EXPECT_EQ(grid.nearestVertex(1.2f, 0.9f, 0), first);
  EXPECT_EQ(grid.previousIndex, first);
  EXPECT_EQ(grid.bestNeighbour, 4);
}

TEST(NearestVertex, NaNPositionLeavesTheCursor) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  Grid grid = latticeGrid(3, 3);
  placeCursor(grid, 2, 1);
  EXPECT_EQ(grid.nearestVertex(nan, 0, 0), 5);
  EXPECT_EQ(grid.nearestVertex(0, nan, 0), 5);
  EXPECT_EQ(grid.cursorI, 2);
  EXPECT_EQ(grid.cursorJ, 1);
}

// Queries all over the grid and a little beyond it: on a regular lattice the walk must find the
// true nearest vertex from any start, so each answer must be as near as any vertex.
void expectNearestEverywhere(Grid grid) {
  unsigned state = 12345;
  auto next = [&state]() {
    state = state * 1103515245u + 12345u;
    return static_cast<float>((state >> 8) & 0xffff) / 65535.0f;
  };
  for (int n = 0; n < 500; ++n) {
    const float x = next() * (static_cast<float>(grid.sizeI) + 1.0f) - 0.5f;
    const float y = next() * (static_cast<float>(grid.sizeJ) + 1.0f) - 0.5f;
    const int found = grid.nearestVertex(x, y, 0);
    const float* v = grid.vertex(found);
    const float best = (x - v[0]) * (x - v[0]) + (y - v[1]) * (y - v[1]);
    for (int k = 0; k < grid.vertexCount(); ++k) {
      const float* w = grid.vertex(k);
      ASSERT_LE(best, (x - w[0]) * (x - w[0]) + (y - w[1]) * (y - w[1]) + 1e-6f) << x << "," << y;
    }
  }
}

TEST(NearestVertex, MatchesBruteForceOnARegularGrid) {
  // Also grids of one row or one column, where every neighbour beyond the row clamps onto it.
  const std::pair<int, int> sizes[] = {{17, 11}, {17, 1}, {1, 11}, {1, 1}};
  for (auto [nx, ny] : sizes) {
    SCOPED_TRACE(testing::Message() << nx << " x " << ny);
    expectNearestEverywhere(latticeGrid(nx, ny));
  }
}

TEST(NearestVertex, GridWithoutVerticesGivesMinusOne) {
  Grid grid;
  EXPECT_FALSE(grid.hasVertices());
  EXPECT_EQ(grid.nearestVertex(0, 0, 0), -1);
}

} // namespace
