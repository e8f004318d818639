// Background images as the GPU receives them: normalisation, texel order of both builders, the
// channels they read, and the sizes that are refused.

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

struct Images {
  std::vector<float> pressure, temperature;
  explicit Images(std::size_t texels) : pressure(3 * texels, -1.0f), temperature(3 * texels, -1.0f) {}
  float p(std::size_t texel) const { return grey(pressure, texel); }
  float t(std::size_t texel) const { return grey(temperature, texel); }
  // The value of a texel, after checking that red, green and blue agree.
  static float grey(const std::vector<float>& image, std::size_t texel) {
    const float* rgb = &image[3 * texel];
    EXPECT_EQ(rgb[0], rgb[1]);
    EXPECT_EQ(rgb[0], rgb[2]);
    return rgb[0];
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

TEST(BackgroundTest, EquidistantTexelsFollowTheVertexOrderAndReadChannelsThreeAndFour) {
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

// 11 x 11 vertices on 0..10 x 0..10 with pressure = x and temperature = y: the nearest vertex of
// a sample is found by rounding, so every texel can be checked.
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
  fillResampledBackground(*dataset, 0, width, height, images.pressure.data(), images.temperature.data());
  int checked = 0;
  for (int j = 0; j < width; ++j) {
    for (int k = 0; k < height; ++k) {
      const float x = 10.0f * static_cast<float>(j) / width;
      const float y = 10.0f * static_cast<float>(k) / height;
      // Halfway between two vertices either is right.
      if (std::fabs(x - std::floor(x) - 0.5f) < 1e-3f || std::fabs(y - std::floor(y) - 0.5f) < 1e-3f)
        continue;
      const std::size_t texel = static_cast<std::size_t>(j) * height + k;
      ASSERT_EQ(images.p(texel), std::round(x) / 10.0f) << "texel " << j << ", " << k;
      ASSERT_EQ(images.t(texel), std::round(y) / 10.0f) << "texel " << j << ", " << k;
      ++checked;
    }
  }
  EXPECT_GT(checked, width * height * 9 / 10);
  EXPECT_EQ(images.p(0), 0.0f) << "the first texel is the first vertex";
  // The lattice stops one step short of the far edge: the last sample (9.967, 9.95) is vertex (10, 10).
  EXPECT_EQ(images.p(static_cast<std::size_t>(width) * height - 1), 1.0f);
}

TEST(BackgroundTest, ResamplingFollowsAGridWhoseCoordinatesDecrease) {
  // x runs from 10 down to 0 along i: the lattice must run the same way, from vertex (0, 0).
  auto dataset = makeDataset(11, 3, spaced(10, -1), spaced(0, 1), [](int i, int, float* r) {
    r[0] = 1.0f;
    r[3] = static_cast<float>(10 - i); // pressure = x
    r[4] = 0.0f;
  });
  Images images(10 * 2);
  fillResampledBackground(*dataset, 0, 10, 2, images.pressure.data(), images.temperature.data());
  for (int j = 0; j < 10; ++j) {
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
  // Per step two 4-byte textures on the GPU; once, two float RGB images per pair held and the
  // upload: the display's builder holds one pair, two workers four.
  EXPECT_EQ(backgroundSetBytes(250, 200, 10, 1), 10 * 2 * 4 * 50000.0L + 3 * 12 * 50000.0L);
  EXPECT_EQ(backgroundSetBytes(250, 200, 10, 4), 10 * 2 * 4 * 50000.0L + 9 * 12 * 50000.0L);
  struct Case {
    const char* name;
    long long size;
    int steps;
    long double budget;
    bool fits;
  };
  const Case cases[] = {
      {"4096 for 60 steps within 16 GiB", 4096, 60, 16384 * kMiB, true},
      {"4096 for 60 steps beyond 8 GiB", 4096, 60, 8192 * kMiB, false},
      {"8192 for 60 steps, about 32 GiB", 8192, 60, 16384 * kMiB, false},
      {"8192 for one step", 8192, 1, 16384 * kMiB, true},
      {"250 for 200 steps within 100 MiB", 250, 200, 100 * kMiB, true},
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
