// Evenly spaced placement: the proximity cells anchored at the domain box, the self-approach
// test, the widths, tracing both ways, placement in uniform flow and in solid-body rotation,
// the spacing checks and the point bound.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <random>
#include <set>

#include "dataset/demo_data.h"
#include "state/framework.h"
#include "streamlines/compute_streamlines.h"
#include "streamlines/domain.h"
#include "streamlines/evenly_spaced.h"
#include "streamlines/proximity_grid.h"
#include "streamlines/tracer.h"
#include "tests/support/fixture.h"
#include "tests/support/memory_dataset.h"
#include "tests/support/placement_measures.h"

namespace {

DomainBox makeBox(float xmin, float xmax, float ymin, float ymax) {
  DomainBox box;
  box.xmin = xmin;
  box.xmax = xmax;
  box.ymin = ymin;
  box.ymax = ymax;
  return box;
}

TEST(CellIndexOf, CellsCoverTheDomainBoxWherever_ItLies) {
  struct Case {
    const char* name;
    DomainBox box;
    float x, y;
    int column, row;
  };
  const DomainBox origin = makeBox(0, 10, 0, 10);
  const DomainBox shifted = makeBox(100, 130, -10, 20);  // cells 1 x 1
  const DomainBox narrow = makeBox(0.2f, 0.8f, 0, 0.3f); // narrower than 1: no integer truncation
  const Case cases[] = {
      {"corner", origin, 0, 0, 0, 0},
      {"second column", origin, 0.34f, 0.1f, 1, 0},
      {"far corner", origin, 10, 10, 29, 29},
      {"just inside the far border", origin, 9.99f, 5.01f, 29, 15},
      {"fractional box size", makeBox(0, 10.5f, 0, 7.5f), 10.45f, 7.4f, 29, 29},
      {"shifted corner", shifted, 100.5f, -9.5f, 0, 0},
      {"shifted middle", shifted, 115.5f, 5.5f, 15, 15},
      {"shifted far corner", shifted, 129.9f, 19.9f, 29, 29},
      {"narrow box", narrow, 0.51f, 0.151f, 15, 15},
      {"left of the box", origin, -1, 5, 0, 15},
      {"above the box", origin, 5, 12, 15, 29},
      {"box without width", makeBox(3, 3, 0, 10), 3, 5, 0, 15},
      {"NaN", origin, std::nanf(""), 5, 0, 15},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(cellIndexOf(c.x, c.y, c.box), c.row * 30 + c.column);
  }
}

TEST(ApproachesItself, SkipsTheNewestPointsOnTheSideBeingExtended) {
  // Ten points 0.25 apart on the x axis; dtest 0.5 and h 0.25 skip the 3 newest points.
  Streamline line;
  for (int i = 0; i < 10; ++i)
    line.points.push_back(Point3{0.25f * i, 0, 0});
  struct Case {
    const char* name;
    int direction;
    float x, y;
    bool expected;
  };
  const Case cases[] = {
      {"forward, exactly dtest from the newest visited point", +1, 2.0f, 0, false},
      {"forward, just closer", +1, 1.99f, 0, true},
      {"forward, near the newest points only", +1, 2.3f, 0.1f, false},
      {"forward, back near the start", +1, 0.1f, 0.3f, true},
      {"backward, exactly dtest", -1, 0.25f, 0, false},
      {"backward, just closer", -1, 0.26f, 0, true},
      {"backward, near the front only", -1, -0.1f, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(approachesItself(line, c.direction, 0.5f, 0.25f, c.x, c.y, 0), c.expected);
  }
  // A line no longer than the skipped part never approaches itself.
  line.points.resize(3);
  EXPECT_FALSE(approachesItself(line, +1, 0.5f, 0.25f, 0, 0, 0));
  EXPECT_FALSE(approachesItself(line, +1, 1e30f, 1e-30f, 0, 0, 0));
}

TEST(TaperingWidth, FourFromDsepOnFallingToZeroAtDtest) {
  struct Case {
    float minDistance, dtest, dsep, width;
  };
  const Case cases[] = {
      {kNoDistance, 0.5f, 0.6f, 4.0f}, // nothing near
      {0.6f, 0.5f, 0.6f, 4.0f},        {0.9f, 0.5f, 0.6f, 4.0f}, {0.5f, 0.5f, 0.6f, 0.0f},
      {0.55f, 0.5f, 0.6f, 2.0f},       {0.5f, 0.5f, 0.5f, 4.0f}, // dtest = dsep: always 4
      {0.3f, 0.2f, 0.6f, 1.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.minDistance);
    EXPECT_NEAR(taperingWidth(c.minDistance, c.dtest, c.dsep), c.width, 1e-5f);
  }
}

class EvenlySpaced : public ::testing::Test {
protected:
  void useField(int n, float size, const VertexVelocity& velocity) {
    dataset = makeMemoryDataset(n, n, 1, rectilinear(n, n, 0, size, 0, size), velocity);
    dataset->selectTimeStep(0);
    box = domainBox(dataset->grid);
  }
  std::unique_ptr<Dataset> dataset;
  DomainBox box;
};

TEST_F(EvenlySpaced, LineInUniformFlowHas50PointsEachWayAndWidth4) {
  useField(21, 20, uniformVelocity(1, 0));
  StreamlineSet set(dataset.get());
  const Streamline* line = traceBothWays(set, box, Point3{10, 10, 0}, kStreamlineStep, 0.5f, 0.6f);
  ASSERT_EQ(line->points.size(), 101u);
  EXPECT_EQ(line->points[50].x, 10.0f);
  EXPECT_NEAR(line->points.front().x, 8.0f, 1e-4f);
  EXPECT_NEAR(line->points.back().x, 12.0f, 1e-4f);
  ASSERT_EQ(line->widths.size(), 100u);
  for (float w : line->widths)
    EXPECT_EQ(w, 4.0f);
  ASSERT_EQ(line->cellIndices.size(), 101u);
  std::size_t inGrid = 0;
  for (std::size_t k = 0; k < 101; ++k) {
    EXPECT_EQ(line->cellIndices[k], cellIndexOf(line->points[k].x, line->points[k].y, box));
  }
  for (const auto& cell : set.cells)
    inGrid += cell.size();
  EXPECT_EQ(inGrid, 101u);
  EXPECT_TRUE(set.lines.empty()); // tracing alone accepts nothing
}

TEST_F(EvenlySpaced, WidthFollowsTheFreeSpaceAndAPointAtExactlyDtestIsKept) {
  useField(21, 20, uniformVelocity(1, 0));
  StreamlineSet set(dataset.get());
  // An obstacle exactly dtest above the first forward point.
  const float firstX = 10.0f + kStreamlineStep;
  const Point3 obstacle{firstX, 10.5f, 0};
  set.cells[cellIndexOf(obstacle.x, obstacle.y, box)].push_back(obstacle);
  const Streamline* line = traceBothWays(set, box, Point3{10, 10, 0}, kStreamlineStep, 0.5f, 0.6f);
  ASSERT_EQ(line->points.size(), 101u);
  // Forward widths belong to points[j + 1]: the first forward point is at dtest, so width 0.
  EXPECT_EQ(line->points[51].x, firstX);
  EXPECT_EQ(line->widths[50], 0.0f);
  const float next = std::hypot(kStreamlineStep, 0.5f);
  EXPECT_NEAR(line->widths[51], 4.0f * (next - 0.5f) / 0.1f, 1e-3f);
  // Backward widths belong to points[j]; the first backward point is 0.08 along from the obstacle.
  EXPECT_NEAR(line->widths[49], 4.0f * (std::hypot(2 * kStreamlineStep, 0.5f) - 0.5f) / 0.1f, 1e-3f);
  EXPECT_EQ(line->widths[0], 4.0f);
  EXPECT_EQ(line->widths[99], 4.0f);
}

TEST_F(EvenlySpaced, UniformFlowGivesParallelLinesDsepApartWithTheFirstOnce) {
  useField(41, 10, uniformVelocity(1, 0));
  StreamlineSet set(dataset.get());
  const PlacementResult result = placeEvenlySpaced(set, Point3{5, 5, 0}, 0.3f, 0.4f, kStreamlineStep);
  EXPECT_FALSE(result.reachedPointLimit);
  EXPECT_TRUE(set.queue.empty());
  ASSERT_GT(set.lines.size(), 20u);
  EXPECT_EQ(set.lines[0], set.owned[0].get());
  std::set<const Streamline*> distinct(set.lines.begin(), set.lines.end());
  EXPECT_EQ(distinct.size(), set.lines.size()) << "a line stands twice in lines";
  // When both sides of the first point are free, the second line starts on the right of the
  // flow: for flow along +x that is above.
  EXPECT_NEAR(set.owned[1]->points[0].y, 5.4f, 1e-4f);
  long points = 0;
  for (const auto& line : set.owned)
    points += static_cast<long>(line->points.size());
  EXPECT_EQ(result.points, points + result.loneTraces);
  for (const Streamline* line : set.lines) {
    ASSERT_GT(line->points.size(), 1u);
    for (const Point3& p : line->points)
      EXPECT_EQ(p.y, line->points[0].y); // flow is along x
  }
  // Rows are taken 0.4 apart from y = 5: the lines that reach across the box fill it.
  std::set<float> rows;
  for (const Streamline* line : set.lines)
    rows.insert(std::round(line->points[0].y * 10.0f) / 10.0f);
  for (float y = 0.2f; y < 9.9f; y += 0.4f)
    EXPECT_EQ(rows.count(std::round(y * 10.0f) / 10.0f), 1u) << y;
}

// Smallest distance between points of two different lines of the set, seeds included. Pairs of
// lines whose bounding boxes lie farther apart than the best distance so far are skipped.
float closestApproach(const StreamlineSet& set, std::size_t& lineA, std::size_t& lineB) {
  struct Bounds {
    float x0 = kNoDistance, y0 = kNoDistance, x1 = -kNoDistance, y1 = -kNoDistance;
  };
  std::vector<Bounds> bounds(set.lines.size());
  for (std::size_t a = 0; a < set.lines.size(); ++a) {
    for (const Point3& p : set.lines[a]->points) {
      bounds[a].x0 = std::min(bounds[a].x0, p.x);
      bounds[a].y0 = std::min(bounds[a].y0, p.y);
      bounds[a].x1 = std::max(bounds[a].x1, p.x);
      bounds[a].y1 = std::max(bounds[a].y1, p.y);
    }
  }
  float best = kNoDistance;
  for (std::size_t a = 0; a < set.lines.size(); ++a) {
    for (std::size_t b = a + 1; b < set.lines.size(); ++b) {
      const float gapX = std::max({0.0f, bounds[b].x0 - bounds[a].x1, bounds[a].x0 - bounds[b].x1});
      const float gapY = std::max({0.0f, bounds[b].y0 - bounds[a].y1, bounds[a].y0 - bounds[b].y1});
      if (std::hypot(gapX, gapY) >= best)
        continue;
      for (const Point3& p : set.lines[a]->points) {
        for (const Point3& q : set.lines[b]->points) {
          const float d = pointDistance(p.x, p.y, p.z, q);
          if (d < best) {
            best = d;
            lineA = a;
            lineB = b;
          }
        }
      }
    }
  }
  return best;
}

TEST(EvenlySpacedRotation, ClosedLinesThatKeepDtestFromEachOtherWhereverTheBoxLies) {
  // Solid-body rotation. On the 20 x 20 boxes cells of 0.67 are wider than dtest; on the 8 x 8
  // box cells of 0.27 are narrower, so the search must reach two cells to each side. The box is
  // placed at the origin, around it (where cells anchored at the origin would fold half the
  // points into cell 0) and far from it.
  struct Box {
    float x0, y0, size;
  };
  const Box boxes[] = {{0, 0, 20}, {-10, -10, 20}, {100.3f, -50.7f, 20}, {0, 0, 8}, {-3.3f, 7.1f, 8}};
  for (const Box& placed : boxes) {
    const float x0 = placed.x0, y0 = placed.y0, size = placed.size;
    const int n = size > 10 ? 80 : 40; // even: no vertex sits on the centre, so the first line has a direction
    SCOPED_TRACE(testing::Message() << "box from " << x0 << ", " << y0 << " of size " << size);
    auto dataset = makeMemoryDataset(n, n, 1, rectilinear(n, n, x0, x0 + size, y0, y0 + size),
                                     [=](int, int i, int j, float& u, float& v, float& w) {
                                       const float x = size * i / (n - 1) - size / 2;
                                       const float y = size * j / (n - 1) - size / 2;
                                       u = -y;
                                       v = x;
                                       w = 0;
                                     });
    dataset->selectTimeStep(0);
    const float cx = x0 + size / 2, cy = y0 + size / 2;
    const float dtest = 0.5f, dsep = 0.6f;
    StreamlineSet set(dataset.get());
    placeEvenlySpaced(set, Point3{cx, cy, 0}, dtest, dsep, kStreamlineStep);
    ASSERT_GT(set.lines.size(), size > 10 ? 200u : 30u);
    std::size_t a = 0, b = 0;
    EXPECT_GE(closestApproach(set, a, b), dtest) << "lines " << a << " and " << b;
    int closed = 0;
    for (const Streamline* line : set.lines) {
      float radius = 0;
      for (const Point3& r : line->points)
        radius = std::max(radius, std::hypot(r.x - cx, r.y - cy));
      // A circle short enough for 100 steps closes: its two heads meet.
      if (2.0f * 3.14159265f * radius < 3.5f) {
        ++closed;
        const Point3& p = line->points.front();
        EXPECT_LT(pointDistance(p.x, p.y, p.z, line->points.back()), dtest + 2 * kStreamlineStep) << radius;
      }
    }
    EXPECT_GE(closed, 1);
  }
}

TEST_F(EvenlySpaced, StillFieldTriesEverySeedAndEndsWithNoFlow) {
  useField(21, 20, uniformVelocity(0, 0));
  StreamlineSet set(dataset.get());
  const PlacementResult result = placeEvenlySpaced(set, Point3{10, 10, 0}, 0.5f, 0.6f, kStreamlineStep);
  EXPECT_EQ(result.end, PlacementEnd::NoFlow);
  // No seed has a direction, so none is traced.
  EXPECT_EQ(result.points, 0);
  EXPECT_TRUE(set.lines.empty());
  EXPECT_TRUE(set.owned.empty());
  for (const auto& cell : set.cells)
    EXPECT_TRUE(cell.empty()) << "a seed that never moved became an obstacle";
}

// A flow still only near the centre: the first line starts at the lattice seed nearest to it.
TEST_F(EvenlySpaced, StillCentreStartsAtTheNearestSeedThatFlows) {
  useField(41, 20, [](int, int i, int j, float& u, float& v, float& w) {
    const bool still = std::abs(i - 20) <= 4 && std::abs(j - 20) <= 4; // 2 units around the centre
    u = still ? 0.0f : 1.0f;
    v = 0.0f;
    w = 0.0f;
  });
  StreamlineSet set(dataset.get());
  const PlacementResult result = placeEvenlySpaced(set, Point3{10, 10, 0}, 0.5f, 0.6f, kStreamlineStep);
  EXPECT_EQ(result.end, PlacementEnd::Complete);
  ASSERT_FALSE(set.lines.empty());
  // Lattice of 5: cells of 4, centres at 2, 6, 10, 14, 18. The centre (10, 10) is still; the
  // nearest others, 4 away, flow.
  const Streamline* first = set.lines[0];
  bool startsOnLattice = false;
  for (const Point3& p : first->points) {
    startsOnLattice = startsOnLattice || (std::hypot(p.x - 10, p.y - 10) > 3.99f &&
                                          std::hypot(p.x - 10, p.y - 10) < 4.01f && (p.x == 10 || p.y == 10));
  }
  EXPECT_TRUE(startsOnLattice);
  EXPECT_GT(set.lines.size(), 20u);
}

TEST_F(EvenlySpaced, PlacementStopsAtThePointBound) {
  useField(41, 10, uniformVelocity(1, 0.3f));
  StreamlineSet set(dataset.get());
  const PlacementResult result =
      placeEvenlySpaced(set, Point3{5, 5, 0}, 0.05f, 0.05f, kStreamlineStep, PlacementOptions{2000});
  EXPECT_TRUE(result.reachedPointLimit);
  EXPECT_EQ(result.end, PlacementEnd::PointLimit);
  EXPECT_GE(result.points, 2000);
  EXPECT_LE(result.points, 2000 + 101);
  EXPECT_TRUE(set.queue.empty());
  // Whole lines still waiting for their turn are drawn too.
  long drawn = 0;
  for (const Streamline* line : set.lines)
    drawn += static_cast<long>(line->points.size());
  EXPECT_EQ(drawn + result.loneTraces, result.points);
}

TEST_F(EvenlySpaced, LineStepsSetTheLengthOfEachSide) {
  useField(41, 40, uniformVelocity(1, 0));
  for (int steps : {1, 50, 300}) {
    SCOPED_TRACE(steps);
    StreamlineSet set(dataset.get());
    const Streamline* line = traceBothWays(set, box, Point3{20, 20, 0}, kStreamlineStep, 0.5f, 0.6f, steps);
    ASSERT_EQ(line->points.size(), static_cast<std::size_t>(2 * steps + 1));
    EXPECT_EQ(line->points[steps].x, 20.0f);
  }
  // The placement bounds the setting: at most kMaxLineSteps each way (a box of 100 holds
  // more than 2 x 1000 steps of 0.04).
  useField(101, 100, uniformVelocity(1, 0));
  StreamlineSet set(dataset.get());
  PlacementOptions options;
  options.lineSteps = 1000000;
  placeEvenlySpaced(set, Point3{50, 50, 0}, 5.0f, 5.0f, kStreamlineStep, options);
  ASSERT_FALSE(set.lines.empty());
  EXPECT_EQ(set.lines[0]->points.size(), static_cast<std::size_t>(2 * kMaxLineSteps + 1));
}

// A field where seeds keep failing: rows 0.5 apart (one dsep) of vertices 0.02 apart along x, all
// flowing along +x except on "trap" stretches, where only every other vertex flows. A seed on a
// trap vertex has a direction, so it is traced, but the midpoint of its first step, in either
// direction, lands on a still vertex: the trace never leaves its seed. The first line runs along
// the middle row from x = 40 to the right; one line (above it) or two (above and below) run from
// x = 40 to the left; every other place a seed can be offered is a trap.
std::unique_ptr<Dataset> trapField(bool lineBelow) {
  const int nx = 6001, ny = 7; // 0..120 x 0..3
  return makeMemoryDataset(nx, ny, 1, rectilinear(nx, ny, 0, 120, 0, 3),
                           [=](int, int i, int j, float& u, float& v, float& w) {
                             const bool firstRow = j == 3 && i >= 2000;
                             const bool sideRow = (j == 4 || (lineBelow && j == 2)) && i <= 2002;
                             u = (firstRow || sideRow || i % 2 == 0) ? 1.0f : 0.0f;
                             v = 0.0f;
                             w = 0.0f;
                           });
}

TEST(EvenlySpacedFailureLimit, ThousandsOfFailedSeedsInARowEndThePlacementAtTheLimit) {
  struct Case {
    const char* name;
    bool lineBelow;
    float seedX;       // the first line runs from x = 40 to 1000 steps right of this
    std::size_t lines; // lines that grew
    PlacementEnd end;
    long minFailures, maxFailures; // traces that never left their seed
  };
  // One neighbour: the first line (offered twice: as the first line and again from the queue)
  // and the line above fail some 4000 seeds after the last line that grew. Two neighbours and a
  // longer first line: some 6000, and the limit ends the placement.
  const Case cases[] = {
      {"below the limit", false, 60.0f, 2, PlacementEnd::Complete, 3500, kMaxFailedTraces - 500},
      {"beyond the limit", true, 79.96f, 3, PlacementEnd::FailureLimit, kMaxFailedTraces, 6500},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto dataset = trapField(c.lineBelow);
    dataset->selectTimeStep(0);
    StreamlineSet set(dataset.get());
    PlacementOptions options;
    options.lineSteps = kMaxLineSteps;
    const PlacementResult result =
        placeEvenlySpaced(set, Point3{c.seedX, 1.5f, 0}, 0.25f, 0.5f, kStreamlineStep, options);
    EXPECT_EQ(result.end, c.end);
    EXPECT_GE(result.loneTraces, c.minFailures);
    EXPECT_LE(result.loneTraces, c.maxFailures);
    EXPECT_EQ(set.lines.size(), c.lines);
    EXPECT_TRUE(set.queue.empty());
    // The program says why the lines stop where they do, with the limit's figure.
    const std::vector<std::string> messages = placementMessages({result.end}, kStreamlineBudgetBytes);
    if (c.end == PlacementEnd::FailureLimit) {
      ASSERT_EQ(messages.size(), 1u);
      EXPECT_NE(messages[0].find("after 5000 traces in a row that could not grow"), std::string::npos) << messages[0];
    } else {
      EXPECT_TRUE(messages.empty());
    }
  }
}

// The binned seed test must place exactly the lines of the direct one (every queued point
// visited), on smooth and on random fields, on boxes away from the origin.
TEST(EvenlySpacedSeedTest, BinnedTestPlacesTheSameLinesAsTheDirectOne) {
  for (unsigned fieldSeed = 1; fieldSeed <= 4; ++fieldSeed) {
    SCOPED_TRACE(fieldSeed);
    std::mt19937 random(fieldSeed);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    const int nx = 25 + 3 * fieldSeed, ny = 20;
    const float xmin = -4.0f * fieldSeed, ymin = 2.5f * fieldSeed, width = 6 + fieldSeed, height = 5;
    // Odd seeds: a random field; even seeds: a smooth swirl with a random part.
    std::vector<float> field(2 * nx * ny);
    for (float& value : field)
      value = unit(random);
    auto velocity = [&](int, int i, int j, float& u, float& v, float& w) {
      const float smooth = fieldSeed % 2 == 0 ? 1.0f : 0.0f;
      u = field[2 * (j * nx + i)] + smooth * std::sin(0.5f * j);
      v = field[2 * (j * nx + i) + 1] + smooth * std::cos(0.4f * i);
      w = 0.0f;
    };
    auto position = rectilinear(nx, ny, xmin, xmin + width, ymin, ymin + height);
    auto direct = makeMemoryDataset(nx, ny, 1, position, velocity);
    auto binned = makeMemoryDataset(nx, ny, 1, position, velocity);
    direct->selectTimeStep(0);
    binned->selectTimeStep(0);
    const Point3 seed{xmin + 0.5f * width, ymin + 0.5f * height, 0};
    StreamlineSet directSet(direct.get()), binnedSet(binned.get());
    PlacementOptions reference;
    reference.directSeedTest = true;
    const float dtest = 0.15f + 0.05f * fieldSeed, dsep = dtest + 0.1f;
    const PlacementResult a = placeEvenlySpaced(directSet, seed, dtest, dsep, kStreamlineStep, reference);
    const PlacementResult b = placeEvenlySpaced(binnedSet, seed, dtest, dsep, kStreamlineStep);
    EXPECT_EQ(a.points, b.points);
    EXPECT_GT(directSet.lines.size(), 30u);
    ASSERT_EQ(directSet.owned.size(), binnedSet.owned.size());
    for (std::size_t l = 0; l < directSet.owned.size(); ++l) {
      const auto& p = directSet.owned[l]->points;
      const auto& q = binnedSet.owned[l]->points;
      ASSERT_EQ(p.size(), q.size()) << "line " << l;
      for (std::size_t k = 0; k < p.size(); ++k) {
        ASSERT_TRUE(p[k].x == q[k].x && p[k].y == q[k].y && p[k].z == q[k].z) << "line " << l << " point " << k;
      }
      ASSERT_EQ(directSet.owned[l]->widths, binnedSet.owned[l]->widths);
    }
    ASSERT_EQ(directSet.lines.size(), binnedSet.lines.size());
    auto ownedIndex = [](const StreamlineSet& set, const Streamline* line) {
      for (std::size_t k = 0; k < set.owned.size(); ++k) {
        if (set.owned[k].get() == line)
          return k;
      }
      return set.owned.size();
    };
    for (std::size_t l = 0; l < directSet.lines.size(); ++l) {
      EXPECT_EQ(ownedIndex(directSet, directSet.lines[l]), ownedIndex(binnedSet, binnedSet.lines[l])) << l;
    }
  }
}

TEST(CheckSpacing, RefusesValuesThatCannotPlaceLines) {
  const DomainBox box = makeBox(0, 20, 0, 10);
  struct Case {
    const char* name;
    float dsep, dtest;
    bool ok;
    const char* mention;
  };
  const Case cases[] = {
      {"defaults", 0.6f, 0.5f, true, ""},
      {"dtest equal to dsep", 0.4f, 0.4f, true, ""},
      {"dsep zero", 0.0f, 0.0f, false, "dsep must be above 0"},
      {"dsep negative", -0.6f, 0.5f, false, "dsep must be above 0"},
      {"dsep NaN", std::nanf(""), 0.5f, false, "dsep must be above 0"},
      {"dsep infinite", INFINITY, 0.5f, false, "dsep must be above 0"},
      {"dtest zero", 0.6f, 0.0f, false, "dtest must be above 0"},
      {"dtest negative", 0.6f, -0.1f, false, "dtest must be above 0"},
      {"dtest above dsep", 0.6f, 0.7f, false, "must not be larger than dsep"},
      {"dsep tiny: the memory budget judges it", 0.001f, 0.0005f, true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string reason = "stale";
    EXPECT_EQ(checkSpacing(c.dsep, c.dtest, box, reason), c.ok);
    if (c.ok) {
      EXPECT_TRUE(reason.empty());
    } else {
      EXPECT_NE(reason.find(c.mention), std::string::npos) << reason;
      EXPECT_EQ(reason.find('\n'), std::string::npos);
      EXPECT_EQ(reason.rfind("Evenly spaced streamlines not placed: ", 0), 0u) << reason;
    }
    // A box of NaN vertices never takes a placement.
    EXPECT_FALSE(checkSpacing(c.dsep, c.dtest, makeBox(0, std::nanf(""), 0, 1), reason));
  }
}

// What every placement must give: no point of a drawn line (its seed included) closer than dtest
// to another drawn line, every drawn line grown beyond its seed, and few traces that never left
// their seed.
void expectEvenSpacing(const StreamlineSet& set, const PlacementResult& result, float dtest) {
  std::size_t a = 0, b = 0;
  EXPECT_GE(closestApproach(set, a, b), dtest) << "lines " << a << " and " << b;
  for (const Streamline* line : set.lines)
    ASSERT_GT(line->points.size(), 1u);
  const long traces = static_cast<long>(set.owned.size()) + result.loneTraces;
  EXPECT_LE(result.loneTraces, std::max(2L, traces / 20)) << result.loneTraces << " of " << traces;
}

TEST(EvenlySpacedCentredRotation, StagnantCentreStillGetsLinesThatFillTheBox) {
  // An odd vertex count puts a vertex, with velocity 0, on the centre of the box: the first
  // seed cannot move.
  const int n = 41;
  const float size = 12;
  auto dataset = makeMemoryDataset(n, n, 1, rectilinear(n, n, 0, size, 0, size),
                                   [=](int, int i, int j, float& u, float& v, float& w) {
                                     u = -(size * j / (n - 1) - size / 2);
                                     v = size * i / (n - 1) - size / 2;
                                     w = 0;
                                   });
  dataset->selectTimeStep(0);
  const DomainBox box = domainBox(dataset->grid);
  StepFlow centreFlow = StepFlow::current(*dataset);
  ASSERT_TRUE(isZero(unitVelocity(centreFlow, box.centerX(), box.centerY())));
  for (int steps : {kDefaultLineSteps, 400}) {
    SCOPED_TRACE(steps);
    const float dtest = 0.25f, dsep = 0.3f;
    StreamlineSet set(dataset.get());
    PlacementOptions options;
    options.lineSteps = steps;
    const PlacementResult result =
        placeEvenlySpaced(set, Point3{box.centerX(), box.centerY(), 0}, dtest, dsep, kStreamlineStep, options);
    EXPECT_EQ(result.end, PlacementEnd::Complete);
    expectEvenSpacing(set, result, dtest);
    EXPECT_GE(placementCoverage(set, box, dsep), 0.99);
  }
}

TEST(EvenlySpacedSpacing, DemoDatasetsKeepDtestBetweenLines) {
  TempDir root;
  std::filesystem::create_directories(root.file("dat"));
  for (DemoDataset demo : demoDatasets()) {
    SCOPED_TRACE(demo.name);
    demo.steps = 3; // the shipped grid; fewer steps, spread over the whole period
    ASSERT_TRUE(writeDemoDataset(root.file("dat"), demo));
    ScopedWorkingDirectory inside(root.path());
    testing::internal::CaptureStdout();
    framework.loadDataset(("dat/" + demo.name + "/").c_str());
    testing::internal::GetCapturedStdout();
    ASSERT_NE(framework.dataset, nullptr);
    Dataset& data = *framework.dataset;
    const DomainBox box = domainBox(data.grid);
    for (int t = 0; t < demo.steps; ++t) {
      data.selectTimeStep(t);
      for (float dsep : {0.6f, 0.3f}) {
        SCOPED_TRACE(testing::Message() << "step " << t << ", dsep " << dsep);
        const float dtest = dsep * 5 / 6;
        StreamlineSet set(&data);
        const PlacementResult result =
            placeEvenlySpaced(set, Point3{box.centerX(), box.centerY(), 0}, dtest, dsep, kStreamlineStep);
        EXPECT_EQ(result.end, PlacementEnd::Complete);
        EXPECT_GT(set.lines.size(), 20u);
        expectEvenSpacing(set, result, dtest);
      }
    }
  }
  framework.dataset.reset();
}

TEST(EvenlySpacedSpacing, RandomSmoothFieldsKeepDtestAndFillTheBox) {
  for (unsigned fieldSeed = 1; fieldSeed <= 6; ++fieldSeed) {
    SCOPED_TRACE(fieldSeed);
    std::mt19937 random(fieldSeed);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    // Four Fourier modes of random direction, wave length and phase in each component: smooth,
    // with vortices, saddles, sources and sinks.
    struct Mode {
      float kx, ky, phase, amplitude;
    };
    std::vector<Mode> modes(8);
    for (Mode& m : modes)
      m = Mode{1.2f * unit(random), 1.2f * unit(random), 3.2f * unit(random), unit(random)};
    const int n = 60 + 10 * static_cast<int>(fieldSeed);
    const float x0 = 3.0f * unit(random), y0 = 3.0f * unit(random), width = 8 + fieldSeed, height = 6;
    auto dataset = makeMemoryDataset(n, n, 1, rectilinear(n, n, x0, x0 + width, y0, y0 + height),
                                     [&](int, int i, int j, float& u, float& v, float& w) {
                                       const float x = width * i / (n - 1), y = height * j / (n - 1);
                                       u = v = w = 0;
                                       for (int k = 0; k < 4; ++k) {
                                         const Mode& a = modes[k];
                                         const Mode& b = modes[k + 4];
                                         u += a.amplitude * std::sin(a.kx * x + a.ky * y + a.phase);
                                         v += b.amplitude * std::sin(b.kx * x + b.ky * y + b.phase);
                                       }
                                     });
    dataset->selectTimeStep(0);
    const DomainBox box = domainBox(dataset->grid);
    const float dsep = 0.2f + 0.05f * static_cast<float>(fieldSeed % 3), dtest = dsep * (0.5f + 0.1f * (fieldSeed % 4));
    StreamlineSet set(dataset.get());
    const PlacementResult result =
        placeEvenlySpaced(set, Point3{box.centerX(), box.centerY(), 0}, dtest, dsep, kStreamlineStep);
    EXPECT_EQ(result.end, PlacementEnd::Complete);
    expectEvenSpacing(set, result, dtest);
    EXPECT_GE(placementCoverage(set, box, dsep), 0.98);
  }
}

} // namespace
