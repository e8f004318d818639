#include "dataset/cell_point.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "dataset/grid.h"

namespace {

// Positions this far outside a cell, in its own coordinates, still count as inside: samples on
// the domain's border and on shared edges are found whatever the rounding.
constexpr double kEdgeTolerance = 1e-5;

struct Vec {
  double x, y;
};

Vec at(const Grid& grid, int i, int j) {
  const float* p = grid.vertex(grid.vertexIndex(i, j));
  return {p[0], p[1]};
}

double cross(const Vec& a, const Vec& b) {
  return a.x * b.y - a.y * b.x;
}

bool inUnit(double u, double v) {
  return u >= -kEdgeTolerance && u <= 1.0 + kEdgeTolerance && v >= -kEdgeTolerance && v <= 1.0 + kEdgeTolerance;
}

// u along the edge a->b for a known v: the position minus the v part, divided along the larger
// component of the edge at that v, so a vertical or horizontal edge never divides by zero.
double uFor(const Vec& h, const Vec& e, const Vec& f, const Vec& g, double v) {
  const double dx = e.x + g.x * v;
  const double dy = e.y + g.y * v;
  if (std::fabs(dx) >= std::fabs(dy))
    return dx != 0.0 ? (h.x - f.x * v) / dx : -1.0;
  return (h.y - f.y * v) / dy;
}

// Inverse of the bilinear map of cell (i, j) at (x, y): p = a + u e + v f + u v g with
// e = b - a, f = d - a, g = a - b + c - d for the corners a (i, j), b (i + 1, j), c (i + 1, j + 1),
// d (i, j + 1). Eliminating u leaves a quadratic in v; a parallelogram (g = 0) a linear one.
bool inverseBilinear(const Grid& grid, int i, int j, double x, double y, double& u, double& v) {
  const Vec a = at(grid, i, j);
  const Vec b = at(grid, i + 1, j);
  const Vec c = at(grid, i + 1, j + 1);
  const Vec d = at(grid, i, j + 1);
  const Vec e{b.x - a.x, b.y - a.y};
  const Vec f{d.x - a.x, d.y - a.y};
  const Vec g{a.x - b.x + c.x - d.x, a.y - b.y + c.y - d.y};
  const Vec h{x - a.x, y - a.y};
  const double area = cross(e, f);
  const double k2 = cross(g, f);
  const double k1 = area + cross(h, g);
  const double k0 = cross(h, e);
  // Lengths squared set the scale against which an area counts as none.
  const double scale = e.x * e.x + e.y * e.y + f.x * f.x + f.y * f.y;
  const double quadArea = 0.5 * cross(Vec{c.x - a.x, c.y - a.y}, Vec{d.x - b.x, d.y - b.y});
  if (!(std::fabs(quadArea) > 1e-12 * scale) || !std::isfinite(scale))
    return false; // a cell without area holds nothing
  if (std::fabs(k2) <= 1e-12 * scale) {
    if (k1 == 0.0)
      return false;
    v = -k0 / k1;
    u = uFor(h, e, f, g, v);
    return inUnit(u, v);
  }
  const double discriminant = k1 * k1 - 4.0 * k0 * k2;
  if (discriminant < 0.0)
    return false;
  const double root = std::sqrt(discriminant);
  for (double sign : {-1.0, 1.0}) {
    v = (-k1 + sign * root) / (2.0 * k2);
    u = uFor(h, e, f, g, v);
    if (inUnit(u, v))
      return true;
  }
  return false;
}

} // namespace

bool locateInCell(const Grid& grid, int ci, int cj, float x, float y, CellPoint& point) {
  const int columns = grid.dimX() - 1; // cells along x
  const int rows = grid.dimY() - 1;
  if (!grid.hasVertices() || columns < 1 || rows < 1)
    return false;
  ci = std::clamp(ci, 0, columns);
  cj = std::clamp(cj, 0, rows);
  // The four cells that share the vertex first, then the ring of twelve around them.
  for (int reach = 1; reach <= 2; ++reach) {
    for (int j = cj - reach; j < cj + reach; ++j) {
      for (int i = ci - reach; i < ci + reach; ++i) {
        const bool inner = i >= ci - 1 && i < ci + 1 && j >= cj - 1 && j < cj + 1;
        if ((reach == 2 && inner) || i < 0 || j < 0 || i >= columns || j >= rows)
          continue;
        double u = 0.0, v = 0.0;
        if (inverseBilinear(grid, i, j, x, y, u, v)) {
          point.i = i;
          point.j = j;
          point.u = static_cast<float>(std::clamp(u, 0.0, 1.0));
          point.v = static_cast<float>(std::clamp(v, 0.0, 1.0));
          return true;
        }
      }
    }
  }
  return false;
}

float interpolateInCell(const Grid& grid, const float* values, const CellPoint& point) {
  const float u = point.u;
  const float v = point.v;
  const int corners[4] = {grid.vertexIndex(point.i, point.j), grid.vertexIndex(point.i + 1, point.j),
                          grid.vertexIndex(point.i + 1, point.j + 1), grid.vertexIndex(point.i, point.j + 1)};
  const float weights[4] = {(1.0f - u) * (1.0f - v), u * (1.0f - v), u * v, (1.0f - u) * v};
  float sum = 0.0f;
  float weight = 0.0f;
  for (int k = 0; k < 4; ++k) {
    const float value = values[corners[k]];
    if (std::isnan(value) || weights[k] == 0.0f)
      continue;
    sum += weights[k] * value;
    weight += weights[k];
  }
  if (!(weight >= 0.5f))
    return std::numeric_limits<float>::quiet_NaN();
  return sum / weight;
}
