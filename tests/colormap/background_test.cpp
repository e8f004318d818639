// Background images as the GPU receives them: normalisation, texel order of both builders, the
// channels they read by meaning, texels without data, the resampled lattice and its
// interpolation, and the sizes that are refused.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <iostream>
#include <limits>
#include <memory>
#include <vector>

#include "colormap/background.h"
#include "dataset/dataset.h"
#include "tests/support/memory_dataset.h"

namespace {

using Record = std::function<void(int i, int j, float* r)>; // channels 0..4 of vertex (i, j)

// nx x ny vertices at (x(i), y(j)), one time step, channels 0..4 from `record` and the magnitude,
// stored through the channel store as a load does.
std::unique_ptr<Dataset> makeDataset(int nx, int ny, std::function<float(int)> x, std::function<float(int)> y,
                                     const Record& record) {
  return buildMemoryDataset(
      nx, ny, 1,
      [&](int i, int j, float& px, float& py) {
        px = x(i);
        py = y(j);
      },
      [&](int, int i, int j, const float*, float* r) { record(i, j, r); });
}

std::function<float(int)> spaced(float start, float step) {
  return [=](int k) { return start + step * static_cast<float>(k); };
}

// Vertices 0, 1, 2 along x.
VertexPosition spaced3() {
  return [](int i, int j, float& x, float& y) {
    x = static_cast<float>(i);
    y = static_cast<float>(j);
  };
}

struct Images {
  std::vector<float> pressure, temperature;
  explicit Images(std::size_t texels)
      : pressure(kBackgroundTexelFloats * texels, -1.0f), temperature(kBackgroundTexelFloats * texels, -1.0f) {}
  float p(std::size_t texel) const { return value(pressure, texel); }
  float t(std::size_t texel) const { return value(temperature, texel); }
  // The value of a texel that has data; NaN for one without (whose value must then be 0).
  static float value(const std::vector<float>& image, std::size_t texel) {
    const float* data = &image[kBackgroundTexelFloats * texel];
    if (data[1] == 1.0f)
      return data[0];
    EXPECT_EQ(data[1], 0.0f) << "texel " << texel << " is marked neither with nor without data";
    EXPECT_EQ(data[0], 0.0f) << "texel " << texel << " without data keeps a value";
    return std::numeric_limits<float>::quiet_NaN();
  }
};

TEST(BackgroundTest, NormalisedValueSpansZeroToOneAndIsNeverNaN) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* name;
    float v, minimum, maximum, expected;
  };
  const Case cases[] = {
      {"lowest", 2, 2, 6, 0.0f},
      {"middle", 4, 2, 6, 0.5f},
      {"highest", 6, 2, 6, 1.0f},
      {"constant", 7, 7, 7, 0.0f},
      {"value NaN", nan, 2, 6, 0.0f},
      {"empty range", 3, inf, -inf, 0.0f},
      {"infinite range", 1, -inf, inf, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(normalisedValue(c.v, c.minimum, c.maximum), c.expected);
  }
}

TEST(BackgroundTest, EquidistantTexelsFollowTheVertexOrderAndReadTheFirstAndSecondScalar) {
  // 3 x 3 unflipped grid; pressure 10 * i + j, temperature 100 - j; velocity large so that the
  // magnitude differs from both.
  auto dataset = makeDataset(3, 3, spaced(0, 1), spaced(0, 1), [](int i, int j, float* r) {
    r[0] = 50.0f + static_cast<float>(i * j);
    r[1] = 0.0f;
    r[2] = 0.0f;
    r[3] = static_cast<float>(10 * i + j);
    r[4] = static_cast<float>(100 - j);
  });
  Images images(9);
  fillEquidistantBackground(*dataset, 0, images.pressure.data(), images.temperature.data());
  for (int a = 0; a < 3; ++a) {
    for (int b = 0; b < 3; ++b) {
      SCOPED_TRACE(testing::Message() << "texel " << a * 3 + b);
      EXPECT_FLOAT_EQ(images.p(a * 3 + b), static_cast<float>(10 * a + b) / 22.0f);
      EXPECT_FLOAT_EQ(images.t(a * 3 + b), static_cast<float>(2 - b) / 2.0f);
    }
  }
}

