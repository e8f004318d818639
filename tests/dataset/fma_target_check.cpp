// The channel store compiled again for a target with fused multiply-add (x86-64 with FMA, as
// -march=haswell), with the core's own compile options (tests/CMakeLists.txt). The magnitude
// channel must still round each square and the sum on their own: the velocity below gives a
// magnitude one unit in the last place smaller when the z square is fused into the sum.

#include <gtest/gtest.h>

#include <cmath>

#include "tests/support/memory_dataset.h"

namespace {

TEST(FusedMultiplyAddTarget, TheMagnitudeRoundsEachSquareAndTheSumOnTheirOwn) {
  if (!__builtin_cpu_supports("fma"))
    GTEST_SKIP() << "this processor has no FMA instructions to run the FMA build of the channel store";
  const float u = 0x1.1c3e52p+1f;
  const float v = 0x1.36b174p+1f;
  auto dataset = buildMemoryDataset(
      1, 1, 1, [](int, int, float& x, float& y) { x = y = 0.0f; },
      [u, v](int, int, int, const float*, float* r) {
        r[0] = 0.0f;
        r[1] = u;
        r[2] = v;
        r[3] = r[4] = 0.0f;
      });
  dataset->selectTimeStep(0);
  // Each product and the sum rounded to a float, as the channel store promises.
  volatile float u2 = u * u;
  volatile float v2 = v * v;
  volatile float sum = u2 + v2;
  EXPECT_EQ(dataset->current[5]->values[0], std::sqrt(static_cast<float>(sum)));
  EXPECT_EQ(dataset->current[5]->values[0], 0x1.a5196ap+1f);
}

} // namespace
