/*
 * Builds one of two search structures from a grid's vertices and answers point queries from it.
 * The constructor first tries to reduce the grid to two sorted axes, and fills the bucket lattice
 * only when that fails. Queries arrive from locate() in the header, which settles repeat hits on
 * rectilinear grids itself and passes the rest to search(); that relies on intervalAlong() for
 * axes and on inCell() for buckets. The grid is kept by pointer and its corners are read again
 * during bucket queries, so it must outlive the locator and keep its vertices unchanged.
 */
#include "flow/cell_locator.h"

#include <algorithm>
#include <cmath>

#include "dataset/grid.h"

namespace {

// Local coordinates this far outside 0..1 still count as inside (and are clamped): a point on
// the border between two cells is found in one of them whatever the rounding.
constexpr double kBorderSlack = 1e-9;

bool finite(const float* p) {
  return std::isfinite(p[0]) && std::isfinite(p[1]);
}

} // namespace

CellLocator::CellLocator(const Grid& grid) : grid_(&grid) {
  // Returning here leaves both cell counts at 0, which makes search() answer false for every
  // point.
  if (!grid.hasVertices() || grid.dimX() < 2 || grid.dimY() < 2)
    return;
  cellsX_ = grid.dimX() - 1;
  cellsY_ = grid.dimY() - 1;
  const int nx = grid.dimX();
  const int ny = grid.dimY();

  // Rectilinear and axis-aligned: column i at one x, row j at one y, each axis strictly monotone.
  rectilinear_ = true;
  xs_.resize(static_cast<std::size_t>(nx));
  ys_.resize(static_cast<std::size_t>(ny));
  for (int i = 0; i < nx; ++i)
    xs_[i] = grid.vertex(grid.vertexIndex(i, 0))[0];
  for (int j = 0; j < ny; ++j)
    ys_[j] = grid.vertex(grid.vertexIndex(0, j))[1];
  for (int j = 0; j < ny && rectilinear_; ++j) {
    for (int i = 0; i < nx; ++i) {
      const float* p = grid.vertex(grid.vertexIndex(i, j));
      // The axes hold floats widened to double, so the cast restores the original value and the
      // test is exact equality. A single vertex off by one rounding step sends the whole grid to
      // the buckets.
      if (!finite(p) || p[0] != static_cast<float>(xs_[i]) || p[1] != static_cast<float>(ys_[j])) {
        rectilinear_ = false;
        break;
      }
    }
  }
  // Returns the sign applied to the axis, or 0 if neighbours are equal or out of order: {3, 2, 1}
  // becomes {-3, -2, -1} with sign -1, while {1, 1, 2} gives 0. Strict order also keeps the
  // inverse widths below from dividing by zero.
  auto monotone = [](std::vector<double>& axis) {
    // Stored increasing: a decreasing axis is kept negated, and so are the queries along it.
    const double sign = axis.back() < axis.front() ? -1.0 : 1.0;
    for (double& v : axis)
      v *= sign;
    for (std::size_t k = 1; k < axis.size(); ++k)
      if (!(axis[k] > axis[k - 1]))
        return 0.0;
    return sign;
  };
  if (rectilinear_) {
    signX_ = monotone(xs_);
    signY_ = monotone(ys_);
    rectilinear_ = signX_ != 0.0 && signY_ != 0.0;
  }
  if (rectilinear_) {
    for (std::size_t k = 0; k + 1 < xs_.size(); ++k)
      inverseX_.push_back(1.0 / (xs_[k + 1] - xs_[k]));
    for (std::size_t k = 0; k + 1 < ys_.size(); ++k)
      inverseY_.push_back(1.0 / (ys_[k + 1] - ys_[k]));
    return;
  }
  xs_.clear();
  ys_.clear();

  // Buckets over the bounding box of the finite vertices, about one per cell.
  double left = INFINITY, right = -INFINITY, bottom = INFINITY, top = -INFINITY;
  for (int k = 0; k < grid.vertexCount(); ++k) {
    const float* p = grid.vertex(k);
    if (!finite(p))
      continue;
    left = std::min(left, static_cast<double>(p[0]));
    right = std::max(right, static_cast<double>(p[0]));
    bottom = std::min(bottom, static_cast<double>(p[1]));
    top = std::max(top, static_cast<double>(p[1]));
  }
  if (!(left <= right && bottom <= top))
    return; // no finite vertex: no cell holds anything
  // Kept above zero because both are divided by below, even when all vertices share one x or y.
  const double width = std::max(right - left, 1e-30);
  const double height = std::max(top - bottom, 1e-30);
  const double cells = static_cast<double>(cellsX_) * cellsY_;
  // Splits the cell count in proportion to the box's sides so that buckets come out roughly
  // square. With 10000 cells on a box 4 wide and 1 high, sqrt(10000 * 4) gives 200 columns, and
  // 10000 / 200 gives 50 rows.
  bucketsX_ = std::clamp(static_cast<int>(std::sqrt(cells * width / height)), 1, 4096);
  bucketsY_ = std::clamp(static_cast<int>(cells / bucketsX_), 1, 4096);
  left_ = left;
  bottom_ = bottom;
  bucketWidth_ = width / bucketsX_;
  bucketHeight_ = height / bucketsY_;

  // Bucket ranges of each cell's bounding box (widened by the slack), counted, then filled.
  auto bucketRange = [&](int i, int j, int& bx0, int& bx1, int& by0, int& by1) {
    const float* c[4] = {corner(i, j), corner(i + 1, j), corner(i, j + 1), corner(i + 1, j + 1)};
    double x0 = INFINITY, x1 = -INFINITY, y0 = INFINITY, y1 = -INFINITY;
    for (const float* p : c) {
      if (!finite(p))
        return false;
      x0 = std::min(x0, static_cast<double>(p[0]));
      x1 = std::max(x1, static_cast<double>(p[0]));
      y0 = std::min(y0, static_cast<double>(p[1]));
      y1 = std::max(y1, static_cast<double>(p[1]));
    }
    // A cell whose edge falls on a bucket border is listed on both sides of it, so a query that
    // rounds to the other side still meets the cell.
    const double slackX = kBorderSlack * width, slackY = kBorderSlack * height;
    bx0 = std::clamp(static_cast<int>(std::floor((x0 - slackX - left_) / bucketWidth_)), 0, bucketsX_ - 1);
    bx1 = std::clamp(static_cast<int>(std::floor((x1 + slackX - left_) / bucketWidth_)), 0, bucketsX_ - 1);
    by0 = std::clamp(static_cast<int>(std::floor((y0 - slackY - bottom_) / bucketHeight_)), 0, bucketsY_ - 1);
    by1 = std::clamp(static_cast<int>(std::floor((y1 + slackY - bottom_) / bucketHeight_)), 0, bucketsY_ - 1);
    return true;
  };
  const std::size_t bucketCount = static_cast<std::size_t>(bucketsX_) * bucketsY_;
  first_.assign(bucketCount + 1, 0);
  // The first pass counts each bucket's cells one slot up, the second turns the counts into start
  // offsets and stores the cells: counts 2, 0, 3 give first_ = 0, 2, 2, 5. Writing advances the
  // copy in `fill`, so first_ keeps the starts. Both passes must visit the same ranges, or entries
  // would land in a neighbouring bucket's part.
  for (int pass = 0; pass < 2; ++pass) {
    std::vector<int> fill;
    if (pass == 1) {
      for (std::size_t k = 0; k < bucketCount; ++k)
        first_[k + 1] += first_[k];
      cells_.resize(static_cast<std::size_t>(first_[bucketCount]));
      fill.assign(first_.begin(), first_.end() - 1);
    }
    for (int j = 0; j < cellsY_; ++j) {
      for (int i = 0; i < cellsX_; ++i) {
        int bx0, bx1, by0, by1;
        if (!bucketRange(i, j, bx0, bx1, by0, by1))
          continue;
        for (int by = by0; by <= by1; ++by) {
          for (int bx = bx0; bx <= bx1; ++bx) {
            const std::size_t bucket = static_cast<std::size_t>(by) * bucketsX_ + bx;
            if (pass == 0)
              ++first_[bucket + 1];
            else
              cells_[static_cast<std::size_t>(fill[bucket]++)] = j * cellsX_ + i;
          }
        }
      }
    }
  }
}

