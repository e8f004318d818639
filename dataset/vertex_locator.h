#pragma once

#include <vector>

struct Grid;

// Where a nearest-vertex search stands: the cursor pair, its vertex, and what the last walk
// step saw. Each search context (one time step's computation, one background) owns one, so
// searches on other threads never share it.
struct VertexCursor {
  int i = 0; // cursor pair, i along x and j along y
  int j = 0;
  int index = 0;                   // vertex index of the last result
  int previousIndex = -1;          // index before the last move
  float bestDistance = 0.0f;       // squared distance of the best candidate
  int bestNeighbour = 0;           // neighbour number chosen in the last step (4: the cursor)
  float neighbourDistance[9] = {}; // squared distances of the last step
};

// The walk's squared distance from (x, y, z) to `vertex`, in float as the walk forms it.
float walkDistance(const float* vertex, float x, float y, float z);

// The incremental walk: from the cursor, move to the strictly nearest of the eight neighbours
// until none is strictly nearer (on ties the cursor stays, then edge neighbours win over
// corners). Returns the vertex index it stops at, -1 for a grid without vertices.
int walkNearestVertex(const Grid& grid, VertexCursor& cursor, float x, float y, float z);

// A nearest-vertex search that always answers as the walk from the same cursor would, and
// leaves the cursor where the walk would, but finds the answer directly where it can prove the
// walk ends there.
//
// The direct path applies to axis-aligned rectilinear grids (every vertex of column i has the
// same x, every vertex of row j the same y, all the same z, coordinates strictly monotone along
// each axis, gaps within a factor 64 of each other and at least 1/16384 of the box diagonal).
// For a query in the box (widened by one gap), with the query's z equal to the grid's, the
// candidate C is the vertex whose column and row are nearest along each axis. It is returned
// only if C is strictly nearer, in the walk's own float arithmetic, than each of its eight
// neighbours; then the walk from any cursor ends at C:
//  - a neighbour P of C has C as a strictly nearer neighbour, so the walk never stops at P;
//  - from a vertex P two or more indices away from C along an axis, one step towards C along
//    every axis where they differ shortens the exact squared distance by at least
//    gap x (distance along that axis), a share of at least min(gap / diagonal,
//    (min gap / max gap)^2 / 4) >= 2^-14 of the whole. The walk's float distance is within
//    about 2^-22 of the exact one, so that neighbour is strictly nearer in float as well, and the
//    walk does not stop at P either. It stops somewhere (every move is strictly nearer), so at C.
// Everything else (ties, curvilinear grids, positions outside the box, NaN) takes the walk.
class VertexLocator {
public:
  VertexLocator() = default;
  explicit VertexLocator(const Grid& grid);

  // Whether the direct path is available for this grid.
  bool direct() const { return direct_; }

  // The walk's answer from `cursor`; moves the cursor as the walk would.
  int nearest(const Grid& grid, VertexCursor& cursor, float x, float y, float z) const;

private:
  // Column (or row) whose coordinate is nearest to v along one axis, -1 outside the widened box.
  static int nearestAlong(const std::vector<float>& coordinates, float origin, float inverseStep, float margin,
                          float v);

  bool direct_ = false;
  std::vector<float> xs_; // x of each column i
  std::vector<float> ys_; // y of each row j
  float z_ = 0.0f;
  float inverseStepX_ = 0.0f; // columns per world unit, for the first guess
  float inverseStepY_ = 0.0f;
  float marginX_ = 0.0f; // the box is widened by the largest gap on each side
  float marginY_ = 0.0f;
};
