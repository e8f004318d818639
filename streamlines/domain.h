#pragma once

#include <vector>

#include "framework/point3.h"

struct Dataset;
struct Grid;

// The box the streamline methods work in, in world units: spanned by grid vertex (0, 0), the
// last vertex of the first row and the last vertex of the first column. For a curvilinear grid
// this is not the hull of all vertices.
struct DomainBox {
  float xmin = 0.0f;
  float xmax = 0.0f;
  float ymin = 0.0f;
  float ymax = 0.0f;

  float width() const { return xmax - xmin; }
  float height() const { return ymax - ymin; }
  float centerX() const { return xmin + 0.5f * (xmax - xmin); }
  float centerY() const { return ymin + 0.5f * (ymax - ymin); }
  // Inside or on the border; false for a NaN coordinate.
  bool containsClosed(float x, float y) const { return xmin <= x && x <= xmax && ymin <= y && y <= ymax; }
  // Strictly inside; false for a NaN coordinate.
  bool containsOpen(float x, float y) const { return xmin < x && x < xmax && ymin < y && y < ymax; }
};

// The domain box of a grid; all zero for a grid without vertices.
DomainBox domainBox(const Grid& grid);

// Fills `seeds` with n x n grid vertices, row by row: the vertices nearest to the lattice
// xmin + j * dx, ymin + i * dy (dx = width / n, dy = height / n, grown by float addition).
// Two seeds can be the same vertex. n <= 0 or a grid without vertices gives no seeds.
void computeSeedPoints(Grid& grid, const DomainBox& box, int n, std::vector<Point3>& seeds);

// Unit flow direction at (x, y): the velocity of the vertex nearest to (x, y, 0) in the
// dataset's current time step (channels 0, 1, 2), divided by its length. No interpolation.
// A zero, infinite or NaN velocity has no direction and gives (0, 0, 0); so does a dataset
// without vertices or velocity channels.
Point3 unitVelocity(Dataset& dataset, float x, float y);

inline bool isZero(const Point3& v) {
  return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f;
}