// Takes vertex indices, so i may reach cellsX_ and j cellsY_, one more than the last cell index.
const float* CellLocator::corner(int i, int j) const {
  return grid_->vertex(grid_->vertexIndex(i, j));
}

// Expects v already multiplied by the axis sign. `guess` may be any number, since holds() checks
// its range before reading the axis.
int CellLocator::intervalAlong(const std::vector<double>& axis, double v, int guess) {
  const int last = static_cast<int>(axis.size()) - 1;
  if (!(v >= axis.front() && v <= axis.back()))
    return -1; // outside, or NaN
  auto holds = [&](int k) { return k >= 0 && k < last && axis[k] <= v && v <= axis[k + 1]; };
  if (holds(guess))
    return guess;
  // Exact on an evenly spaced axis, close on most others.
  const int even = std::clamp(static_cast<int>((v - axis.front()) / (axis.back() - axis.front()) * last), 0, last - 1);
  // Trying one interval to either side absorbs rounding and mild unevenness. On {0, 1, 3, 4}, v =
  // 2.9 gives even = 2, which starts at 3, but interval 1 holds it. A value on a shared vertex
  // goes to the lower interval here.
  for (int k = even - 1; k <= even + 1; ++k)
    if (holds(k))
      return k;
  // The range test above guarantees that axis.front() <= v, so `above` is at least 1 and the
  // interval starts one before it.
  const int above = static_cast<int>(std::upper_bound(axis.begin(), axis.end(), v) - axis.begin());
  return std::clamp(above - 1, 0, last - 1);
}

