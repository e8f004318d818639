// FTLE on flows with known answers: a linear saddle's FTLE is its exponent, forward and backward;
// an incompressible flow's map keeps areas (Jacobian determinant 1); points without data are NaN.

#include <gtest/gtest.h>

#include <cmath>

#include "flow/ftle.h"
#include "tests/flow/flow_fixture.h"

namespace {

struct Flow {
  Flow(int n, const std::vector<double>& times, const FlowVelocity& velocity)
      : dataset(makeFlowDataset(n, n, times, rectilinear(n, n, -10, 10, -10, 10), velocity)), source(*dataset),
        field(source), sampler(field), settings(integrationSettings(field, 1e-9, 0.0)) {}
  std::unique_ptr<Dataset> dataset;
  DatasetVelocity source;
  FlowField field;
  VelocitySampler sampler;
  IntegrationSettings settings;
};

TEST(FtleTest, TheFtleOfALinearSaddleIsItsExponent) {
  // u = lambda x, v = -lambda y: the map stretches x by e^(lambda T), so FTLE = lambda (forward)
  // and, the roles of the axes swapped, lambda backward as well.
  const double lambda = 0.4;
  Flow flow(41, {0.0, 4.0}, [=](double x, double y, double, double& u, double& v) {
    u = lambda * x;
    v = -lambda * y;
  });
  for (double duration : {2.0, -2.0}) {
    SCOPED_TRACE(duration);
    const double t0 = duration > 0 ? 0.0 : 4.0;
    const FtleLattice lattice = ftleLattice(flow.field, 21, 21);
    std::vector<float> mapX(lattice.size()), mapY(lattice.size()), ftle(lattice.size());
    ASSERT_TRUE(
        computeFlowMap(flow.sampler, flow.settings, lattice, t0, duration, 0, lattice.nj, mapX.data(), mapY.data()));
    ftleFromFlowMap(lattice, mapX.data(), mapY.data(), duration, ftle.data());
    int checked = 0;
    for (int j = 0; j < lattice.nj; ++j) {
      for (int i = 0; i < lattice.ni; ++i) {
        // Points whose neighbours stay inside the domain over the whole time (e^0.8 = 2.23).
        const double x = lattice.x(i), y = lattice.y(j);
        const double stretched = (duration > 0 ? std::fabs(x) : std::fabs(y)) + 1.0;
        if (stretched * std::exp(lambda * std::fabs(duration)) >= 10.0)
          continue;
        EXPECT_NEAR(ftle[j * lattice.ni + i], lambda, 1e-5) << "at " << x << ", " << y;
        ++checked;
      }
    }
    EXPECT_GT(checked, 50);
  }
}

TEST(FtleTest, AnIncompressibleFlowMapKeepsAreas) {
  // A time-dependent linear field without divergence: strain and rotation whose strengths change
  // over the steps. The map's Jacobian determinant is exp of the divergence's integral: 1.
  Flow flow(41, evenTimes(9, 0.5), [](double x, double y, double t, double& u, double& v) {
    const double strain = 0.3 * std::cos(t), turn = 0.5 + 0.2 * t;
    u = strain * x - turn * y;
    v = turn * x - strain * y;
  });
  const FtleLattice lattice = ftleLattice(flow.field, 41, 41);
  std::vector<float> mapX(lattice.size()), mapY(lattice.size());
  ASSERT_TRUE(computeFlowMap(flow.sampler, flow.settings, lattice, 0.0, 3.0, 0, lattice.nj, mapX.data(), mapY.data()));
  // Central differences are exact for a linear map; away from the border the map stays inside.
  int checked = 0;
  const double h = lattice.x(1) - lattice.x(0);
  for (int j = 15; j <= 25; ++j) {
    for (int i = 15; i <= 25; ++i) {
      auto at = [&](int a, int b) { return static_cast<std::size_t>(b) * lattice.ni + a; };
      const double f11 = (mapX[at(i + 1, j)] - mapX[at(i - 1, j)]) / (2 * h);
      const double f21 = (mapY[at(i + 1, j)] - mapY[at(i - 1, j)]) / (2 * h);
      const double f12 = (mapX[at(i, j + 1)] - mapX[at(i, j - 1)]) / (2 * h);
      const double f22 = (mapY[at(i, j + 1)] - mapY[at(i, j - 1)]) / (2 * h);
      EXPECT_NEAR(f11 * f22 - f12 * f21, 1.0, 1e-4) << "at " << i << ", " << j;
      ++checked;
    }
  }
  EXPECT_EQ(checked, 121);
}

TEST(FtleTest, PointsWithoutDataAndTheirLoneNeighboursAreNan) {
  // The vertices left of x = -0.5 have no velocity, so no cell left of x = 0 has data. (The
  // lattice's 40 points keep off the border at x = 0, which either cell may claim.)
  Flow flow(21, {0.0, 1.0}, [](double x, double, double, double& u, double& v) {
    u = x < -0.5 ? std::nan("") : 0.1;
    v = 0.0;
  });
  const FtleLattice lattice = ftleLattice(flow.field, 40, 5);
  std::vector<float> mapX(lattice.size()), mapY(lattice.size()), ftle(lattice.size());
  ASSERT_TRUE(computeFlowMap(flow.sampler, flow.settings, lattice, 0.0, 1.0, 0, lattice.nj, mapX.data(), mapY.data()));
  ftleFromFlowMap(lattice, mapX.data(), mapY.data(), 1.0, ftle.data());
  for (int i = 0; i < lattice.ni; ++i) {
    SCOPED_TRACE(lattice.x(i));
    const bool data = lattice.x(i) > 0.0;
    EXPECT_EQ(std::isnan(mapX[i]), !data);
    EXPECT_EQ(std::isnan(ftle[i]), !data);
    if (data && lattice.x(i) < 9.0) {
      EXPECT_NEAR(ftle[i], 0.0, 1e-4) << "uniform flow separates nothing";
    }
  }
  float low = 0, high = 0;
  EXPECT_TRUE(finiteRange(ftle, low, high));
  EXPECT_FALSE(finiteRange({std::nanf(""), INFINITY}, low, high));
  std::atomic<bool> cancel{true};
  EXPECT_FALSE(
      computeFlowMap(flow.sampler, flow.settings, lattice, 0.0, 1.0, 0, lattice.nj, mapX.data(), mapY.data(), &cancel));
}

} // namespace
