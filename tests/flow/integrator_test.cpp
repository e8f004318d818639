// Particle paths on flows with known answers: uniform and time-dependent uniform flow (closed
// form), solid-body rotation (back to the seed after a period), the way back (backward then
// forward), leaving the domain and meeting no data (stopped at the crossing), with the adaptive
// Dormand-Prince integrator and with fixed-step RK4.

#include <gtest/gtest.h>

#include <cmath>

#include "flow/integrator.h"
#include "flow/pathlines.h"
#include "tests/flow/flow_fixture.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

struct Method {
  const char* name;
  double fixedStep; // 0: adaptive
};
const Method kMethods[] = {{"adaptive RK45", 0.0}, {"RK4, step 0.01", 0.01}};

// The fixture field over a box, with its sampler.
struct Flow {
  Flow(int nx, int ny, const std::vector<double>& times, float x0, float x1, float y0, float y1,
       const FlowVelocity& velocity)
      : dataset(makeFlowDataset(nx, ny, times, rectilinear(nx, ny, x0, x1, y0, y1), velocity)), source(*dataset),
        field(source), sampler(field) {}
  IntegrationSettings settings(double fixedStep, double tolerance = 1e-8) const {
    return integrationSettings(field, tolerance, fixedStep);
  }
  std::unique_ptr<Dataset> dataset;
  DatasetVelocity source;
  FlowField field;
  VelocitySampler sampler;
};

TEST(IntegratorTest, UniformAndTimeDependentUniformFlowsFollowTheirClosedForms) {
  // u(t) = a + b t, v(t) = c - d t: linear in time, so the steps' interpolation is exact, and the
  // path is x0 + a (t - t0) + b (t^2 - t0^2) / 2. The steps are unevenly spaced.
  const std::vector<double> times = {0.0, 0.4, 1.5, 2.0, 3.7, 5.0};
  const double a = 0.6, b = 0.2, c = 0.3, d = 0.1;
  Flow flow(21, 21, times, -20, 20, -20, 20, [=](double, double, double t, double& u, double& v) {
    u = a + b * t;
    v = c - d * t;
  });
  const struct {
    const char* name;
    double t0, t1;
  } spans[] = {{"forward over every step", 0.0, 5.0},
               {"forward between steps", 0.7, 3.1},
               {"backward", 4.6, 0.3},
               {"within one step", 1.6, 1.9}};
  for (const Method& method : kMethods) {
    for (const auto& span : spans) {
      SCOPED_TRACE(std::string(method.name) + ", " + span.name);
      const Pathline line = computePathline(flow.sampler, flow.settings(method.fixedStep), 1.5, -2.0, span.t0, span.t1);
      ASSERT_EQ(line.end, PathEnd::Reached);
      ASSERT_GE(line.points.size(), 2u);
      EXPECT_EQ(line.points.front().x, 1.5);
      EXPECT_EQ(line.points.front().t, span.t0);
      EXPECT_EQ(line.points.back().t, span.t1);
      for (const PathPoint& p : line.points) {
        const double x = 1.5 + a * (p.t - span.t0) + 0.5 * b * (p.t * p.t - span.t0 * span.t0);
        const double y = -2.0 + c * (p.t - span.t0) - 0.5 * d * (p.t * p.t - span.t0 * span.t0);
        EXPECT_NEAR(p.x, x, 1e-5) << "t " << p.t;
        EXPECT_NEAR(p.y, y, 1e-5) << "t " << p.t;
      }
    }
  }
}

TEST(IntegratorTest, SolidBodyRotationBringsAPathBackToItsSeedAfterAPeriod) {
  // u = -(y - 5), v = x - 5: one turn in 2 pi; linear, so the grid reproduces it exactly.
  Flow flow(41, 41, {0.0, 10.0}, 0, 10, 0, 10, [](double x, double y, double, double& u, double& v) {
    u = -(y - 5.0);
    v = x - 5.0;
  });
  for (const Method& method : kMethods) {
    SCOPED_TRACE(method.name);
    for (double radius : {0.5, 2.0, 4.5}) {
      SCOPED_TRACE(radius);
      const Pathline line =
          computePathline(flow.sampler, flow.settings(method.fixedStep), 5.0 + radius, 5.0, 0.0, 2.0 * kPi);
      ASSERT_EQ(line.end, PathEnd::Reached);
      EXPECT_NEAR(line.points.back().x, 5.0 + radius, 1e-5);
      EXPECT_NEAR(line.points.back().y, 5.0, 1e-5);
      double drift = 0.0;
      for (const PathPoint& p : line.points)
        drift = std::max(drift, std::fabs(std::hypot(p.x - 5.0, p.y - 5.0) - radius));
      EXPECT_LT(drift, 1e-5);
      // Half a turn puts the particle opposite its seed.
      PathPoint half{5.0 + radius, 5.0, 0.0};
      ASSERT_EQ(advect(flow.sampler, flow.settings(method.fixedStep), half, kPi), PathEnd::Reached);
      EXPECT_NEAR(half.x, 5.0 - radius, 1e-5);
    }
  }
}

