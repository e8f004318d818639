#include "dataset/grid.h"
#include "dataset/vertex_locator.h"

namespace {

// Neighbour n of the cursor is offset by ((n mod 3) - 1, (n div 3) - 1); 4 is the cursor.
constexpr int kOffsetI[9] = {-1, 0, 1, -1, 0, 1, -1, 0, 1};
constexpr int kOffsetJ[9] = {-1, -1, -1, 0, 0, 0, 1, 1, 1};

// Edge neighbours first, then corners. A candidate replaces the best only when strictly nearer,
// so on ties the cursor itself wins, then the earliest in this order.
constexpr int kComparisonOrder[8] = {1, 3, 5, 7, 0, 2, 6, 8};

} // namespace

// Squared distance as 32-bit floats throughout: each difference is rounded, then
// (dx^2 + dy^2) + dz^2 is formed in that order, every product and sum rounded on its own. Writing
// them as separate statements does not stop a compiler from fusing a multiply into the add that
// follows (GCC does so across statements wherever the target has FMA instructions); the core is
// built with -ffp-contract=off (CMakeLists.txt), which does, so every build finds the same vertex
// on ties.
float walkDistance(const float* vertex, float x, float y, float z) {
  const float dx = x - vertex[0];
  const float dy = y - vertex[1];
  const float dz = z - vertex[2];
  const float dx2 = dx * dx;
  const float dy2 = dy * dy;
  const float dz2 = dz * dz;
  const float planar = dx2 + dy2;
  return planar + dz2;
}

int walkNearestVertex(const Grid& grid, VertexCursor& cursor, float x, float y, float z) {
  if (!grid.hasVertices())
    return -1;
  cursor.previousIndex = -1;
  cursor.bestDistance = walkDistance(grid.vertex(cursor.index), x, y, z);
  for (;;) {
    const int i = cursor.i;
    const int j = cursor.j;
    cursor.bestNeighbour = 4;
    for (int n = 0; n < 9; ++n) {
      if (n == 4)
        continue;
      cursor.neighbourDistance[n] =
          walkDistance(grid.vertex(grid.vertexIndex(i + kOffsetI[n], j + kOffsetJ[n])), x, y, z);
    }
    cursor.neighbourDistance[4] = cursor.bestDistance;
    for (int n : kComparisonOrder) {
      if (cursor.bestDistance > cursor.neighbourDistance[n]) {
        cursor.bestDistance = cursor.neighbourDistance[n];
        cursor.bestNeighbour = n;
      }
    }
    cursor.previousIndex = cursor.index;
    cursor.i += kOffsetI[cursor.bestNeighbour];
    cursor.j += kOffsetJ[cursor.bestNeighbour];
    cursor.index = grid.vertexIndex(cursor.i, cursor.j);
    if (cursor.index == cursor.previousIndex)
      return cursor.index;
  }
}

int Grid::nearestVertex(float x, float y, float z) {
  if (!hasVertices())
    return -1;
  VertexCursor cursor;
  cursor.i = cursorI;
  cursor.j = cursorJ;
  cursor.index = cursorIndex;
  const int found = walkNearestVertex(*this, cursor, x, y, z);
  cursorI = cursor.i;
  cursorJ = cursor.j;
  cursorIndex = cursor.index;
  previousIndex = cursor.previousIndex;
  bestDistance = cursor.bestDistance;
  bestNeighbour = cursor.bestNeighbour;
  for (int n = 0; n < 9; ++n)
    neighbourDistance[n] = cursor.neighbourDistance[n];
  return found;
}
