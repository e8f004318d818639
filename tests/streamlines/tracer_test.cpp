// Euler and Runge-Kutta tracing on fields made here: exact uniform flow, leaving the box,
// stagnation, the step limit, obstacles, rotation, and the binned proximity test against the
// direct one on random fields.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "streamlines/domain.h"
#include "streamlines/evenly_spaced.h"
#include "streamlines/proximity_grid.h"
#include "streamlines/tracer.h"
#include "tests/support/memory_dataset.h"

namespace {

using TraceFunction = LineEnd (*)(StreamlineSet&, const Point3&, float, PointBins*);

struct Method {
  const char* name;
  TraceFunction trace;
};
const Method kMethods[] = {{"Euler", traceEuler}, {"Runge-Kutta", traceRungeKutta}};

// 11 x 11 vertices on 0..10 x 0..10 with the given velocity.
std::unique_ptr<Dataset> unitSquareField(const VertexVelocity& velocity) {
  return makeMemoryDataset(11, 11, 1, rectilinear(11, 11, 0, 10, 0, 10), velocity);
}

TEST(Tracer, UniformFlowGivesTheExactEulerPoints) {
  auto dataset = unitSquareField(uniformVelocity(1, 0));
  dataset->selectTimeStep(0);
  StreamlineSet set(dataset.get());
  EXPECT_EQ(traceEuler(set, Point3{1, 5, 0}, kStreamlineStep), LineEnd::StepLimit);
  ASSERT_EQ(set.lines.size(), 1u);
  const auto& points = set.lines[0]->points;
  ASSERT_EQ(points.size(), 100u); // the seed and 99 steps; the 100th step is dropped
  for (int k = 0; k < 100; ++k) {
    SCOPED_TRACE(k);
    EXPECT_NEAR(points[k].x, 1.0f + 0.04f * k, 1e-4f);
    EXPECT_EQ(points[k].y, 5.0f);
    EXPECT_EQ(points[k].z, 0.0f);
  }
  EXPECT_TRUE(set.lines[0]->widths.empty());
  EXPECT_TRUE(set.lines[0]->cellIndices.empty());
}

TEST(Tracer, LineLeavingTheBoxKeepsOnlyInsidePoints) {
  struct Case {
    const char* name;
    float u, v;
    Point3 seed;
  };
  const Case cases[] = {
      {"right", 1, 0, {9.3f, 5, 0}}, {"left", -1, 0, {0.5f, 5, 0}},       {"up", 0, 1, {5, 9.5f, 0}},
      {"down", 0, -1, {5, 0.7f, 0}}, {"diagonal", 1, 1, {9.5f, 9.1f, 0}},
  };
  for (const Case& c : cases) {
    auto dataset = unitSquareField(uniformVelocity(c.u, c.v));
    dataset->selectTimeStep(0);
    for (const Method& method : kMethods) {
      SCOPED_TRACE(std::string(c.name) + " " + method.name);
      StreamlineSet set(dataset.get());
      EXPECT_EQ(method.trace(set, c.seed, kStreamlineStep, nullptr), LineEnd::OutOfDomain);
      const auto& points = set.lines.at(0)->points;
      ASSERT_FALSE(points.empty());
      ASSERT_LT(points.size(), 100u);
      for (const Point3& p : points) {
        EXPECT_TRUE(p.x > 0 && p.x < 10 && p.y > 0 && p.y < 10) << p.x << ", " << p.y;
      }
      // The next step would have left the box: the line went as far as it could.
      const Point3& last = points.back();
      const float dir = std::sqrt(c.u * c.u + c.v * c.v);
      const float nx = last.x + kStreamlineStep * c.u / dir;
      const float ny = last.y + kStreamlineStep * c.v / dir;
      EXPECT_FALSE(nx > 0 && nx < 10 && ny > 0 && ny < 10);
    }
  }
}

TEST(Tracer, StagnationEndsTheLineAndKeepsItsLastPoint) {
  // Flow to the right on x < 5, still from x = 5 on: the line stops where the nearest vertex
  // is at rest, between x = 4.5 and 4.54, keeping that point.
  auto dataset = unitSquareField([](int, int i, int, float& u, float& v, float& w) {
    u = i < 5 ? 1.0f : 0.0f;
    v = 0;
    w = 0;
  });
  dataset->selectTimeStep(0);
  for (const Method& method : kMethods) {
    SCOPED_TRACE(method.name);
    StreamlineSet set(dataset.get());
    EXPECT_EQ(method.trace(set, Point3{1, 5, 0}, kStreamlineStep, nullptr), LineEnd::Stagnation);
    const auto& points = set.lines.at(0)->points;
    ASSERT_GE(points.size(), 2u);
    for (const Point3& p : points)
      ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
    EXPECT_GT(points.back().x, 4.46f);
    EXPECT_LE(points.back().x, 4.5f + kStreamlineStep);
  }
  // A seed at rest keeps just itself.
  StreamlineSet still(dataset.get());
  EXPECT_EQ(traceEuler(still, Point3{7, 5, 0}, kStreamlineStep), LineEnd::Stagnation);
  EXPECT_EQ(still.lines.at(0)->points.size(), 1u);
}

TEST(Tracer, SeedsThatCannotStartGiveEmptyLines) {
  auto dataset = unitSquareField(uniformVelocity(0, 1));
  dataset->selectTimeStep(0);
  struct Case {
    const char* name;
    Point3 seed;
    LineEnd end;
  };
  const Case cases[] = {
      {"on the right border", {10, 5, 0}, LineEnd::OutOfDomain},
      {"beyond the right border", {12, 5, 0}, LineEnd::OutOfDomain},
      {"on the left border", {0, 5, 0}, LineEnd::OutOfDomain},
      {"on the lower border", {5, 0, 0}, LineEnd::OutOfDomain},
      {"NaN", {std::nanf(""), 5, 0}, LineEnd::OutOfDomain},
  };
  for (const Case& c : cases) {
    for (const Method& method : kMethods) {
      SCOPED_TRACE(std::string(c.name) + " " + method.name);
      StreamlineSet set(dataset.get());
      EXPECT_EQ(method.trace(set, c.seed, kStreamlineStep, nullptr), c.end);
      ASSERT_EQ(set.lines.size(), 1u); // appended all the same
      EXPECT_TRUE(set.lines[0]->points.empty());
    }
  }
}

TEST(Tracer, EarlierLinesOfTheSameSetAreObstacles) {
  auto dataset = unitSquareField(uniformVelocity(1, 0));
  dataset->selectTimeStep(0);
  for (const Method& method : kMethods) {
    SCOPED_TRACE(method.name);
    StreamlineSet set(dataset.get());
    method.trace(set, Point3{1, 5, 0}, kStreamlineStep, nullptr);
    // The same seed again: on top of the first line, so no point is kept.
    EXPECT_EQ(method.trace(set, Point3{1, 5, 0}, kStreamlineStep, nullptr), LineEnd::NearOtherLine);
    EXPECT_TRUE(set.lines[1]->points.empty());
    // A line 0.3 below runs beside it untouched; one from 0.09 below cannot start.
    EXPECT_EQ(method.trace(set, Point3{1, 4.7f, 0}, kStreamlineStep, nullptr), LineEnd::StepLimit);
    EXPECT_EQ(method.trace(set, Point3{1, 5.09f, 0}, kStreamlineStep, nullptr), LineEnd::NearOtherLine);
    // A line upstream runs into the first one and stops 0.1 before its seed.
    EXPECT_EQ(method.trace(set, Point3{0.2f, 5, 0}, kStreamlineStep, nullptr), LineEnd::NearOtherLine);
    const Point3& last = set.lines[4]->points.back();
    EXPECT_LT(last.x, 0.9f);
    EXPECT_GE(last.x, 0.9f - kStreamlineStep - 1e-4f);
    EXPECT_EQ(set.lines.size(), 5u);
  }
}

TEST(Tracer, RungeKuttaFollowsSolidBodyRotationWithSmallDrift) {
  const int n = 201;
  auto dataset =
      makeMemoryDataset(n, n, 1, rectilinear(n, n, 0, 10, 0, 10), [](int, int i, int j, float& u, float& v, float& w) {
        const float x = 10.0f * i / (n - 1) - 5.0f;
        const float y = 10.0f * j / (n - 1) - 5.0f;
        u = -y;
        v = x;
        w = 0;
      });
  dataset->selectTimeStep(0);
  StreamlineSet set(dataset.get());
  EXPECT_EQ(traceRungeKutta(set, Point3{8, 5, 0}, kStreamlineStep), LineEnd::StepLimit);
  const auto& points = set.lines.at(0)->points;
  ASSERT_EQ(points.size(), 100u);
  float drift = 0;
  for (const Point3& p : points)
    drift = std::max(drift, std::fabs(std::hypot(p.x - 5, p.y - 5) - 3.0f));
  EXPECT_LT(drift, 0.02f);
  // Counter-clockwise: the line turns up from (8, 5) and sweeps about 4 / 3 radians.
  EXPECT_GT(points[10].y, 5.3f);
  const float angle = std::atan2(points.back().y - 5, points.back().x - 5);
  EXPECT_NEAR(angle, 99 * kStreamlineStep / 3.0f, 0.03f);
}

// The binned proximity test must give exactly the lines of the direct one. Random fields make
// lines wander into each other; many seeds make the obstacle test decide often.
TEST(Tracer, BinnedProximityTestGivesTheSameLinesAsTheDirectOne) {
  for (unsigned fieldSeed = 1; fieldSeed <= 6; ++fieldSeed) {
    SCOPED_TRACE(fieldSeed);
    std::mt19937 random(fieldSeed);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    const int nx = 17 + fieldSeed, ny = 23 - fieldSeed;
    const float xmin = -3.7f + fieldSeed, ymin = 1.3f - fieldSeed;
    const float width = 2.0f + fieldSeed, height = 1.5f + 0.5f * fieldSeed;
    std::vector<float> field(3 * nx * ny);
    for (float& value : field)
      value = unit(random);
    for (int k = 0; k < nx * ny; k += 7)
      field[3 * k] = field[3 * k + 1] = 0.0f; // a few still vertices
    auto velocity = [&](int, int i, int j, float& u, float& v, float& w) {
      u = field[3 * (j * nx + i)];
      v = field[3 * (j * nx + i) + 1];
      w = 0.0f;
    };
    auto position = rectilinear(nx, ny, xmin, xmin + width, ymin, ymin + height);
    auto direct = makeMemoryDataset(nx, ny, 1, position, velocity);
    auto binned = makeMemoryDataset(nx, ny, 1, position, velocity);
    direct->selectTimeStep(0);
    binned->selectTimeStep(0);
    std::vector<Point3> seeds;
    std::uniform_real_distribution<float> sx(xmin - 0.2f, xmin + width + 0.2f), sy(ymin - 0.2f, ymin + height + 0.2f);
    for (int k = 0; k < 300; ++k)
      seeds.push_back(Point3{sx(random), sy(random), 0.0f});

    for (const Method& method : kMethods) {
      SCOPED_TRACE(method.name);
      StreamlineSet directSet(direct.get());
      StreamlineSet binnedSet(binned.get());
      PointBins bins(domainBox(binned->grid), kLineProximity);
      int metOtherLine = 0;
      for (const Point3& seed : seeds) {
        const LineEnd a = method.trace(directSet, seed, kStreamlineStep, nullptr);
        const LineEnd b = method.trace(binnedSet, seed, kStreamlineStep, &bins);
        ASSERT_EQ(a, b);
        if (a == LineEnd::NearOtherLine)
          ++metOtherLine;
      }
      EXPECT_GT(metOtherLine, 50);
      ASSERT_EQ(directSet.lines.size(), binnedSet.lines.size());
      for (std::size_t l = 0; l < directSet.lines.size(); ++l) {
        const auto& a = directSet.lines[l]->points;
        const auto& b = binnedSet.lines[l]->points;
        ASSERT_EQ(a.size(), b.size()) << "line " << l;
        for (std::size_t k = 0; k < a.size(); ++k) {
          ASSERT_TRUE(a[k].x == b[k].x && a[k].y == b[k].y && a[k].z == b[k].z) << "line " << l << " point " << k;
        }
      }
    }
  }
}

TEST(DomainBox, ComesFromTheFirstRowAndColumnOfTheGrid) {
  // A sheared grid: the box is spanned by vertex (0, 0), the end of the first row and the end
  // of the first column, not by the hull.
  auto dataset = makeMemoryDataset(
      5, 4, 1,
      [](int i, int j, float& x, float& y) {
        x = 1.0f + i + 0.5f * j;
        y = -2.0f + 2.0f * j + 0.25f * i;
      },
      uniformVelocity(1, 0));
  const DomainBox box = domainBox(dataset->grid);
  EXPECT_EQ(box.xmin, 1.0f);
  EXPECT_EQ(box.ymin, -2.0f);
  EXPECT_EQ(box.xmax, 5.0f);
  EXPECT_EQ(box.ymax, 4.0f);
  const DomainBox empty = domainBox(Grid{});
  EXPECT_EQ(empty.width(), 0.0f);
}

TEST(SeedPoints, LatticeStartsAtTheBoxCornerNotAtTheOrigin) {
  // Box 100..110 x -50..-40 on a grid of spacing 0.5: the 3 x 3 lattice is
  // 100, 103.33, 106.67 by -50, -46.67, -43.33, snapped to vertices.
  auto dataset = makeMemoryDataset(21, 21, 1, rectilinear(21, 21, 100, 110, -50, -40), uniformVelocity(1, 0));
  std::vector<Point3> seeds;
  computeSeedPoints(dataset->grid, domainBox(dataset->grid), 3, seeds);
  ASSERT_EQ(seeds.size(), 9u);
  const float xs[] = {100.0f, 103.5f, 106.5f};
  const float ys[] = {-50.0f, -46.5f, -43.5f};
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      SCOPED_TRACE(3 * i + j);
      EXPECT_EQ(seeds[3 * i + j].x, xs[j]);
      EXPECT_EQ(seeds[3 * i + j].y, ys[i]);
    }
  }
  computeSeedPoints(dataset->grid, domainBox(dataset->grid), 0, seeds);
  EXPECT_TRUE(seeds.empty());
}

