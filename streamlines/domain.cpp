#include "streamlines/domain.h"

#include <cmath>

#include "dataset/dataset.h"

void computeSeedPoints(Grid& grid, const DomainBox& box, int n, std::vector<Point3>& seeds) {
  seeds.clear();
  if (n <= 0 || !grid.hasVertices())
    return;
  const float nf = static_cast<float>(n);
  const float dx = (box.xmax - box.xmin) / nf;
  const float dy = (box.ymax - box.ymin) / nf;
  seeds.reserve(static_cast<std::size_t>(n) * static_cast<std::size_t>(n));
  float y = box.ymin;
  for (int i = 0; i < n; ++i) {
    float x = box.xmin;
    for (int j = 0; j < n; ++j) {
      const float* v = grid.vertex(grid.nearestVertex(x, y, 0.0f));
      seeds.push_back(Point3{v[0], v[1], v[2]});
      x += dx;
    }
    y += dy;
  }
}

Point3 unitVelocity(Dataset& dataset, float x, float y) {
  const Grid& grid = dataset.grid;
  if (!grid.hasVertices() || dataset.channelCount < 3)
    return Point3{};
  const Channel* u = dataset.current[0];
  const Channel* v = dataset.current[1];
  const Channel* w = dataset.current[2];
  if (u == nullptr || v == nullptr || w == nullptr)
    return Point3{};
  const int k = dataset.grid.nearestVertex(x, y, 0.0f);
  const float a = u->values[k];
  const float b = v->values[k];
  const float c = w->values[k];
  const float s = std::sqrt(a * a + b * b + c * c);
  if (!(s > 0.0f) || !std::isfinite(s))
    return Point3{};
  return Point3{a / s, b / s, c / s};
}
