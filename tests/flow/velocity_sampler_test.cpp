// The space-time velocity sampler and the cell search under it: bilinear in the cell (exact for
// fields linear in x and y, on rectilinear and curvilinear grids), linear in time between steps,
// no data in cells with a NaN corner, nothing outside the domain.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "dataset/grid.h"
#include "flow/cell_locator.h"
#include "flow/velocity_sampler.h"
#include "tests/flow/flow_fixture.h"

namespace {

// Builds small datasets from a vertex layout and a velocity formula, then compares what the
// sampler returns with the formula itself. A query passes from the sampler through the field to
// the locator's cell and local coordinates, and ends in a status as well as a velocity. The
// locator is also tested alone, by mapping its answer back to the point that was asked for.
// Dataset, source, field and sampler are created in that order, each from the one before.
constexpr double kPi = 3.14159265358979323846;

// A linear field whose coefficients change linearly in time: reproduced exactly by bilinear
// interpolation in space and linear interpolation in time.
void linearField(double x, double y, double t, double& u, double& v) {
  u = 0.5 + 0.25 * x - 0.125 * y + 0.5 * t;
  v = -1.0 + 0.375 * x + 0.25 * y - 0.25 * t;
}

// A curvilinear grid: a wavy, sheared lattice over roughly 0..10 x 0..5.
VertexPosition wavy(int nx, int ny) {
  // Captures nx and ny by value, because the returned function is called after wavy has returned.
  return [=](int i, int j, float& x, float& y) {
    const double s = 10.0 * i / (nx - 1), r = 5.0 * j / (ny - 1);
    // The shear moves the top row, r = 5, to the right by 1.5, where the sine is back at zero.
    // Neither x nor y depends on one index alone, so the grid cannot be described by two axes.
    x = static_cast<float>(s + 0.3 * r + 0.2 * std::sin(kPi * r / 2.5));
    y = static_cast<float>(r + 0.25 * std::sin(kPi * s / 5.0));
  };
}

TEST(VelocitySamplerTest, LinearFieldsAreExactInSpaceAndTimeOnEveryGridKind) {
  struct Case {
    const char* name;
    int nx, ny;
    VertexPosition position;
    bool rectilinear;
  };
  const Case cases[] = {
      {"evenly spaced", 11, 6, rectilinear(11, 6, 0, 10, 0, 5), true},
      {"decreasing axes", 11, 6, rectilinear(11, 6, 10, 0, 5, 0), true},
      {"uneven axes", 11, 6,
       [](int i, int j, float& x, float& y) {
         // Cell widths grow from 0.1 to 1.9 in x and from 0.05 to 3.05 in y, so a cell index
         // computed from an average spacing would be wrong.
         x = 0.1f * i * i;
         y = 0.05f * j * j * j;
       },
       true},
      {"curvilinear", 21, 12, wavy(21, 12), false},
  };
  // Uneven steps: t = 1.7 lies 0.8 of the way from 0.5 to 2.0, which a weight based on equal steps
  // would miss.
  const std::vector<double> times = {0.0, 0.5, 2.0};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto dataset = makeFlowDataset(c.nx, c.ny, times, c.position, linearField);
    DatasetVelocity source(*dataset);
    FlowField field(source);
    // The expected kind is not passed to the dataset, so the locator has to tell it from the grid.
    EXPECT_EQ(field.locator().rectilinear(), c.rectilinear);
    VelocitySampler sampler(field);
    const Grid& grid = dataset->grid;
    int checked = 0;
    for (int i = 0; i + 1 < grid.dimX(); i += 3) {
      for (int j = 0; j + 1 < grid.dimY(); j += 2) {
        // A point inside cell (i, j) at local (0.3, 0.6), through the cell's bilinear map.
        const float* p00 = grid.vertex(grid.vertexIndex(i, j));
        const float* p10 = grid.vertex(grid.vertexIndex(i + 1, j));
        const float* p01 = grid.vertex(grid.vertexIndex(i, j + 1));
        const float* p11 = grid.vertex(grid.vertexIndex(i + 1, j + 1));
        const double a = 0.3, b = 0.6;
        // The corner weights are 0.28, 0.12, 0.42 and 0.18. A field linear in x and y takes the
        // same weighted mean of its corner values at this point, so the formula gives the exact
        // answer even in a skewed cell.
        const double x = (1 - a) * (1 - b) * p00[0] + a * (1 - b) * p10[0] + (1 - a) * b * p01[0] + a * b * p11[0];
        const double y = (1 - a) * (1 - b) * p00[1] + a * (1 - b) * p10[1] + (1 - a) * b * p01[1] + a * b * p11[1];
        for (double t : {0.0, 0.2, 0.5, 1.7, 2.0}) {
          double u = 0, v = 0, eu = 0, ev = 0;
          ASSERT_EQ(sampler.velocity(x, y, t, u, v), SampleStatus::Inside) << x << " " << y;
          linearField(x, y, t, eu, ev);
          // The tolerance leaves room for rounding, as the grid keeps its vertices as floats.
          EXPECT_NEAR(u, eu, 2e-5) << "at " << x << ", " << y << ", t " << t;
          EXPECT_NEAR(v, ev, 2e-5) << "at " << x << ", " << y << ", t " << t;
          ++checked;
        }
      }
    }
    // Guards against loops that check nothing; the 11 x 6 grids give 12 cells at 5 times, 60
    // checks.
    EXPECT_GT(checked, 20);
    double u = 0, v = 0;
    EXPECT_EQ(sampler.velocity(-3.0, 2.0, 0.5, u, v), SampleStatus::OutOfDomain);
    EXPECT_EQ(sampler.velocity(50.0, 50.0, 0.5, u, v), SampleStatus::OutOfDomain);
    // NaN fails every ordered comparison, so a range test written the wrong way round would let it
    // through to the cell search.
    EXPECT_EQ(sampler.velocity(std::nan(""), 2.0, 0.5, u, v), SampleStatus::OutOfDomain);
  }
}