TEST(UnitVelocity, NormalisesAndHasNoDirectionAtRestOrForBadValues) {
  const float nan = std::nanf("");
  const float inf = INFINITY;
  struct Case {
    const char* name;
    float u, v, w;
    Point3 expected;
  };
  const Case cases[] = {
      {"plane", 3, 4, 0, {0.6f, 0.8f, 0}}, {"with z", 0, 3, 4, {0, 0.6f, 0.8f}}, {"rest", 0, 0, 0, {0, 0, 0}},
      {"NaN", nan, 1, 0, {0, 0, 0}},       {"infinite", inf, 0, 0, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto dataset =
        makeMemoryDataset(3, 3, 1, rectilinear(3, 3, 0, 2, 0, 2), [&](int, int, int, float& u, float& v, float& w) {
          u = c.u;
          v = c.v;
          w = c.w;
        });
    StepFlow flow(*dataset, 0, nullptr);
    const Point3 u = unitVelocity(flow, 1.2f, 0.9f);
    EXPECT_FLOAT_EQ(u.x, c.expected.x);
    EXPECT_FLOAT_EQ(u.y, c.expected.y);
    EXPECT_FLOAT_EQ(u.z, c.expected.z);
  }
  Dataset empty;
  StepFlow emptyFlow = StepFlow::current(empty);
  EXPECT_TRUE(isZero(unitVelocity(emptyFlow, 0, 0)));
  StepFlow noStep(empty, 0, nullptr);
  EXPECT_TRUE(isZero(unitVelocity(noStep, 0, 0)));
}

// Vertices right of x = 5.5 have no data (a hole, a body): a line running into them stops before,
// keeping no point whose nearest vertex has no velocity; where the flow stands still it keeps its
// last point (the stagnation case above).
TEST(Tracer, LinesStopWhereTheDataEnd) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  auto dataset = unitSquareField([nan](int, int i, int, float& u, float& v, float& w) {
    u = i >= 6 ? nan : 1.0f;
    v = i >= 6 ? nan : 0.2f;
    w = 0.0f;
  });
  for (const Method& method : kMethods) {
    SCOPED_TRACE(method.name);
    StreamlineSet set(StepFlow(*dataset, 0, nullptr));
    EXPECT_EQ(method.trace(set, Point3{2.5f, 3, 0}, kStreamlineStep, nullptr), LineEnd::NoData);
    const auto& points = set.lines.back()->points;
    ASSERT_GT(points.size(), 50u);
    for (const Point3& p : points)
      ASSERT_LT(p.x, 5.5f) << "a point where the nearest vertex has no data";
    EXPECT_GT(points.back().x, 5.5f - 2 * kStreamlineStep) << "the line runs up to the data's end";
    // A seed without data gives no point at all.
    EXPECT_EQ(method.trace(set, Point3{8, 3, 0}, kStreamlineStep, nullptr), LineEnd::NoData);
    EXPECT_TRUE(set.lines.back()->points.empty());
  }
  // The evenly spaced placement's lines end there too, on both sides of their seeds.
  StreamlineSet spaced(StepFlow(*dataset, 0, nullptr));
  const DomainBox box = domainBox(dataset->grid);
  const Streamline* line = traceBothWays(spaced, box, Point3{3, 5, 0}, kStreamlineStep, 0.5f, 0.6f, 200);
  ASSERT_GT(line->points.size(), 50u);
  for (const Point3& p : line->points)
    ASSERT_LT(p.x, 5.5f);
  EXPECT_GT(line->points.back().x, 5.5f - 2 * kStreamlineStep);
}

} // namespace
