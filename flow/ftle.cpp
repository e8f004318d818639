/*
 * Measures how strongly the flow stretches in two passes over one lattice: computeFlowMap stores
 * where each point is carried, and ftleFromFlowMap differences those end positions between
 * neighbours and turns the stretching into a rate. NaN in the map tells the second pass that a
 * point had no start. Separate row ranges may be mapped apart, but the second pass reads across
 * rows, so the whole map must be filled first.
 */
#include "flow/ftle.h"

#include <algorithm>
#include <cmath>
#include <limits>

FtleLattice ftleLattice(const FlowField& field, int ni, int nj) {
  FtleLattice lattice;
  lattice.ni = ni;
  lattice.nj = nj;
  lattice.x0 = field.box().xmin;
  lattice.x1 = field.box().xmax;
  lattice.y0 = field.box().ymin;
  lattice.y1 = field.box().ymax;
  return lattice;
}

bool computeFlowMap(VelocitySampler& sampler, const IntegrationSettings& settings, const FtleLattice& lattice,
                    double t0, double duration, int rowBegin, int rowEnd, float* mapX, float* mapY,
                    const std::atomic<bool>* cancel) {
  const float none = std::numeric_limits<float>::quiet_NaN();
  for (int j = rowBegin; j < rowEnd; ++j) {
    if (cancel != nullptr && cancel->load(std::memory_order_relaxed))
      return false;
    for (int i = 0; i < lattice.ni; ++i) {
      const std::size_t k = static_cast<std::size_t>(j) * lattice.ni + i;
      PathPoint p{lattice.x(i), lattice.y(j), t0};
      double u = 0.0, v = 0.0;
      // Sampled here because advect's result is ignored below: a start without velocity becomes
      // NaN, while a particle stopped on its way keeps its last position.
      if (sampler.velocity(p.x, p.y, t0, u, v) != SampleStatus::Inside) {
        mapX[k] = none;
        mapY[k] = none;
        continue;
      }
      advect(sampler, settings, p, t0 + duration);
      mapX[k] = static_cast<float>(p.x);
      mapY[k] = static_cast<float>(p.y);
    }
  }
  return true;
}

void ftleFromFlowMap(const FtleLattice& lattice, const float* mapX, const float* mapY, double duration, float* ftle) {
  const float none = std::numeric_limits<float>::quiet_NaN();
  const int ni = lattice.ni, nj = lattice.nj;
  const double dx = ni > 1 ? (lattice.x1 - lattice.x0) / (ni - 1) : 0.0;
  const double dy = nj > 1 ? (lattice.y1 - lattice.y0) / (nj - 1) : 0.0;
  auto index = [ni](int i, int j) { return static_cast<std::size_t>(j) * ni + i; };
  auto has = [&](int i, int j) {
    return i >= 0 && i < ni && j >= 0 && j < nj && !std::isnan(mapX[index(i, j)]) && !std::isnan(mapY[index(i, j)]);
  };
  // The derivative of the map along one axis at (i, j): central where both neighbours are there,
  // one-sided where one is; false without either.
  auto derivative = [&](int i, int j, int di, int dj, double spacing, double& fx, double& fy) {
    const bool before = has(i - di, j - dj), after = has(i + di, j + dj);
    if ((!before && !after) || spacing == 0.0)
      return false;
    const std::size_t lo = before ? index(i - di, j - dj) : index(i, j);
    const std::size_t hi = after ? index(i + di, j + dj) : index(i, j);
    // The point itself stands in for a missing neighbour, which halves the span. With spacing 0.5,
    // neighbours at 1.0 and 3.0 give 2 / 1.0 = 2; without the first, and 1.8 at the point, 1.2 /
    // 0.5 = 2.4.
    const double span = spacing * ((before ? 1 : 0) + (after ? 1 : 0));
    fx = (static_cast<double>(mapX[hi]) - mapX[lo]) / span;
    fy = (static_cast<double>(mapY[hi]) - mapY[lo]) / span;
    return true;
  };
  for (int j = 0; j < nj; ++j) {
    for (int i = 0; i < ni; ++i) {
      float& out = ftle[index(i, j)];
      out = none;
      double f11, f21, f12, f22; // F = [[dX/dx, dX/dy], [dY/dx, dY/dy]]
      if (!has(i, j) || !derivative(i, j, 1, 0, dx, f11, f21) || !derivative(i, j, 0, 1, dy, f12, f22))
        continue;
      const double c11 = f11 * f11 + f21 * f21;
      const double c12 = f11 * f12 + f21 * f22;
      const double c22 = f12 * f12 + f22 * f22;
      // The larger eigenvalue of a symmetric 2 x 2 matrix. F = diag(2, 0.5) gives c11 = 4, c22 =
      // 0.25, half = 2.125, root = 1.875 and largest = 4; with duration -2 the result is ln(4) / 4
      // = 0.347.
      const double half = 0.5 * (c11 + c22);
      const double root = std::sqrt(std::max(0.0, 0.25 * (c11 - c22) * (c11 - c22) + c12 * c12));
      const double largest = half + root;
      // A map collapsed to one point gives 0, whose logarithm is not finite; such points keep NaN.
      if (largest > 0.0 && std::isfinite(largest) && duration != 0.0)
        out = static_cast<float>(std::log(largest) / (2.0 * std::fabs(duration)));
    }
  }
}

bool finiteRange(const std::vector<float>& values, float& low, float& high) {
  bool any = false;
  for (float v : values) {
    if (!std::isfinite(v))
      continue;
    // The first finite value sets both ends, so low and high stay untouched when there is none.
    if (!any || v < low)
      low = v;
    if (!any || v > high)
      high = v;
    any = true;
  }
  return any;
}