TEST(VelocitySamplerTest, TimesBeyondTheStepsHoldTheFirstAndLastStep) {
  auto dataset = makeFlowDataset(3, 3, {1.0, 3.0}, rectilinear(3, 3, 0, 2, 0, 2),
                                 [](double, double, double t, double& u, double& v) {
                                   u = t;
                                   v = -t;
                                 });
  DatasetVelocity source(*dataset);
  FlowField field(source);
  VelocitySampler sampler(field);
  // Since u equals t, the expected value is the time held to 1..3: -5 gives 1, 9 gives 3, and 1.5
  // mixes the steps as 0.75 * 1 + 0.25 * 3.
  const struct { double t, u; } cases[] = {{-5.0, 1.0}, {1.0, 1.0}, {1.5, 1.5}, {2.9, 2.9}, {3.0, 3.0}, {9.0, 3.0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.t);
    double u = 0, v = 0;
    ASSERT_EQ(sampler.velocity(1.0, 1.0, c.t, u, v), SampleStatus::Inside);
    EXPECT_NEAR(u, c.u, 1e-6);
    EXPECT_NEAR(v, -c.u, 1e-6);
  }
  EXPECT_TRUE(field.coversTime(2.0));
  // The sampler still answers at such a time with the last step; coversTime is how a caller learns
  // that the time is beyond the data.
  EXPECT_FALSE(field.coversTime(3.5));
  EXPECT_FALSE(field.coversTime(std::nan("")));
}

TEST(VelocitySamplerTest, ACellWithANanCornerInAStepTheTimeWeighsIsNoData) {
  // 4 x 4 vertices on 0..3; vertex (1, 1) has no velocity in the second step only.
  auto dataset = makeFlowDataset(4, 4, {0.0, 1.0}, rectilinear(4, 4, 0, 3, 0, 3),
                                 [](double x, double y, double t, double& u, double& v) {
                                   u = 1.0;
                                   // Only v is NaN while u stays 1, so one missing component is
                                   // enough to make the cell no data. Comparing with == works
                                   // because the vertices lie on whole numbers.
                                   v = (x == 1.0 && y == 1.0 && t == 1.0) ? std::nan("") : 0.0;
                                 });
  DatasetVelocity source(*dataset);
  FlowField field(source);
  VelocitySampler sampler(field);
  // At t = 0 the second step has weight zero and must be left out altogether, as 0 * NaN is still
  // NaN. At any later time it counts, and all four cells around the vertex lose their data.
  const struct {
    const char* name;
    double x, y, t;
    SampleStatus status;
  } cases[] = {
      {"the cell below-left of the NaN vertex, first step only", 0.5, 0.5, 0.0, SampleStatus::Inside},
      {"the same cell between the steps", 0.5, 0.5, 0.5, SampleStatus::NoData},
      {"the same cell at the second step", 0.5, 0.5, 1.0, SampleStatus::NoData},
      {"the cell above-right, shares the vertex", 1.5, 1.5, 0.7, SampleStatus::NoData},
      {"a cell away from it", 2.5, 2.5, 0.7, SampleStatus::Inside},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    double u = 0, v = 0;
    EXPECT_EQ(sampler.velocity(c.x, c.y, c.t, u, v), c.status);
  }
}

