// Streaklines: release times, a steady flow's streakline on its streamline, the tracker that the
// display advances piece by piece against the whole computation, particles stopped at a border.

#include <gtest/gtest.h>

#include <cmath>

#include "flow/pathlines.h"
#include "tests/flow/flow_fixture.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

TEST(StreaklineTest, ReleaseTimesRunFromTheStartTowardsTheEnd) {
  const struct {
    const char* name;
    double t0, t1, interval;
    std::vector<double> times;
  } cases[] = {
      {"forward, the end on a release", 0.0, 1.0, 0.25, {0.0, 0.25, 0.5, 0.75, 1.0}},
      {"forward, the end between", 0.0, 1.0, 0.3, {0.0, 0.3, 0.6, 0.9}},
      {"backward", 2.0, 1.0, 0.5, {2.0, 1.5, 1.0}},
      {"a tenth, rounding", 0.0, 0.3, 0.1, {0.0, 0.1, 0.2, 0.3}},
      {"start equals end", 1.0, 1.0, 0.5, {1.0}},
      {"no interval", 0.0, 1.0, 0.0, {}},
      {"negative interval", 0.0, 1.0, -0.5, {}},
      {"NaN interval", 0.0, 1.0, std::nan(""), {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<double> times = releaseTimes(c.t0, c.t1, c.interval);
    ASSERT_EQ(times.size(), c.times.size());
    for (std::size_t k = 0; k < times.size(); ++k)
      EXPECT_NEAR(times[k], c.times[k], 1e-12);
    if (!times.empty()) {
      EXPECT_EQ(times.front(), c.t0);
    }
  }
}

struct Flow {
  Flow(const std::vector<double>& times, const FlowVelocity& velocity)
      : dataset(makeFlowDataset(41, 41, times, rectilinear(41, 41, 0, 10, 0, 10), velocity)), source(*dataset),
        field(source), sampler(field), settings(integrationSettings(field, 1e-8, 0.0)) {}
  std::unique_ptr<Dataset> dataset;
  DatasetVelocity source;
  FlowField field;
  VelocitySampler sampler;
  IntegrationSettings settings;
};

void rotation(double x, double y, double, double& u, double& v) {
  u = -(y - 5.0);
  v = x - 5.0;
}

TEST(StreaklineTest, AStreaklineOfASteadyFlowLiesOnItsStreamline) {
  // In solid-body rotation the streamline through a seed is the circle around the centre.
  Flow flow({0.0, 10.0}, rotation);
  const Streakline line = computeStreakline(flow.sampler, flow.settings, 8.0, 5.0, 0.0, 5.0, 0.1);
  ASSERT_EQ(line.points.size(), 51u);
  for (std::size_t k = 0; k < line.points.size(); ++k) {
    const PathPoint& p = line.points[k];
    EXPECT_EQ(line.ends[k], PathEnd::Reached);
    EXPECT_NEAR(std::hypot(p.x - 5.0, p.y - 5.0), 3.0, 1e-6);
    EXPECT_NEAR(p.t, 0.1 * static_cast<double>(k), 1e-9);
    // The particle released at t has turned by 5 - t.
    const double angle = 5.0 - p.t;
    EXPECT_NEAR(p.x, 5.0 + 3.0 * std::cos(angle), 1e-6);
    EXPECT_NEAR(p.y, 5.0 + 3.0 * std::sin(angle), 1e-6);
  }
  // The last particle, released at the end time, is still at the seed.
  EXPECT_NEAR(line.points.back().x, 8.0, 1e-12);
}

TEST(StreaklineTest, TheTrackerAgreesWithTheWholeComputationAtEveryTime) {
  // An unsteady flow: rotation whose rate changes over the steps, drifting to the right.
  Flow flow(evenTimes(11, 1.0), [](double x, double y, double t, double& u, double& v) {
    const double rate = 0.5 + 0.1 * std::sin(t);
    u = -rate * (y - 5.0) + 0.05;
    v = rate * (x - 5.0);
  });
  StreakTracker tracker(7.0, 5.0, 1.0, 9.0, 0.25);
  for (double t = 1.0; t <= 9.5; t += 0.37) {
    ASSERT_TRUE(tracker.advanceTo(flow.sampler, flow.settings, t));
    const double clamped = std::min(t, 9.0);
    const Streakline whole = computeStreakline(flow.sampler, flow.settings, 7.0, 5.0, 1.0, clamped, 0.25);
    ASSERT_EQ(tracker.points().size(), whole.points.size()) << "t " << t;
    for (std::size_t k = 0; k < whole.points.size(); ++k) {
      EXPECT_NEAR(tracker.points()[k].x, whole.points[k].x, 1e-5);
      EXPECT_NEAR(tracker.points()[k].y, whole.points[k].y, 1e-5);
      EXPECT_EQ(tracker.points()[k].t, whole.points[k].t);
    }
  }
  // The clock going back starts the streakline again.
  ASSERT_TRUE(tracker.advanceTo(flow.sampler, flow.settings, 1.5));
  EXPECT_EQ(tracker.points().size(), 3u);
  std::atomic<bool> cancel{true};
  EXPECT_FALSE(tracker.advanceTo(flow.sampler, flow.settings, 5.0, &cancel));
  EXPECT_TRUE(tracker.points().empty());
}

TEST(StreaklineTest, ParticlesThatLeaveStayAtTheBorderInReleaseOrder) {
  Flow flow({0.0, 10.0}, [](double, double, double, double& u, double& v) {
    u = 1.0;
    v = 0.0;
  });
  // From x = 6 the particles released before t = 4 reach x = 10 and stop there.
  const Streakline line = computeStreakline(flow.sampler, flow.settings, 6.0, 2.0, 0.0, 8.0, 1.0);
  ASSERT_EQ(line.points.size(), 9u);
  for (std::size_t k = 0; k < line.points.size(); ++k) {
    SCOPED_TRACE(k);
    const double expected = std::min(10.0, 6.0 + (8.0 - static_cast<double>(k)));
    EXPECT_NEAR(line.points[k].x, expected, 1e-5);
    EXPECT_EQ(line.ends[k], k < 4 ? PathEnd::LeftDomain : PathEnd::Reached);
  }
}

TEST(PathlineTest, ASeedOutsideTheDomainIsALineOfOnePoint) {
  Flow flow({0.0, 10.0}, rotation);
  const Pathline line = computePathline(flow.sampler, flow.settings, -1.0, 5.0, 0.0, 2.0 * kPi);
  ASSERT_EQ(line.points.size(), 1u);
  EXPECT_EQ(line.end, PathEnd::LeftDomain);
  EXPECT_EQ(line.points[0].x, -1.0);
  EXPECT_EQ(line.points[0].t, 0.0);
}

} // namespace