TEST(BackgroundTest, ValuesTwoFourSixBecomeZeroHalfOne) {
  auto dataset = makeDataset(3, 1, spaced(0, 1), spaced(0, 1), [](int i, int, float* r) {
    r[0] = 1.0f;
    r[3] = 2.0f + 2.0f * static_cast<float>(i);
    r[4] = 5.0f; // constant: texels 0
  });
  Images images(3);
  fillEquidistantBackground(*dataset, 0, images.pressure.data(), images.temperature.data());
  EXPECT_EQ(images.p(0), 0.0f);
  EXPECT_EQ(images.p(1), 0.5f);
  EXPECT_EQ(images.p(2), 1.0f);
  for (int k = 0; k < 3; ++k)
    EXPECT_EQ(images.t(k), 0.0f);
}

TEST(BackgroundTest, ValuesWithoutDataGiveTexelsWithoutData) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  auto dataset = makeDataset(3, 1, spaced(0, 1), spaced(0, 1), [nan](int i, int, float* r) {
    r[0] = 1.0f;
    r[3] = i == 1 ? nan : 2.0f * static_cast<float>(i); // 0, no data, 4
    r[4] = 7.0f;
  });
  Images images(3);
  const BackgroundFill fill = fillEquidistantBackground(*dataset, 0, images.pressure.data(), images.temperature.data());
  EXPECT_TRUE(fill.pressureNoData);
  EXPECT_FALSE(fill.temperatureNoData);
  EXPECT_EQ(images.p(0), 0.0f);
  EXPECT_TRUE(std::isnan(images.p(1)));
  EXPECT_EQ(images.p(2), 1.0f) << "the range skips the value without data";
}

