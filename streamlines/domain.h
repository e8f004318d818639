#pragma once

#include <vector>

#include "dataset/domain_box.h"
#include "framework/point3.h"

struct Dataset;
struct Grid;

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
