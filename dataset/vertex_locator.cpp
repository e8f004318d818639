#include "dataset/vertex_locator.h"

#include <algorithm>
#include <cmath>

#include "dataset/grid.h"

namespace {

constexpr float kMaxGapRatio = 64.0f;           // largest gap / smallest gap along one axis
constexpr float kMinGapShare = 1.0f / 16384.0f; // smallest gap / diagonal of the widened box

// Gaps between successive coordinates; false unless strictly monotone and finite.
bool gapRange(const std::vector<float>& c, float& smallest, float& largest) {
  if (c.size() < 2)
    return false;
  const bool rising = c[1] > c[0];
  smallest = INFINITY;
  largest = 0.0f;
  for (std::size_t k = 1; k < c.size(); ++k) {
    const float gap = rising ? c[k] - c[k - 1] : c[k - 1] - c[k];
    if (!(gap > 0.0f) || !std::isfinite(gap))
      return false;
    smallest = std::min(smallest, gap);
    largest = std::max(largest, gap);
  }
  return true;
}

} // namespace

VertexLocator::VertexLocator(const Grid& grid) {
  if (!grid.hasVertices())
    return;
  const int countX = grid.dimX();
  const int countY = grid.dimY();
  xs_.resize(countX);
  ys_.resize(countY);
  for (int i = 0; i < countX; ++i)
    xs_[i] = grid.vertex(grid.vertexIndex(i, 0))[0];
  for (int j = 0; j < countY; ++j)
    ys_[j] = grid.vertex(grid.vertexIndex(0, j))[1];
  z_ = grid.vertex(0)[2];
  // Axis-aligned: every vertex lies exactly on its column's x and its row's y, all at one z.
  for (int j = 0; j < countY; ++j) {
    for (int i = 0; i < countX; ++i) {
      const float* v = grid.vertex(grid.vertexIndex(i, j));
      if (v[0] != xs_[i] || v[1] != ys_[j] || v[2] != z_)
        return;
    }
  }
  float smallX, largeX, smallY, largeY;
  if (!gapRange(xs_, smallX, largeX) || !gapRange(ys_, smallY, largeY))
    return;
  if (largeX > kMaxGapRatio * smallX || largeY > kMaxGapRatio * smallY)
    return;
  marginX_ = largeX;
  marginY_ = largeY;
  const double width = std::fabs(static_cast<double>(xs_.back()) - xs_.front()) + 2.0 * marginX_;
  const double height = std::fabs(static_cast<double>(ys_.back()) - ys_.front()) + 2.0 * marginY_;
  const double diagonal = std::sqrt(width * width + height * height);
  if (smallX < kMinGapShare * diagonal || smallY < kMinGapShare * diagonal)
    return;
  inverseStepX_ = static_cast<float>((countX - 1) / (static_cast<double>(xs_.back()) - xs_.front()));
  inverseStepY_ = static_cast<float>((countY - 1) / (static_cast<double>(ys_.back()) - ys_.front()));
  direct_ = true;
}

int VertexLocator::nearestAlong(const std::vector<float>& c, float origin, float inverseStep, float margin, float v) {
  const float low = std::min(c.front(), c.back()) - margin;
  const float high = std::max(c.front(), c.back()) + margin;
  if (!(v >= low && v <= high)) // also refuses NaN
    return -1;
  const int last = static_cast<int>(c.size()) - 1;
  int k = static_cast<int>(std::lround((v - origin) * inverseStep));
  k = std::clamp(k, 0, last);
  // The guess is exact on evenly spaced coordinates; uneven ones move it a few places.
  while (k < last && std::fabs(v - c[k + 1]) < std::fabs(v - c[k]))
    ++k;
  while (k > 0 && std::fabs(v - c[k - 1]) < std::fabs(v - c[k]))
    --k;
  return k;
}

int VertexLocator::nearest(const Grid& grid, VertexCursor& cursor, float x, float y, float z) const {
  if (direct_ && z == z_) {
    const int ci = nearestAlong(xs_, xs_.front(), inverseStepX_, marginX_, x);
    const int cj = nearestAlong(ys_, ys_.front(), inverseStepY_, marginY_, y);
    if (ci >= 0 && cj >= 0) {
      const int candidate = grid.vertexIndex(ci, cj);
      const float best = walkDistance(grid.vertex(candidate), x, y, z);
      bool strict = true;
      for (int dj = -1; dj <= 1 && strict; ++dj) {
        for (int di = -1; di <= 1 && strict; ++di) {
          const int neighbour = grid.vertexIndex(ci + di, cj + dj);
          if (neighbour != candidate && !(best < walkDistance(grid.vertex(neighbour), x, y, z)))
            strict = false;
        }
      }
      if (strict) {
        // Where the walk would leave the cursor: on C, after a last step that stayed there.
        cursor.previousIndex = candidate;
        cursor.i = ci;
        cursor.j = cj;
        cursor.index = candidate;
        cursor.bestDistance = best;
        cursor.bestNeighbour = 4;
        return candidate;
      }
    }
  }
  return walkNearestVertex(grid, cursor, x, y, z);
}
