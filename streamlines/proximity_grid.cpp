#include "streamlines/proximity_grid.h"

#include <algorithm>
#include <cmath>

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

constexpr int kMaxBinsPerAxis = 256;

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
      for (const Point3& q : set.cells[index]) {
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

PointBins::PointBins(const DomainBox& box, float radius) : x0_(box.xmin), y0_(box.ymin), radius_(radius) {
  const double width = static_cast<double>(box.xmax) - x0_;
  const double height = static_cast<double>(box.ymax) - y0_;
  double size = 2.0 * static_cast<double>(radius);
  if (width > 0.0)
    size = std::max(size, width / kMaxBinsPerAxis);
  if (height > 0.0)
    size = std::max(size, height / kMaxBinsPerAxis);
  if (!(size > 0.0) || !std::isfinite(size))
    size = 1.0;
  binSize_ = size;
  auto count = [size](double extent) {
    if (!(extent > 0.0) || !std::isfinite(extent))
      return 1;
    return static_cast<int>(std::min<double>(kMaxBinsPerAxis, std::floor(extent / size) + 1.0));
  };
  columns_ = count(width);
  rows_ = count(height);
  bins_.resize(static_cast<std::size_t>(columns_) * static_cast<std::size_t>(rows_));
}

// floor, then clamp: monotone and never more than one apart for positions less than a bin apart,
// which is what makes the 3 x 3 search exact.
int PointBins::column(float x) const {
  const double v = std::floor((static_cast<double>(x) - x0_) / binSize_);
  if (!(v >= 0.0))
    return 0;
  return v >= columns_ - 1 ? columns_ - 1 : static_cast<int>(v);
}

int PointBins::row(float y) const {
  const double v = std::floor((static_cast<double>(y) - y0_) / binSize_);
  if (!(v >= 0.0))
    return 0;
  return v >= rows_ - 1 ? rows_ - 1 : static_cast<int>(v);
}

void PointBins::add(const Point3& p, int tag) {
  binOf(p).push_back(Entry{p, tag});
}

void PointBins::addLine(const Streamline& line, int tag) {
  for (const Point3& p : line.points)
    add(p, tag);
}

void PointBins::removeLine(const Streamline& line, int tag) {
  for (const Point3& p : line.points) {
    std::vector<Entry>& bin = binOf(p);
    bin.erase(std::remove_if(bin.begin(), bin.end(), [tag](const Entry& e) { return e.tag == tag; }), bin.end());
  }
}

bool PointBins::anyCloserThan(float x, float y, float z, float threshold, float& minDistance) const {
  minDistance = kNoDistance;
  const int c = column(x);
  const int r = row(y);
  for (int rr = std::max(0, r - 1); rr <= std::min(rows_ - 1, r + 1); ++rr) {
    for (int cc = std::max(0, c - 1); cc <= std::min(columns_ - 1, c + 1); ++cc) {
      const std::vector<Entry>& bin = bins_[static_cast<std::size_t>(rr) * columns_ + cc];
      for (const Entry& entry : bin) {
        ++visits_;
        const float d = pointDistance(x, y, z, entry.point);
        if (d < minDistance)
          minDistance = d;
        if (d < threshold)
          return true;
      }
    }
  }
  return false;
}