// Files of 0, 1, 2 and 4 scalars: "Pressure" is the first scalar and "Temperature" the second,
// wherever the magnitude lies after them; a missing one gives no image and one log line.
TEST(BackgroundTest, ScalarsAreFoundByMeaningWhateverTheFileHolds) {
  struct Case {
    const char* name;
    int scalars;
    int pressure, temperature, speed;
    const char* missingTemperature; // the log line for Temperature, "" when there is one
  };
  const Case cases[] = {
      {"no scalar", 0, -1, -1, 3, "The dataset has no Temperature (it holds 0 scalars); no background is shown."},
      {"one scalar", 1, 3, -1, 4, "The dataset has no Temperature (it holds 1 scalar); no background is shown."},
      {"two scalars", 2, 3, 4, 5, ""},
      {"four scalars", 4, 3, 4, 7, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Scalar s of vertex i is 10 s + i: every channel tells where it came from.
    auto dataset =
        buildMemoryDatasetWithScalars(3, 1, 1, c.scalars, spaced3(), [&c](int, int i, int, const float*, float* r) {
          r[0] = 3.0f;
          r[1] = 4.0f;
          r[2] = 0.0f;
          for (int s = 0; s < c.scalars; ++s)
            r[3 + s] = static_cast<float>(10 * s + i);
        });
    const ChannelRoles roles = channelRoles(*dataset);
    EXPECT_EQ(roles.pressure, c.pressure);
    EXPECT_EQ(roles.temperature, c.temperature);
    EXPECT_EQ(roles.speed, c.speed);
    EXPECT_FLOAT_EQ(dataset->series[roles.speed][0]->values[0], 5.0f) << "the speed is the velocity's magnitude";
    EXPECT_EQ(backgroundScalarChannel(*dataset, 40), c.pressure);
    EXPECT_EQ(backgroundScalarChannel(*dataset, 30), c.temperature);
    EXPECT_EQ(missingScalarMessage(*dataset, 30), c.missingTemperature);
    EXPECT_EQ(missingScalarMessage(*dataset, 40).empty(), c.scalars >= 1);

    // The pressure image holds the first scalar (0, 1, 2 on 0..2); a missing temperature writes no
    // texel of its image.
    Images images(3);
    fillEquidistantBackground(*dataset, 0, c.pressure >= 0 ? images.pressure.data() : nullptr,
                              c.temperature >= 0 ? images.temperature.data() : nullptr);
    if (c.pressure >= 0) {
      EXPECT_FLOAT_EQ(images.p(2), 1.0f);
      EXPECT_FLOAT_EQ(images.p(1), 0.5f);
    }
    if (c.temperature < 0)
      EXPECT_EQ(images.temperature, std::vector<float>(images.temperature.size(), -1.0f));
    else
      EXPECT_FLOAT_EQ(images.t(1), 0.5f); // 11 on 10..12
  }
  Dataset empty;
  EXPECT_EQ(channelRoles(empty).speed, -1);
  EXPECT_EQ(missingScalarMessage(empty, 30), "") << "nothing loaded, nothing to say";
}

TEST(BackgroundTest, TheMeshDrawsCellsAtLeastSixteenPixelsAcrossInEachDirection) {
  struct Case {
    const char* name;
    int dimX, dimY;
    double width, height, pixelsPerDataUnit;
    int strideX, strideY;
  };
  const Case cases[] = {
      {"cells of 32 pixels", 101, 51, 100.0, 50.0, 32.0, 1, 1},
      {"cells of exactly 16 pixels", 101, 51, 100.0, 50.0, 16.0, 1, 1},
      {"cells of 8 pixels", 101, 51, 100.0, 50.0, 8.0, 2, 2},
      {"1000 x 1000 over 700 pixels", 1000, 1000, 10.0, 10.0, 70.0, 32, 32},
      {"each direction on its own", 1001, 11, 10.0, 10.0, 100.0, 16, 1},
      {"decreasing coordinates", 1000, 1000, -10.0, -10.0, 70.0, 32, 32},
      {"no cells", 1, 50, 0.0, 10.0, 70.0, 1, 1},
      {"a flat box", 100, 100, 10.0, 0.0, 10.0, 16, 1},
      {"no scale", 100, 100, 10.0, 10.0, 0.0, 1, 1},
      {"never beyond the grid", 3, 3, 1e-9, 1e-9, 1.0, 4, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const MeshStride stride = meshLineStride(c.dimX, c.dimY, c.width, c.height, c.pixelsPerDataUnit);
    EXPECT_EQ(stride.x, c.strideX);
    EXPECT_EQ(stride.y, c.strideY);
  }
}

// 11 x 11 vertices on 0..10 x 0..10 with pressure = x and temperature = y: a lattice from the
// first vertex to the last, both included, interpolated inside the cells, holds exactly the
// sample's own x and y, so every texel can be checked (no nearest-vertex blocks).
TEST(BackgroundTest, ResampledTexelJTimesHeightPlusKHoldsLatticeColumnJAndRowK) {
  auto dataset = makeDataset(11, 11, spaced(0, 1), spaced(0, 1), [](int i, int j, float* r) {
    r[0] = 3.0f;
    r[1] = 4.0f;
    r[3] = static_cast<float>(i);
    r[4] = static_cast<float>(j);
  });
  const int width = 300;
  const int height = 200;
  Images images(static_cast<std::size_t>(width) * height);
  const BackgroundFill fill =
      fillResampledBackground(*dataset, 0, width, height, images.pressure.data(), images.temperature.data());
  EXPECT_FALSE(fill.pressureNoData);
  EXPECT_FALSE(fill.temperatureNoData);
  for (int j = 0; j < width; ++j) {
    for (int k = 0; k < height; ++k) {
      const float x = 10.0f * static_cast<float>(j) / (width - 1);
      const float y = 10.0f * static_cast<float>(k) / (height - 1);
      const std::size_t texel = static_cast<std::size_t>(j) * height + k;
      ASSERT_NEAR(images.p(texel), x / 10.0f, 1e-6f) << "texel " << j << ", " << k;
      ASSERT_NEAR(images.t(texel), y / 10.0f, 1e-6f) << "texel " << j << ", " << k;
    }
  }
  EXPECT_EQ(images.p(0), 0.0f) << "the first texel is the first vertex";
  EXPECT_EQ(images.p(static_cast<std::size_t>(width) * height - 1), 1.0f) << "the last texel is the last vertex";
}

// A curvilinear grid: sheared and bent cells, with a field linear in x and y. Bilinear
// interpolation inside a cell is exact for it only where the cell is found and mapped back
// correctly; samples beyond the grid's curved edge have no data.
TEST(BackgroundTest, ResamplingInterpolatesInsideCurvilinearCellsAndLeavesOutsideEmpty) {
  // Rows bow upwards in the middle: y = j + 0.5 sin(pi x / 8) (x in 0..8), columns lean: x = i + 0.2 j.
  const auto position = [](int i, int j, float& x, float& y) {
    x = static_cast<float>(i) + 0.2f * static_cast<float>(j);
    y = static_cast<float>(j) + 0.5f * std::sin(3.14159265f * static_cast<float>(i) / 8.0f);
  };
  auto dataset = buildMemoryDataset(9, 5, 1, position, [](int, int, int, const float* p, float* r) {
    r[0] = 1.0f;
    r[1] = r[2] = 0.0f;
    r[3] = 2.0f * p[0] + 3.0f * p[1]; // pressure linear in x and y
    r[4] = 1.0f;
  });
  const int width = 64;
  const int height = 32;
  Images images(static_cast<std::size_t>(width) * height);
  const BackgroundFill fill =
      fillResampledBackground(*dataset, 0, width, height, images.pressure.data(), images.temperature.data());
  EXPECT_TRUE(fill.pressureNoData) << "the bowed bottom edge leaves lattice points outside the grid";
  const Channel& pressure = *dataset->series[3][0];
  int inside = 0;
  int outside = 0;
  for (int j = 0; j < width; ++j) {
    for (int k = 0; k < height; ++k) {
      // The box runs from vertex (0, 0) = (0, 0) to x 8 and y 4 (vertex (0, 4) = (0.8, 4)).
      const float x = 8.0f * static_cast<float>(j) / (width - 1);
      const float y = 4.0f * static_cast<float>(k) / (height - 1);
      const float v = images.p(static_cast<std::size_t>(j) * height + k);
      // Below the bottom row or left of the leaning first column there is no grid.
      const float bottom = 0.5f * std::sin(3.14159265f * (x / 8.0f));
      const bool beyond = y < bottom - 0.05f || x < 0.2f * y - 0.05f;
      const bool within = y > bottom + 0.05f && x > 0.2f * y + 0.05f;
      if (beyond) {
        EXPECT_TRUE(std::isnan(v)) << "sample (" << x << ", " << y << ") lies outside the grid";
        ++outside;
      } else if (within) {
        ASSERT_FALSE(std::isnan(v)) << "sample (" << x << ", " << y << ")";
        const float expected = (2.0f * x + 3.0f * y - pressure.minimum) / (pressure.maximum - pressure.minimum);
        // The grid's rows are straight between vertices, the bow is sampled: only a cell's own
        // corners lie on the curve, so the field is exact in every cell that holds the sample.
        EXPECT_NEAR(v, expected, 2e-5f) << "sample (" << x << ", " << y << ")";
        ++inside;
      }
    }
  }
  EXPECT_GT(inside, width * height / 2);
  EXPECT_GT(outside, 20);
}

TEST(BackgroundTest, ResamplingFollowsAGridWhoseCoordinatesDecrease) {
  // x runs from 10 down to 0 along i: the lattice must run the same way, from vertex (0, 0).
  auto dataset = makeDataset(11, 3, spaced(10, -1), spaced(0, 1), [](int i, int, float* r) {
    r[0] = 1.0f;
    r[3] = static_cast<float>(10 - i); // pressure = x
    r[4] = 0.0f;
  });
  Images images(11 * 2);
  fillResampledBackground(*dataset, 0, 11, 2, images.pressure.data(), images.temperature.data());
  for (int j = 0; j < 11; ++j) {
    SCOPED_TRACE(testing::Message() << "column " << j);
    EXPECT_FLOAT_EQ(images.p(static_cast<std::size_t>(j) * 2), (10.0f - static_cast<float>(j)) / 10.0f);
  }
}

TEST(BackgroundTest, SizesBeyondTheGlOrTheMemoryAreRefusedWithAReason) {
  struct Case {
    const char* name;
    long long width, height;
    int maxTexture;
    bool fits;
    const char* mentions;
  };
  const Case cases[] = {
      {"default", 250, 250, 16384, true, ""},
      {"at the GL limit", 16384, 4, 16384, true, ""},
      {"wider than the GL allows", 16385, 4, 16384, false, "16384"},
      {"taller than the GL allows", 4, 20000, 16384, false, "20000"},
      {"empty", 0, 250, 16384, false, "empty"},
      {"negative", 250, -3, 16384, false, "empty"},
      {"more than any memory", 1LL << 30, 1LL << 30, std::numeric_limits<int>::max(), false, "memory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string reason;
    EXPECT_EQ(backgroundSizeFits(c.width, c.height, c.maxTexture, reason), c.fits);
    EXPECT_NE(reason.find(c.mentions), std::string::npos) << reason;
    EXPECT_EQ(reason.find('\n'), std::string::npos);
  }
}

TEST(BackgroundTest, TheWholeSetOfTimeStepsIsCheckedAgainstTheBudget) {
  constexpr long double kMiB = 1024.0L * 1024.0L;
  // Per step two textures of two floats a texel, their smaller levels a third more; once, two
  // images per pair held and the upload: the display's builder holds one pair, two workers four.
  EXPECT_NEAR(static_cast<double>(backgroundSetBytes(250, 200, 10, 1)), 10 * 2 * 8 * 50000.0 * 4 / 3 + 3 * 8 * 50000.0,
              1.0);
  EXPECT_NEAR(static_cast<double>(backgroundSetBytes(250, 200, 10, 4)), 10 * 2 * 8 * 50000.0 * 4 / 3 + 9 * 8 * 50000.0,
              1.0);
  struct Case {
    const char* name;
    long long size;
    int steps;
    long double budget;
    bool fits;
  };
  const Case cases[] = {
      {"4096 for 60 steps within 24 GiB", 4096, 60, 24576 * kMiB, true},
      {"4096 for 60 steps beyond 20 GiB", 4096, 60, 20480 * kMiB, false},
      {"8192 for 60 steps, about 81 GiB", 8192, 60, 32768 * kMiB, false},
      {"8192 for one step", 8192, 1, 16384 * kMiB, true},
      {"250 for 200 steps within 300 MiB", 250, 200, 300 * kMiB, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string reason;
    EXPECT_EQ(backgroundSetFits(c.size, c.size, c.steps, 1, 16384, c.budget, reason), c.fits);
    if (!c.fits) {
      const std::string needs =
          std::to_string(static_cast<long long>(backgroundSetBytes(c.size, c.size, c.steps, 1) / kMiB));
      EXPECT_NE(reason.find(std::to_string(c.steps) + " time steps needs " + needs + " MiB"), std::string::npos)
          << reason;
      EXPECT_NE(reason.find(std::to_string(static_cast<long long>(c.budget / kMiB)) + " MiB"), std::string::npos)
          << reason;
      EXPECT_EQ(reason.find('\n'), std::string::npos);
    }
  }
  // The budget is half of the memory the system has available, never nothing.
  EXPECT_GT(backgroundMemoryBudget(), 0.0L);
}

} // namespace