// Rejects by bounding box first, then inverts the bilinear map. `a` and `b` are written only on
// success, so a failed try leaves the caller's values alone.
bool CellLocator::inCell(int i, int j, double x, double y, double& a, double& b) const {
  const float* p00 = corner(i, j);
  const float* p10 = corner(i + 1, j);
  const float* p01 = corner(i, j + 1);
  const float* p11 = corner(i + 1, j + 1);
  const double xMin = std::min({p00[0], p10[0], p01[0], p11[0]});
  const double xMax = std::max({p00[0], p10[0], p01[0], p11[0]});
  const double yMin = std::min({p00[1], p10[1], p01[1], p11[1]});
  const double yMax = std::max({p00[1], p10[1], p01[1], p11[1]});
  const double slack = kBorderSlack * std::max(xMax - xMin, yMax - yMin);
  // Also false for a corner that is not a number.
  if (!(x >= xMin - slack && x <= xMax + slack && y >= yMin - slack && y <= yMax + slack))
    return false;
  // p(a, b) = p00 + a e + b f + a b g; Newton's method on p(a, b) = (x, y) from the centre.
  const double ex = p10[0] - p00[0], ey = p10[1] - p00[1];
  const double fx = p01[0] - p00[0], fy = p01[1] - p00[1];
  // g is how far the fourth corner departs from a parallelogram. When it is zero the map is linear
  // and the first step lands on the answer: in a square of side 2 at the origin, the point (0.5,
  // 1.5) gives ds = 0.25 and dt = -0.25, hence s = 0.25 and t = 0.75.
  const double gx = p11[0] - p10[0] - p01[0] + p00[0], gy = p11[1] - p10[1] - p01[1] + p00[1];
  double s = 0.5, t = 0.5;
  for (int iteration = 0; iteration < 30; ++iteration) {
    const double rx = p00[0] + s * ex + t * fx + s * t * gx - x;
    const double ry = p00[1] + s * ey + t * fy + s * t * gy - y;
    const double j00 = ex + t * gx, j01 = fx + s * gx;
    const double j10 = ey + t * gy, j11 = fy + s * gy;
    const double det = j00 * j11 - j01 * j10;
    // Written as a negation so that a NaN determinant is rejected along with zero.
    if (!(std::fabs(det) > 0.0))
      return false; // a degenerate cell
    // Cramer's rule for the 2 x 2 system that maps (ds, dt) to the residual (rx, ry).
    const double ds = (j11 * rx - j01 * ry) / det;
    const double dt = (j00 * ry - j10 * rx) / det;
    s -= ds;
    t -= dt;
    // An iterate this far from 0..1 is taken as diverging, and the point as not in this cell.
    if (!std::isfinite(s) || !std::isfinite(t) || std::fabs(s) > 8.0 || std::fabs(t) > 8.0)
      return false;
    if (std::fabs(ds) + std::fabs(dt) < 1e-13)
      break;
  }
  if (s < -kBorderSlack || s > 1.0 + kBorderSlack || t < -kBorderSlack || t > 1.0 + kBorderSlack)
    return false;
  // Points accepted through the slack are pulled back to the border, so the interpolation weights
  // cannot turn negative.
  a = std::clamp(s, 0.0, 1.0);
  b = std::clamp(t, 0.0, 1.0);
  return true;
}

