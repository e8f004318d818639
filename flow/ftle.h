#pragma once

#include <atomic>
#include <vector>

#include "flow/integrator.h"

// The finite-time Lyapunov exponent (Haller 2001; Shadden, Lekien and Marsden 2005): how fast
// neighbouring particles separate over the time T from t0. The flow map carries each point of a
// lattice from t0 to t0 + T; with F its gradient (central differences between lattice
// neighbours) and C = F^T F the Cauchy-Green tensor, FTLE = ln(lambda_max(C)) / (2 |T|).
// Forward (T > 0) ridges are repelling material lines, backward (T < 0) ridges attracting ones.

// Largest lattice: points along each axis, and in all (16.8 million: about 200 MB of flow map and
// values while it is computed).
constexpr int kMaxFtleResolution = 8192;
constexpr long kMaxFtlePoints = 1L << 24;

// NI x NJ points over a box: point (i, j) at (x0 + i * (x1 - x0) / (NI - 1), y0 + j * ...).
// Point (i, j) is entry j * ni + i of the lattice's arrays.
struct FtleLattice {
  int ni = 0;
  int nj = 0;
  double x0 = 0.0;
  double y0 = 0.0;
  double x1 = 0.0;
  double y1 = 0.0;

  double x(int i) const { return ni > 1 ? x0 + (x1 - x0) * i / (ni - 1) : x0; }
  double y(int j) const { return nj > 1 ? y0 + (y1 - y0) * j / (nj - 1) : y0; }
  std::size_t size() const { return static_cast<std::size_t>(ni) * static_cast<std::size_t>(nj); }
};

// The lattice of ni x nj points over the field's domain box.
FtleLattice ftleLattice(const FlowField& field, int ni, int nj);

// The flow map of lattice rows rowBegin .. rowEnd - 1: where each point is at t0 + duration
// (a particle that leaves the domain or meets no data stays where it stopped), into mapX and
// mapY (lattice.size() entries each). A point that starts outside the domain or without data
// gets NaN. A raised `cancel` ends the work between two rows; false then.
bool computeFlowMap(VelocitySampler& sampler, const IntegrationSettings& settings, const FtleLattice& lattice,
                    double t0, double duration, int rowBegin, int rowEnd, float* mapX, float* mapY,
                    const std::atomic<bool>* cancel = nullptr);

// FTLE from a flow map: one value per lattice point into `ftle` (lattice.size() entries). The
// derivatives are central differences, one-sided where a neighbour is missing (the border, a NaN
// map); a point without a map, or without a neighbour along an axis, gets NaN.
void ftleFromFlowMap(const FtleLattice& lattice, const float* mapX, const float* mapY, double duration, float* ftle);

// The smallest and largest finite value of `values`; false when there is none.
bool finiteRange(const std::vector<float>& values, float& low, float& high);
