#pragma once

#include <cmath>
#include <vector>

#include "base/point3.h"
#include "streamlines/domain.h"
#include "streamlines/streamline_store.h"

// Euclidean distance in float, the one formula every proximity test uses.
inline float pointDistance(float x, float y, float z, const Point3& q) {
  const float dx = x - q.x;
  const float dy = y - q.y;
  const float dz = z - q.z;
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// Cell of the evenly spaced placement's 30 x 30 proximity grid: cell index = row * 30 + column.
// The cells cover the domain box, xmin..xmax by ymin..ymax, with cell sizes width / 30 and
// height / 30 in float, so every point inside the box lies in its own cell and a point on the
// far border lies in the last column or row. Positions outside the box go to the nearest border
// cell; a box without width (or height) puts everything into column (or row) 0.
int cellIndexOf(float x, float y, const DomainBox& box);

// Is (x, y, z) too close to a line of the set? Sets set.minDistance to the smallest distance
// met (1e10 when nothing was visited).
//  useGrid false: every point of every line of set.lines, in order; true as soon as one is
//    closer than `threshold` (lineProximity of the step). `cell` is not used. This is the direct
//    test of the Euler and Runge-Kutta tracers.
//  useGrid true: the points of the set's proximity grid in the cells around `cell`, `reachX`
//    columns and `reachY` rows to each side (3 x 3 cells with the default reach of 1; indices
//    that do not exist are skipped, and columns are not corrected at the left and right edges);
//    true as soon as one is closer than `threshold`. The reach must cover the threshold (see
//    cellReach), or points closer than it in cells further away go unseen.
bool isNearExistingLine(StreamlineSet& set, int cell, float x, float y, float z, float threshold, bool useGrid,
                        int reachX = 1, int reachY = 1);

// Cells to search on each side so that every point within `distance` of a position is seen:
// at least 1, and more where a cell of the box's 30 x 30 grid is narrower than the distance.
struct CellReach {
  int x = 1;
  int y = 1;
};
CellReach cellReach(float distance, const DomainBox& box);

constexpr float kLineProximity = 0.1f; // Euler and Runge-Kutta lines end this close to another line (step 0.04)

// The distance at which Euler and Runge-Kutta lines of step h end near another line: 2.5 steps,
// kLineProximity exactly for the step of 0.04.
float lineProximity(float h);
constexpr float kNoDistance = 1e10f; // minDistance when no point was visited

// An exact stand-in for a test that visits every stored point: points are kept in square bins
// at least twice the radius wide over the domain box, so every point closer than the radius to a
// query lies in the 3 x 3 bins around it, and the answer equals that of visiting every point.
// Positions outside the box are kept in the border bins, which keeps that guarantee. Used for the
// obstacle test of the Euler and Runge-Kutta tracers and for the seed test of the evenly spaced
// placement, where each point carries the number of its line so a line can be taken out again.
class PointBins {
public:
  PointBins(const DomainBox& box, float radius);

  void add(const Point3& p, int tag = 0);
  void addLine(const Streamline& line, int tag = 0);
  // Takes out the points of `line` that were added with `tag`.
  void removeLine(const Streamline& line, int tag);

  // True if a stored point is closer than the radius to (x, y, z). `minDistance` becomes the
  // smallest distance among the points visited (kNoDistance when none).
  bool anyCloserThan(float x, float y, float z, float& minDistance) const {
    return anyCloserThan(x, y, z, radius_, minDistance);
  }
  // The same with a threshold of up to twice the radius. When the answer is false, `minDistance`
  // is the exact distance to the nearest stored point if that is below twice the radius, and at
  // least twice the radius otherwise.
  bool anyCloserThan(float x, float y, float z, float threshold, float& minDistance) const;

  // Stored points visited by the queries so far: the work the tests have done.
  long long visits() const { return visits_; }

private:
  struct Entry {
    Point3 point;
    int tag;
  };
  int column(float x) const;
  int row(float y) const;
  std::vector<Entry>& binOf(const Point3& p) {
    return bins_[static_cast<std::size_t>(row(p.y)) * columns_ + column(p.x)];
  }

  double x0_;
  double y0_;
  double binSize_;
  int columns_;
  int rows_;
  float radius_;
  std::vector<std::vector<Entry>> bins_;
  mutable long long visits_ = 0;
};
