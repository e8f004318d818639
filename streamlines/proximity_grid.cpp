#include "streamlines/proximity_grid.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "streamlines/tracer.h"

namespace {

// Column (or row) of an offset from the box corner in cells of `size`; clamped into 0..count-1.
int cellCoordinate(float offset, float size, int count) {
  if (!(size > 0.0f))
    return 0;
  const float v = offset / size;
  if (!(v >= 0.0f))
    return 0; // left of the box, or NaN
  if (v >= static_cast<float>(count - 1))
    return count - 1;
  return static_cast<int>(v);
}

constexpr int kMaxBinsPerAxis = 512;

} // namespace

int cellIndexOf(float x, float y, const DomainBox& box) {
  const int columns = StreamlineSet::kGridColumns;
  const int rows = StreamlineSet::kGridRows;
  const float cellWidth = box.width() / static_cast<float>(columns);
  const float cellHeight = box.height() / static_cast<float>(rows);
  const int column = cellCoordinate(x - box.xmin, cellWidth, columns);
  const int row = cellCoordinate(y - box.ymin, cellHeight, rows);
  return row * columns + column;
}

CellReach cellReach(float distance, const DomainBox& box) {
  auto reach = [distance](float extent, int count) {
    const float size = extent / static_cast<float>(count);
    if (!(size > 0.0f) || !(distance > size))
      return 1;
    const float cells = std::ceil(distance / size);
    return cells >= static_cast<float>(count) ? count : std::max(1, static_cast<int>(cells));
  };
  return CellReach{reach(box.width(), StreamlineSet::kGridColumns), reach(box.height(), StreamlineSet::kGridRows)};
}

float lineProximity(float h) {
  return h == kStreamlineStep ? kLineProximity : kLineProximity * (h / kStreamlineStep);
}

bool isNearExistingLine(StreamlineSet& set, int cell, float x, float y, float z, float threshold, bool useGrid,
                        int reachX, int reachY) {
  set.minDistance = kNoDistance;
  if (!useGrid) {
    for (const Streamline* line : set.lines) {
      for (const Point3& q : line->points) {
        const float d = pointDistance(x, y, z, q);
        if (d < set.minDistance)
          set.minDistance = d;
        if (d < threshold)
          return true;
      }
    }
    return false;
  }
  const int w = set.gridColumns;
  const int cellCount = set.gridColumns * set.gridRows;
  // Row by row, left to right: with a reach of 1 the order is cell - w - 1, cell - w,
  // cell - w + 1, cell - 1, cell, cell + 1, cell + w - 1, cell + w, cell + w + 1.
  for (int dr = -reachY; dr <= reachY; ++dr) {
    for (int dc = -reachX; dc <= reachX; ++dc) {
      const int index = cell + dr * w + dc;
      if (index < 0 || index >= cellCount)
        continue;
      for (const Point3& q : std::as_const(set.cells)[index]) {
        const float d = pointDistance(x, y, z, q);
        if (d < set.minDistance)
          set.minDistance = d;
        if (d < threshold)
          return true;
      }
    }
  }
  return false;
}

float squaredThreshold(float distance) {
  // The float square root of d2 is below `distance` exactly when the real one is below m, the
  // midpoint between `distance` and the float before it (sqrt rounds to nearest). m has 25
  // significant bits, so m * m is exact in double and never a float itself (its last bit is
  // odd at bit 50): d2 < m * m exactly when d2 is below the first float above m * m.
  const double below = std::nextafter(distance, 0.0f);
  const double m = 0.5 * (below + static_cast<double>(distance));
  const double square = m * m;
  float t = static_cast<float>(square);
  if (static_cast<double>(t) < square)
    t = std::nextafter(t, std::numeric_limits<float>::infinity());
  return t;
}

