// The proximity bins answer as a visit of every stored point would: the squared threshold agrees
// with the square root of every squared distance near it, and the bins' answers and nearest
// distances agree with a direct search.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "streamlines/proximity_grid.h"

namespace {

TEST(ProximityBins, TheSquaredThresholdAgreesWithTheSquareRootNearIt) {
  const float distances[] = {0.5f, 0.6f, 0.075f, 1.0f, 2.0f, 0.1f, 1e-5f, 3.3333333f, 1234.5f};
  for (const float distance : distances) {
    SCOPED_TRACE(distance);
    const float limit = squaredThreshold(distance);
    // Every float within 200 units in the last place of distance^2, both ways.
    float d2 = distance * distance;
    for (int k = 0; k < 200; ++k)
      d2 = std::nextafter(d2, 0.0f);
    for (int k = 0; k < 400; ++k) {
      ASSERT_EQ(d2 < limit, std::sqrt(d2) < distance) << d2;
      d2 = std::nextafter(d2, std::numeric_limits<float>::infinity());
    }
  }
}

TEST(ProximityBins, AnswersAndNearestDistancesEqualADirectSearch) {
  struct Case {
    const char* name;
    DomainBox box;
    float radius, threshold, reach;
  };
  const Case cases[] = {
      {"placement step test", DomainBox{0, 20, 0, 10}, 0.3f, 0.5f, 0.6f},
      {"placement seed test", DomainBox{0, 20, 0, 10}, 0.3f, 0.5f, 0.5f},
      {"bins capped by the box", DomainBox{-5, 5, 0, 10}, 1e-4f, 0.02f, 0.03f},
      {"one bin", DomainBox{0, 1, 0, 1}, 5.0f, 0.2f, 0.4f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::mt19937 random(7);
    // Points in and around the box: the border bins hold what lies outside.
    const float w = c.box.width(), h = c.box.height();
    std::uniform_real_distribution<float> x(c.box.xmin - 0.1f * w, c.box.xmax + 0.1f * w);
    std::uniform_real_distribution<float> y(c.box.ymin - 0.1f * h, c.box.ymax + 0.1f * h);
    PointBins bins(c.box, c.radius);
    std::vector<Point3> points;
    for (int k = 0; k < 3000; ++k) {
      points.push_back(Point3{x(random), y(random), 0.0f});
      bins.add(points.back());
    }
    for (int q = 0; q < 3000; ++q) {
      const float px = x(random), py = y(random);
      float nearest = kNoDistance;
      bool closer = false;
      for (const Point3& p : points) {
        const float d = pointDistance(px, py, 0.0f, p);
        nearest = std::min(nearest, d);
        closer = closer || d < c.threshold;
      }
      float found = 0.0f;
      ASSERT_EQ(bins.anyCloserThan(px, py, 0.0f, c.threshold, c.reach, found), closer) << px << " " << py;
      if (!closer && nearest < c.reach) {
        ASSERT_EQ(found, nearest) << px << " " << py;
      }
      if (!closer && nearest >= c.reach) {
        ASSERT_GE(found, c.reach);
      }
    }
  }
}

} // namespace
