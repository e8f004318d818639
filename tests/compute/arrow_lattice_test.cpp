#include "compute/arrow_lattice.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

#include "dataset/dataset.h"

namespace {

struct Velocity {
  float u, v, w;
};

// A hand-made dataset of one time step: nx x ny vertices on 0..width x 0..height (i along x,
// fastest), channels 0..2 the velocity and 5 its magnitude, all current.
std::unique_ptr<Dataset> makeDataset(int nx, int ny, float width, float height,
                                     const std::function<Velocity(float x, float y)>& velocity) {
  auto dataset = std::make_unique<Dataset>();
  Grid& grid = dataset->grid;
  grid.sizeI = nx;
  grid.sizeJ = ny;
  grid.vertices.reset(new float[3 * nx * ny]);
  for (int j = 0; j < ny; ++j) {
    for (int i = 0; i < nx; ++i) {
      float* p = &grid.vertices[3 * (j * nx + i)];
      p[0] = width * static_cast<float>(i) / static_cast<float>(nx - 1);
      p[1] = height * static_cast<float>(j) / static_cast<float>(ny - 1);
      p[2] = 0.0f;
    }
  }
  for (int c = 0; c < 6; ++c)
    EXPECT_EQ(dataset->createChannel(), c);
  dataset->channelCount = 6;
  Channel& magnitude = *dataset->current[5];
  for (int k = 0; k < nx * ny; ++k) {
    Velocity vel = velocity(grid.vertices[3 * k], grid.vertices[3 * k + 1]);
    dataset->current[0]->values[k] = vel.u;
    dataset->current[1]->values[k] = vel.v;
    dataset->current[2]->values[k] = vel.w;
    float m = std::sqrt(vel.u * vel.u + vel.v * vel.v + vel.w * vel.w);
    magnitude.values[k] = m;
    if (magnitude.minimum > m)
      magnitude.minimum = m;
    if (magnitude.maximum < m)
      magnitude.maximum = m;
  }
  return dataset;
}

Velocity uniformX(float, float) {
  return {2.0f, 0.0f, 0.0f};
}

TEST(ArrowLattice, DefaultCountsCoverTheDomainCornerToCorner) {
  // 0..10 x 0..5 with a vertex every 0.5: every sample falls on a vertex.
  auto dataset = makeDataset(21, 11, 10.0f, 5.0f, uniformX);
  std::vector<ArrowGlyph> arrows;
  computeArrowLattice(*dataset, 10, 10, 20.0f, 0.0f, 0.0f, 10.0f, 5.0f, arrows);
  ASSERT_EQ(arrows.size(), 121u);
  // Column by column, rows within a column, each arrow on the vertex of its sample.
  for (int i = 0; i <= 10; ++i) {
    for (int j = 0; j <= 10; ++j) {
      const ArrowGlyph& a = arrows[static_cast<std::size_t>(i * 11 + j)];
      SCOPED_TRACE(testing::Message() << "column " << i << " row " << j);
      EXPECT_FLOAT_EQ(a.x, 1.0f * static_cast<float>(i));
      EXPECT_FLOAT_EQ(a.y, 0.5f * static_cast<float>(j));
      EXPECT_EQ(a.vertex, j * 21 + 2 * i);
    }
  }
  EXPECT_EQ(arrows.front().vertex, 0);
  EXPECT_EQ(arrows[10].vertex, 21 * 10);
  EXPECT_EQ(arrows[110].vertex, 20);
  EXPECT_EQ(arrows.back().vertex, 21 * 11 - 1);
}

TEST(ArrowLattice, DirectionsAreUnitVectorsRestingVerticesPointAlongXAndNoDataGetsNoArrow) {
  struct Case {
    const char* name;
    Velocity velocity;
    float directionX, directionY;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const Case cases[] = {
      {"to +x", {2.0f, 0.0f, 0.0f}, 1.0f, 0.0f},
      {"to +y", {0.0f, 3.0f, 0.0f}, 0.0f, 1.0f},
      {"to -x -y", {-1.0f, -1.0f, 0.0f}, -std::sqrt(0.5f), -std::sqrt(0.5f)},
      {"z counts in the length", {3.0f, 0.0f, 4.0f}, 0.6f, 0.0f},
      {"at rest", {0.0f, 0.0f, 0.0f}, 1.0f, 0.0f},
      {"infinite", {inf, 0.0f, 0.0f}, 1.0f, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The field holds the case's velocity in the left half and a faster flow in the right half,
    // so the magnitude range is not empty.
    auto dataset = makeDataset(5, 5, 4.0f, 4.0f, [&](float x, float) {
      return x < 2.0f ? c.velocity : Velocity{10.0f, 10.0f, 0.0f};
    });
    std::vector<ArrowGlyph> arrows;
    computeArrowLattice(*dataset, 4, 4, 20.0f, 0.0f, 0.0f, 4.0f, 4.0f, arrows);
    ASSERT_EQ(arrows.size(), 25u);
    const ArrowGlyph& a = arrows[0];
    EXPECT_NEAR(a.directionX, c.directionX, 1e-6);
    EXPECT_NEAR(a.directionY, c.directionY, 1e-6);
    EXPECT_TRUE(std::isfinite(a.size));
    EXPECT_GE(a.size, 1.0f);
    if (c.velocity.u == 0.0f && c.velocity.v == 0.0f) {
      EXPECT_EQ(a.size, 1.0f);
    }
  }
  // A velocity that is not a number is no data: the vertices of the left half get no arrow, the
  // others keep theirs.
  for (const Velocity& noData : {Velocity{nan, 1.0f, 0.0f}, Velocity{1.0f, nan, 0.0f}, Velocity{1.0f, 0.0f, nan}}) {
    auto dataset = makeDataset(5, 5, 4.0f, 4.0f, [&](float x, float) {
      return x < 2.0f ? noData : Velocity{10.0f, 10.0f, 0.0f};
    });
    std::vector<ArrowGlyph> arrows;
    computeArrowLattice(*dataset, 4, 4, 20.0f, 0.0f, 0.0f, 4.0f, 4.0f, arrows);
    ASSERT_EQ(arrows.size(), 15u);
    for (const ArrowGlyph& a : arrows) {
      EXPECT_GE(a.x, 2.0f);
      EXPECT_NEAR(a.directionX, std::sqrt(0.5f), 1e-6);
    }
  }
}

TEST(ArrowLattice, SizesGrowWithTheMagnitudeFromOneToTheLargestStep) {
  // Speed grows with x from 0 to 8; steps are 1 along x and 2 along y, so s = 4.
  auto dataset = makeDataset(9, 5, 8.0f, 8.0f, [](float x, float) { return Velocity{x, 0.0f, 0.0f}; });
  std::vector<ArrowGlyph> arrows;
  computeArrowLattice(*dataset, 8, 4, 2.5f, 0.0f, 0.0f, 8.0f, 8.0f, arrows);
  ASSERT_EQ(arrows.size(), 45u);
  EXPECT_EQ(arrows.front().size, 1.0f) << "the smallest magnitude";
  EXPECT_FLOAT_EQ(arrows.back().size, 4.0f * 2.5f) << "the largest magnitude";
  EXPECT_FLOAT_EQ(arrows[5 * 5].size, 5.0f / 8.0f * 4.0f * 2.5f);
  EXPECT_FLOAT_EQ(arrows[5].size, 1.0f / 8.0f * 4.0f * 2.5f);

  // With a small size factor the slower arrows would be smaller than a pixel: they get size 1.
  computeArrowLattice(*dataset, 8, 4, 0.5f, 0.0f, 0.0f, 8.0f, 8.0f, arrows);
  EXPECT_EQ(arrows[5].size, 1.0f);
  EXPECT_FLOAT_EQ(arrows.back().size, 2.0f);
}

TEST(ArrowLattice, ConstantMagnitudeGivesSizeOne) {
  auto dataset = makeDataset(5, 5, 4.0f, 4.0f, uniformX);
  std::vector<ArrowGlyph> arrows;
  computeArrowLattice(*dataset, 4, 4, 1000.0f, 0.0f, 0.0f, 4.0f, 4.0f, arrows);
  ASSERT_EQ(arrows.size(), 25u);
  for (const ArrowGlyph& a : arrows)
    EXPECT_EQ(a.size, 1.0f);
}

TEST(ArrowLattice, SignedExtentsAndCountsBelowOne) {
  auto dataset = makeDataset(9, 9, 8.0f, 8.0f, [](float x, float y) { return Velocity{x + y, 0.0f, 0.0f}; });
  std::vector<ArrowGlyph> arrows;
  struct Case {
    const char* name;
    int countX, countY;
    float x0, y0, width, height;
    std::size_t arrows;
    float largestSize; // of the arrow with the largest magnitude
  };
  const Case cases[] = {
      // Steps -2 and 4: s comes from y, 8 (times arrowSize 1).
      {"width negative", 4, 2, 8.0f, 0.0f, -8.0f, 8.0f, 15, 8.0f},
      // Both steps negative: every arrow has size 1.
      {"both negative", 4, 4, 8.0f, 8.0f, -8.0f, -8.0f, 25, 1.0f},
      {"negative count x", -3, 4, 0.0f, 0.0f, 8.0f, 8.0f, 0, 0.0f},
      {"negative count y", 4, -1, 0.0f, 0.0f, 8.0f, 8.0f, 0, 0.0f},
      {"zero count", 0, 4, 0.0f, 0.0f, 8.0f, 8.0f, 0, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    arrows.assign(3, ArrowGlyph{});
    computeArrowLattice(*dataset, c.countX, c.countY, 1.0f, c.x0, c.y0, c.width, c.height, arrows);
    ASSERT_EQ(arrows.size(), c.arrows);
    if (arrows.empty())
      continue;
    float largest = 0.0f;
    for (const ArrowGlyph& a : arrows)
      largest = std::fmax(largest, a.size);
    EXPECT_FLOAT_EQ(largest, c.largestSize);
    EXPECT_EQ(arrows.front().vertex, dataset->grid.vertexIndex(c.x0 > 0 ? 8 : 0, c.y0 > 0 ? 8 : 0));
  }
}

TEST(ArrowLattice, DenseLatticesShareVerticesAndNoDatasetGivesNoArrows) {
  // 40 x 40 samples on a 3 x 3 grid: many samples share a vertex and draw the same arrow.
  auto dataset = makeDataset(3, 3, 2.0f, 2.0f, [](float x, float) { return Velocity{x, 1.0f, 0.0f}; });
  std::vector<ArrowGlyph> arrows;
  computeArrowLattice(*dataset, 39, 39, 20.0f, 0.0f, 0.0f, 2.0f, 2.0f, arrows);
  ASSERT_EQ(arrows.size(), 1600u);
  int onCentre = 0;
  for (const ArrowGlyph& a : arrows) {
    ASSERT_GE(a.vertex, 0);
    ASSERT_LT(a.vertex, 9);
    if (a.vertex == 4) {
      ++onCentre;
      EXPECT_FLOAT_EQ(a.x, 1.0f);
      EXPECT_FLOAT_EQ(a.y, 1.0f);
    }
  }
  EXPECT_GT(onCentre, 1);

  // Counts far beyond what a frame can draw are lowered to the cap.
  computeArrowLattice(*dataset, 100000, 3, 20.0f, 0.0f, 0.0f, 2.0f, 2.0f, arrows);
  EXPECT_EQ(arrows.size(), static_cast<std::size_t>(kMaxArrowsPerAxis + 1) * 4);
  EXPECT_EQ(arrows.back().vertex, 8) << "the lattice still spans the whole domain";

  Dataset empty;
  computeArrowLattice(empty, 10, 10, 20.0f, 0.0f, 0.0f, 1.0f, 1.0f, arrows);
  EXPECT_TRUE(arrows.empty());
}

} // namespace