void PointBins::reset(const DomainBox& box, float radius) {
  x0_ = box.xmin;
  y0_ = box.ymin;
  radius_ = radius;
  visits_ = 0;
  const double width = static_cast<double>(box.xmax) - x0_;
  const double height = static_cast<double>(box.ymax) - y0_;
  double size = static_cast<double>(radius);
  if (width > 0.0)
    size = std::max(size, width / kMaxBinsPerAxis);
  if (height > 0.0)
    size = std::max(size, height / kMaxBinsPerAxis);
  if (!(size > 0.0) || !std::isfinite(size))
    size = 1.0;
  binSize_ = size;
  inverseBinSize_ = 1.0 / size;
  lastThreshold_ = 0.0f;
  lastLimit_ = 0.0f;
  auto count = [size](double extent) {
    if (!(extent > 0.0) || !std::isfinite(extent))
      return 1;
    return static_cast<int>(std::min<double>(kMaxBinsPerAxis, std::floor(extent / size) + 1.0));
  };
  columns_ = count(width);
  rows_ = count(height);
  heads_.assign(static_cast<std::size_t>(columns_) * static_cast<std::size_t>(rows_), -1);
  entries_.clear();
}

// floor, then clamp: monotone in the position, which is what lets a query bound the bins it
// needs by the bins of its reach's ends.
int PointBins::column(double x) const {
  const double v = std::floor((x - x0_) * inverseBinSize_);
  if (!(v >= 0.0))
    return 0;
  return v >= columns_ - 1 ? columns_ - 1 : static_cast<int>(v);
}

int PointBins::row(double y) const {
  const double v = std::floor((y - y0_) * inverseBinSize_);
  if (!(v >= 0.0))
    return 0;
  return v >= rows_ - 1 ? rows_ - 1 : static_cast<int>(v);
}

void PointBins::add(const Point3& p) {
  const std::size_t bin = static_cast<std::size_t>(row(p.y)) * columns_ + column(p.x);
  entries_.push_back(Entry{p.x, p.y, p.z, heads_[bin]});
  heads_[bin] = static_cast<int>(entries_.size() - 1);
}

void PointBins::addLine(const Streamline& line) {
  for (const Point3& p : line.points)
    add(p);
}

bool PointBins::anyCloserThan(float x, float y, float z, float threshold, float reach, float& minDistance) const {
  if (threshold != lastThreshold_) {
    lastThreshold_ = threshold;
    lastLimit_ = squaredThreshold(threshold);
  }
  const float limit = lastLimit_;
  float nearest = std::numeric_limits<float>::infinity(); // smallest squared distance met
  long long visited = 0;
  // A point whose float distance is below `reach` lies within reach * (1 + 2^-21) in the plane:
  // the bins are bounded with a wider radius, and the double arithmetic of the bounds errs far
  // below that margin, so no such point is missed. Looking at more points changes no answer.
  const double px = x;
  const double py = y;
  const double r = std::max(static_cast<double>(reach), static_cast<double>(threshold)) * (1.0 + 1e-6) +
                   (std::fabs(px) + std::fabs(py) + std::fabs(x0_) + std::fabs(y0_)) * 1e-12;
  const int firstRow = row(py - r);
  const int lastRow = row(py + r);
  const int firstColumn = column(px - r);
  const int lastColumn = column(px + r);
  bool found = false;
  for (int rr = firstRow; rr <= lastRow && !found; ++rr) {
    const int* heads = heads_.data() + static_cast<std::size_t>(rr) * columns_;
    for (int cc = firstColumn; cc <= lastColumn && !found; ++cc) {
      for (int e = heads[cc]; e >= 0;) {
        const Entry& q = entries_[static_cast<std::size_t>(e)];
        ++visited;
        // The sum of pointDistance, formed in the same order.
        const float dx = x - q.x;
        const float dy = y - q.y;
        const float dz = z - q.z;
        const float d2 = dx * dx + dy * dy + dz * dz;
        if (d2 < nearest)
          nearest = d2;
        if (d2 < limit) {
          found = true;
          break;
        }
        e = q.next;
      }
    }
  }
  visits_ += visited;
  minDistance = nearest < std::numeric_limits<float>::infinity() ? std::sqrt(nearest) : kNoDistance;
  return found;
}