bool CellLocator::search(double x, double y, CellPoint& hit) const {
  if (cellsX_ < 1 || cellsY_ < 1)
    return false;
  if (rectilinear_) {
    const double sx = signX_ * x, sy = signY_ * y;
    const int i = intervalAlong(xs_, sx, hit.i);
    const int j = i < 0 ? -1 : intervalAlong(ys_, sy, hit.j);
    if (j < 0)
      return false;
    hit.i = i;
    hit.j = j;
    // The inverse width is rounded, so the product can slip just past 1 at the far edge; the clamp
    // holds it in range.
    hit.a = std::clamp((sx - xs_[i]) * inverseX_[static_cast<std::size_t>(i)], 0.0, 1.0);
    hit.b = std::clamp((sy - ys_[j]) * inverseY_[static_cast<std::size_t>(j)], 0.0, 1.0);
    return true;
  }
  double a = 0.0, b = 0.0;
  // The caller's cell is tried before the buckets, so on a shared border the earlier cell is kept.
  if (hit.i >= 0 && hit.i < cellsX_ && hit.j >= 0 && hit.j < cellsY_ && inCell(hit.i, hit.j, x, y, a, b)) {
    hit.a = a;
    hit.b = b;
    return true;
  }
  if (bucketsX_ < 1)
    return false;
  // Kept as double until the range test has passed, because converting NaN or a huge value to int
  // is undefined.
  const double fx = std::floor((x - left_) / bucketWidth_);
  const double fy = std::floor((y - bottom_) / bucketHeight_);
  // A point on the box's far edge belongs to the last bucket.
  if (!(fx >= -1.0 && fx <= bucketsX_ && fy >= -1.0 && fy <= bucketsY_))
    return false;
  // The test lets through one bucket beyond each side for rounding at the box's edge; clamping
  // moves those to the edge bucket, where inCell() decides.
  const int bx = std::clamp(static_cast<int>(fx), 0, bucketsX_ - 1);
  const int by = std::clamp(static_cast<int>(fy), 0, bucketsY_ - 1);
  const std::size_t bucket = static_cast<std::size_t>(by) * bucketsX_ + bx;
  // Cells were stored in rising index order, so a point on a border shared by several goes to the
  // lowest one that accepts it.
  for (int k = first_[bucket]; k < first_[bucket + 1]; ++k) {
    const int cell = cells_[static_cast<std::size_t>(k)];
    const int i = cell % cellsX_, j = cell / cellsX_;
    if (inCell(i, j, x, y, a, b)) {
      hit = CellPoint{i, j, a, b};
      return true;
    }
  }
  return false;
}
