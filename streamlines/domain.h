#pragma once

#include <vector>

#include "base/point3.h"
#include "dataset/domain_box.h"
#include "dataset/vertex_locator.h"

struct Channel;
struct Dataset;
struct Grid;

// One time step's velocity as the tracers sample it, with a search cursor of its own: every
// computation that samples a step starts from the same cursor, whichever thread runs it and
// whatever ran before. Reads the dataset only.
struct StepFlow {
  const Grid* grid = nullptr;
  const Channel* velocity[3] = {nullptr, nullptr, nullptr}; // channels 0, 1, 2 of the step
  const VertexLocator* locator = nullptr;                   // nullptr: the walk alone
  VertexCursor cursor;

  StepFlow() = default;
  // Time step `timeStep` of the dataset's series (no velocity when it has none).
  StepFlow(const Dataset& dataset, int timeStep, const VertexLocator* locator);
  // The time step the dataset has current (Dataset::selectTimeStep).
  static StepFlow current(const Dataset& dataset);

  // Index of the vertex nearest to (x, y, 0), as the walk from this flow's cursor finds it.
  int nearestVertex(float x, float y);
};

// Fills `seeds` with n x n grid vertices, row by row: the vertices nearest to the lattice
// xmin + j * dx, ymin + i * dy (dx = width / n, dy = height / n, grown by float addition).
// Two seeds can be the same vertex. n <= 0 or a grid without vertices gives no seeds. The search
// starts at the first vertex, so the seeds do not depend on earlier searches.
void computeSeedPoints(const Grid& grid, const DomainBox& box, int n, std::vector<Point3>& seeds);

// Unit flow direction at (x, y): the velocity of the vertex nearest to (x, y, 0) in the flow's
// time step (channels 0, 1, 2), divided by its length. No interpolation. A zero, infinite or
// NaN velocity has no direction and gives (0, 0, 0); so does a grid without vertices or a step
// without velocity channels.
Point3 unitVelocity(StepFlow& flow, float x, float y);

// The same direction, and whether the vertex has no data there: a velocity component that is
// not a number (a hole in the domain, a point outside an imported mesh). Lines end before such a
// place; a zero velocity is a place with data where the flow stands still.
struct FlowDirection {
  Point3 unit;
  bool noData = false;
};
FlowDirection flowDirection(StepFlow& flow, float x, float y);

inline bool isZero(const Point3& v) {
  return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f;
}
