/*
 * Turns the grid and its velocity channels into what the tracers need: starting points, and a unit
 * direction at any position. Both take values from the nearest vertex, without interpolating. A
 * StepFlow holds the channels of one step and a cursor that moves with each lookup, so sampling
 * changes it.
 */
#include "streamlines/domain.h"

#include <cmath>

#include "dataset/dataset.h"

void computeSeedPoints(const Grid& grid, const DomainBox& box, int n, std::vector<Point3>& seeds) {
  seeds.clear();
  if (n <= 0 || !grid.hasVertices())
    return;
  const float nf = static_cast<float>(n);
  // Divided by n, not n - 1, so the upper edges get no seeds: a width of 10 from 0 with n = 5
  // gives 0, 2, 4, 6, 8 before snapping to vertices.
  const float dx = (box.xmax - box.xmin) / nf;
  const float dy = (box.ymax - box.ymin) / nf;
  seeds.reserve(static_cast<std::size_t>(n) * static_cast<std::size_t>(n));
  VertexCursor cursor; // from the first vertex, whatever searched the grid before
  float y = box.ymin;
  for (int i = 0; i < n; ++i) {
    float x = box.xmin;
    for (int j = 0; j < n; ++j) {
      const float* v = grid.vertex(walkNearestVertex(grid, cursor, x, y, 0.0f));
      seeds.push_back(Point3{v[0], v[1], v[2]});
      x += dx;
    }
    y += dy;
  }
}

StepFlow::StepFlow(const Dataset& dataset, int timeStep, const VertexLocator* locator)
    : grid(&dataset.grid), locator(locator) {
  if (dataset.channelCount < 3 || timeStep < 0 || timeStep >= dataset.storedSteps())
    return;
  for (int c = 0; c < 3; ++c)
    velocity[c] = dataset.series[c] ? dataset.series[c][timeStep] : nullptr;
}

StepFlow StepFlow::current(const Dataset& dataset) {
  StepFlow flow;
  flow.grid = &dataset.grid;
  if (dataset.channelCount >= 3) {
    for (int c = 0; c < 3; ++c)
      flow.velocity[c] = dataset.current[c];
  }
  return flow;
}

int StepFlow::nearestVertex(float x, float y) {
  if (locator != nullptr)
    return locator->nearest(*grid, cursor, x, y, 0.0f);
  return walkNearestVertex(*grid, cursor, x, y, 0.0f);
}

FlowDirection flowDirection(StepFlow& flow, float x, float y) {
  FlowDirection direction;
  if (flow.grid == nullptr || !flow.grid->hasVertices())
    return direction;
  const Channel* u = flow.velocity[0];
  const Channel* v = flow.velocity[1];
  const Channel* w = flow.velocity[2];
  if (u == nullptr || v == nullptr || w == nullptr)
    return direction;
  // Looked up only once all three channels are known to exist, so a flow without data leaves its
  // cursor alone.
  const int k = flow.nearestVertex(x, y);
  const float a = u->values[k];
  const float b = v->values[k];
  const float c = w->values[k];
  // Tested before the length, where a NaN would end in the same branch as still flow and noData
  // would stay unset.
  if (std::isnan(a) || std::isnan(b) || std::isnan(c)) {
    direction.noData = true;
    return direction;
  }
  const float s = std::sqrt(a * a + b * b + c * c);
  // Rejects zero speed and squares that overflow to infinity. A velocity of (3, 4, 0) has s = 5
  // and gives (0.6, 0.8, 0).
  if (!(s > 0.0f) || !std::isfinite(s))
    return direction;
  direction.unit = Point3{a / s, b / s, c / s};
  return direction;
}

Point3 unitVelocity(StepFlow& flow, float x, float y) {
  return flowDirection(flow, x, y).unit;
}