TEST(IntegratorTest, BackwardThenForwardReturnsToTheSeed) {
  // The time-periodic double gyre on 0..2 x 0..1, ten steps over one period.
  const double omega = 2.0 * kPi / 10.0;
  Flow flow(81, 41, evenTimes(11, 1.0), 0, 2, 0, 1, [=](double x, double y, double t, double& u, double& v) {
    const double s = 0.25 * std::sin(omega * t);
    const double f = s * x * x + (1 - 2 * s) * x;
    u = -kPi * 0.1 * std::sin(kPi * f) * std::cos(kPi * y);
    v = kPi * 0.1 * std::cos(kPi * f) * std::sin(kPi * y) * (2 * s * x + 1 - 2 * s);
  });
  for (const Method& method : kMethods) {
    SCOPED_TRACE(method.name);
    for (const auto& seed : {std::pair{0.3, 0.4}, std::pair{1.1, 0.7}, std::pair{1.6, 0.2}}) {
      PathPoint p{seed.first, seed.second, 8.0};
      ASSERT_EQ(advect(flow.sampler, flow.settings(method.fixedStep, 1e-9), p, 1.0), PathEnd::Reached);
      EXPECT_GT(std::hypot(p.x - seed.first, p.y - seed.second), 0.05) << "the test needs a path that goes somewhere";
      ASSERT_EQ(advect(flow.sampler, flow.settings(method.fixedStep, 1e-9), p, 8.0), PathEnd::Reached);
      EXPECT_NEAR(p.x, seed.first, 1e-5);
      EXPECT_NEAR(p.y, seed.second, 1e-5);
      EXPECT_EQ(p.t, 8.0);
    }
  }
}

TEST(IntegratorTest, AParticleStopsWhereItLeavesTheDomainOrMeetsNoData) {
  // Uniform flow (1, 0.5) over 0..10 x 0..10; the vertices at x >= 7 and y >= 8 have no data,
  // so the cells at x >= 6 and y >= 7 (each has such a corner) are no data.
  Flow flow(11, 11, {0.0, 20.0}, 0, 10, 0, 10, [](double x, double y, double, double& u, double& v) {
    u = 1.0;
    v = (x >= 7.0 && y >= 8.0) ? std::nan("") : 0.5;
  });
  const struct {
    const char* name;
    double x, y;
    PathEnd end;
    double stopX, stopY; // where the path crosses the border
  } cases[] = {
      {"through the right side", 2.0, 1.0, PathEnd::LeftDomain, 10.0, 5.0},
      {"through the top", 0.0, 8.5, PathEnd::LeftDomain, 3.0, 10.0},
      {"into the cells without data", 4.0, 6.5, PathEnd::NoData, 6.0, 7.5},
      {"a seed outside", 11.0, 1.0, PathEnd::LeftDomain, 11.0, 1.0},
      {"a seed without data", 8.0, 9.0, PathEnd::NoData, 8.0, 9.0},
  };
  for (const Method& method : kMethods) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(method.name) + ", " + c.name);
      const Pathline line = computePathline(flow.sampler, flow.settings(method.fixedStep), c.x, c.y, 0.0, 20.0);
      EXPECT_EQ(line.end, c.end);
      const PathPoint& last = line.points.back();
      EXPECT_NEAR(last.x, c.stopX, 1e-5);
      EXPECT_NEAR(last.y, c.stopY, 1e-5);
      // The time at the crossing is the closed form's, and the last point is on the near side.
      EXPECT_NEAR(last.t, last.x - c.x, 1e-5);
      double u = 0, v = 0;
      if (line.points.size() > 1) {
        EXPECT_EQ(flow.sampler.velocity(last.x, last.y, last.t, u, v), SampleStatus::Inside);
      }
    }
  }
}

TEST(IntegratorTest, TheStepLimitStopsARunThatWouldNotEnd) {
  Flow flow(11, 11, {0.0, 1.0}, 0, 10, 0, 10, [](double, double, double, double& u, double& v) {
    u = 0.001;
    v = 0.0;
  });
  IntegrationSettings settings = flow.settings(0.001);
  settings.maxSteps = 50;
  PathPoint p{1.0, 1.0, 0.0};
  EXPECT_EQ(advect(flow.sampler, settings, p, 1.0), PathEnd::StepLimit);
  EXPECT_NEAR(p.t, 0.05, 1e-12);
  EXPECT_STREQ(pathEndName(PathEnd::StepLimit), "took the most steps allowed");
}

} // namespace