TEST(CellLocatorTest, EveryPointOfACurvilinearGridIsFoundInTheCellThatHoldsIt) {
  auto dataset = makeFlowDataset(31, 17, {0.0}, wavy(31, 17), linearField);
  const Grid& grid = dataset->grid;
  CellLocator locator(grid);
  // The search for curvilinear cells is the subject here; a grid taken for rectilinear would not
  // exercise it.
  ASSERT_FALSE(locator.rectilinear());
  int found = 0;
  for (int j = 0; j + 1 < grid.dimY(); ++j) {
    for (int i = 0; i + 1 < grid.dimX(); ++i) {
      for (double a : {0.0, 0.5, 0.999}) {
        // Runs along the cell's diagonal: a = 0 is exactly the corner p01, 0.5 the centre, and
        // 0.999 a point just short of p10. The corner points include some on the outer border of
        // the grid, which must be found too.
        const double b = 1.0 - a;
        const float* p00 = grid.vertex(grid.vertexIndex(i, j));
        const float* p10 = grid.vertex(grid.vertexIndex(i + 1, j));
        const float* p01 = grid.vertex(grid.vertexIndex(i, j + 1));
        const float* p11 = grid.vertex(grid.vertexIndex(i + 1, j + 1));
        const double x = (1 - a) * (1 - b) * p00[0] + a * (1 - b) * p10[0] + (1 - a) * b * p01[0] + a * b * p11[0];
        const double y = (1 - a) * (1 - b) * p00[1] + a * (1 - b) * p10[1] + (1 - a) * b * p01[1] + a * b * p11[1];
        CellPoint hit;
        ASSERT_TRUE(locator.locate(x, y, hit)) << "cell " << i << ", " << j;
        // On a shared edge either neighbour may answer; the map must give the point back.
        const float* q00 = grid.vertex(grid.vertexIndex(hit.i, hit.j));
        const float* q10 = grid.vertex(grid.vertexIndex(hit.i + 1, hit.j));
        const float* q01 = grid.vertex(grid.vertexIndex(hit.i, hit.j + 1));
        const float* q11 = grid.vertex(grid.vertexIndex(hit.i + 1, hit.j + 1));
        const double s = hit.a, t = hit.b;
        // Applies the bilinear map of the cell that was found, which tests the cell and its local
        // coordinates together without requiring a particular neighbour.
        EXPECT_NEAR((1 - s) * (1 - t) * q00[0] + s * (1 - t) * q10[0] + (1 - s) * t * q01[0] + s * t * q11[0], x, 1e-5);
        EXPECT_NEAR((1 - s) * (1 - t) * q00[1] + s * (1 - t) * q10[1] + (1 - s) * t * q01[1] + s * t * q11[1], y, 1e-5);
        ++found;
      }
    }
  }
  // 31 x 17 vertices make 30 x 16 cells with three points each, 1440 in all.
  EXPECT_EQ(found, 30 * 16 * 3);
}

TEST(CellLocatorTest, AGridWithoutCellsFindsNothing) {
  // A default grid: building the locator on it must work, and a failed search shows -1 as the cell
  // index.
  Grid empty;
  CellLocator locator(empty);
  CellPoint hit;
  EXPECT_FALSE(locator.locate(0.0, 0.0, hit));
  EXPECT_EQ(hit.i, -1);
}

} // namespace
