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

// The smallest float T with: for every float d2 >= 0, d2 < T exactly when the float square root
// of d2 is below `distance` (a finite float above 0). Comparing squared distances against it
// answers `pointDistance(...) < distance` bit for bit without a square root per point.
float squaredThreshold(float distance);

// An exact stand-in for a test that visits every stored point: points are kept in square bins
// over the domain box (`radius` wide, at most 512 per axis), and a query looks only at the bins
// that reach within its search distance, row by row as far as a circle of that radius reaches.
// Positions outside the box are kept in the border bins, which keeps the answer exact. The bins
// are one flat list per bin (a head per bin, a link per point), so filling them allocates nothing
// once their storage has grown; reset() empties them for another placement and keeps the storage.
// Used for the obstacle test of the Euler and Runge-Kutta tracers and for the tests of the evenly
// spaced placement.
class PointBins {
public:
  PointBins() = default;
  PointBins(const DomainBox& box, float radius) { reset(box, radius); }

  // Empties the bins and lays them over `box` for a new radius; keeps the storage.
  void reset(const DomainBox& box, float radius);

  void add(const Point3& p);
  void addLine(const Streamline& line);

  // True if a stored point is closer than the radius to (x, y, z). `minDistance` becomes the
  // smallest distance among the points visited (kNoDistance when none).
  bool anyCloserThan(float x, float y, float z, float& minDistance) const {
    return anyCloserThan(x, y, z, radius_, radius_, minDistance);
  }
  // True if a stored point is closer than `threshold` to (x, y, z). Looks at every point within
  // `reach` (at least the threshold): when the answer is false, `minDistance` is the exact
  // distance to the nearest stored point if that is below `reach`, and at least `reach` (or
  // kNoDistance) otherwise.
  bool anyCloserThan(float x, float y, float z, float threshold, float reach, float& minDistance) const;

  // Stored points visited by the queries so far: the work the tests have done.
  long long visits() const { return visits_; }

private:
  struct Entry {
    float x, y, z;
    int next; // the bin's previous entry, -1 at its end
  };
  int column(double x) const;
  int row(double y) const;

  double x0_ = 0.0;
  double y0_ = 0.0;
  double binSize_ = 1.0;
  double inverseBinSize_ = 1.0;
  int columns_ = 1;
  int rows_ = 1;
  float radius_ = 0.0f;
  std::vector<int> heads_; // newest entry of every bin, row * columns_ + column; -1 when empty
  std::vector<Entry> entries_;
  mutable long long visits_ = 0;
  // The squared limit of the last threshold asked for: a placement asks for one all the time.
  mutable float lastThreshold_ = 0.0f;
  mutable float lastLimit_ = 0.0f;
};
