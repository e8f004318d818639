#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>

#include "dataset/dataset.h"
#include "dataset/demo_data.h"
#include "state/framework.h"
#include "tests/support/fixture.h"

namespace {

using testing::internal::CaptureStderr;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStderr;
using testing::internal::GetCapturedStdout;

// Small versions of the demo datasets, loaded through the loader as the program would.
class DemoDataTest : public DatasetFolderTest {
protected:
  const Dataset& writeAndLoad(const DemoDataset& demo) {
    EXPECT_TRUE(writeDemoDataset(datFolder(), demo));
    CaptureStdout();
    CaptureStderr();
    framework.loadDataset(("dat/" + demo.name + "/").c_str());
    GetCapturedStdout();
    EXPECT_EQ(GetCapturedStderr(), "");
    const Dataset& data = *framework.dataset;
    EXPECT_EQ(data.storedSteps(), demo.steps);
    EXPECT_EQ(data.stepCount, demo.steps);
    EXPECT_EQ(data.channelCount, 6);
    EXPECT_EQ(data.grid.sizeI, demo.sizeI);
    EXPECT_EQ(data.grid.sizeJ, demo.sizeJ);
    EXPECT_FALSE(data.grid.flipped);
    return data;
  }

  static float value(const Dataset& data, int channel, int t, int i, int j) {
    return data.series[channel][t]->values[data.grid.vertexIndex(i, j)];
  }
  static const float* position(const Dataset& data, int i, int j) {
    return data.grid.vertex(data.grid.vertexIndex(i, j));
  }
};

TEST_F(DemoDataTest, ShippedDatasetsStayWithinTheirBounds) {
  std::uintmax_t bytes = 0;
  for (const DemoDataset& demo : demoDatasets()) {
    SCOPED_TRACE(demo.name);
    EXPECT_GE(std::min(demo.sizeI, demo.sizeJ), 100);
    EXPECT_LE(std::max(demo.sizeI, demo.sizeJ), 250);
    bytes += static_cast<std::uintmax_t>(demo.sizeI) * demo.sizeJ * (12 + 20 * demo.steps);
  }
  EXPECT_LT(bytes, 50u * 1000 * 1000);
}

TEST_F(DemoDataTest, WritingIsDeterministicAndCompletenessIsChecked) {
  const DemoDataset demos[] = {{"vortex", 12, 10, 3}, {"doublegyre", 16, 8, 4}, {"channel", 14, 10, 3}};
  TempDir other;
  for (const DemoDataset& demo : demos) {
    SCOPED_TRACE(demo.name);
    const std::string dir = datFolder();
    EXPECT_FALSE(demoDatasetComplete(dir, demo));
    ASSERT_TRUE(writeDemoDataset(dir, demo));
    ASSERT_TRUE(writeDemoDataset(other.path(), demo));
    EXPECT_TRUE(demoDatasetComplete(dir, demo));
    const std::string base = "/" + demo.name + "/" + demo.name;
    EXPECT_EQ(readWholeFile(dir + base + ".gri"), readWholeFile(other.path() + base + ".gri"));
    for (int t = 0; t < demo.steps; ++t) {
      const std::string step = timeStepFileName(base, t);
      EXPECT_EQ(readWholeFile(dir + step), readWholeFile(other.path() + step)) << step;
    }
    // A differently sized request, a cut step file or a missing grid file is not complete.
    EXPECT_FALSE(demoDatasetComplete(dir, {demo.name, demo.sizeI, demo.sizeJ, demo.steps + 1}));
    EXPECT_FALSE(demoDatasetComplete(dir, {demo.name, demo.sizeI + 1, demo.sizeJ, demo.steps}));
    const std::string last = dir + timeStepFileName(base, demo.steps - 1);
    std::filesystem::resize_file(last, std::filesystem::file_size(last) - 1);
    EXPECT_FALSE(demoDatasetComplete(dir, demo));
    std::filesystem::remove(dir + base + ".gri");
    EXPECT_FALSE(demoDatasetComplete(dir, demo));
    // A demo written before its steps had times is not complete either.
    ASSERT_TRUE(writeDemoDataset(dir, demo));
    std::filesystem::remove(dir + "/" + demo.name + "/times.txt");
    EXPECT_FALSE(demoDatasetComplete(dir, demo));
  }
  CaptureStderr();
  EXPECT_FALSE(writeDemoDataset(datFolder(), {"nosuch", 10, 10, 1}));
  EXPECT_NE(GetCapturedStderr().find("nosuch"), std::string::npos);
}

// 41 x 41 vertices 0.25 m apart: at t = 0 the vortex centre (2.5, 4) is vertex (10, 16).
TEST_F(DemoDataTest, VortexCentreHasTheStreamVelocityAndTheExactPressure) {
  const Dataset& data = writeAndLoad({"vortex", 41, 41, 6});
  EXPECT_FLOAT_EQ(position(data, 10, 16)[0], 2.5f);
  EXPECT_FLOAT_EQ(position(data, 10, 16)[1], 4.0f);
  EXPECT_NEAR(value(data, 0, 0, 10, 16), 1.0f, 1e-6);
  EXPECT_NEAR(value(data, 1, 0, 10, 16), 0.3f, 1e-6);
  // rho Gamma^2 / (8 pi^2 r0^2) * 2 ln 2 with rho 1.2, Gamma 8, r0 0.8.
  const double centre = -1.2 * 64.0 / (8.0 * M_PI * M_PI * 0.64) * 2.0 * std::log(2.0);
  EXPECT_NEAR(value(data, 3, 0, 10, 16), centre, 1e-5);
  EXPECT_FLOAT_EQ(data.series[3][0]->minimum, value(data, 3, 0, 10, 16));
  EXPECT_FLOAT_EQ(value(data, 4, 0, 10, 16), 300.15f);
  EXPECT_FLOAT_EQ(data.series[4][0]->maximum, 300.15f);
  // Counter-clockwise swirl: above the centre the flow runs against the stream.
  EXPECT_LT(value(data, 0, 0, 10, 20), 0.0f);
  // The vortex drifts downstream and its core spreads: the pressure minimum rises.
  EXPECT_GT(data.series[3][5]->minimum, data.series[3][0]->minimum);
  int lowest = 0;
  for (int k = 1; k < data.grid.vertexCount(); ++k) {
    if (data.series[3][5]->values[k] < data.series[3][5]->values[lowest])
      lowest = k;
  }
  EXPECT_NEAR(data.grid.vertex(lowest)[0], 2.5f + 5.0f, 0.25f);
}

TEST_F(DemoDataTest, DoubleGyreIsClosedAndStirsWithoutNewExtremes) {
  const Dataset& data = writeAndLoad({"doublegyre", 41, 21, 5});
  for (int t = 0; t < 5; ++t) {
    SCOPED_TRACE(t);
    for (int i = 0; i < 41; ++i) {
      EXPECT_NEAR(value(data, 1, t, i, 0), 0.0f, 1e-5);  // no flow through the floor
      EXPECT_NEAR(value(data, 1, t, i, 20), 0.0f, 1e-5); // nor through the top
    }
    for (int j = 0; j < 21; ++j) {
      EXPECT_NEAR(value(data, 0, t, 0, j), 0.0f, 1e-5);
      EXPECT_NEAR(value(data, 0, t, 40, j), 0.0f, 1e-5);
    }
    EXPECT_GE(data.series[4][t]->minimum, 277.15f - 1e-3f);
    EXPECT_LE(data.series[4][t]->maximum, 289.15f + 1e-3f);
  }
  // One period of 10 time units over the steps: times.txt gives each step its time.
  EXPECT_EQ(data.stepTimes, (std::vector<double>{0.0, 2.0, 4.0, 6.0, 8.0}));
  EXPECT_EQ(readWholeFile(datFolder() + "/doublegyre/times.txt"), "0\n2\n4\n6\n8\n");
  // At t = 0 the gyres are centred at (5, 5) and (15, 5), where the pressure is lowest.
  const float lowest = data.series[3][0]->minimum;
  EXPECT_FLOAT_EQ(value(data, 3, 0, 10, 10), lowest);
  EXPECT_FLOAT_EQ(value(data, 3, 0, 30, 10), lowest);
  // The temperature has been stirred away from its initial layering by the last step.
  EXPECT_GT(std::fabs(value(data, 4, 4, 5, 10) - value(data, 4, 0, 5, 10)), 0.1f);
}

TEST_F(DemoDataTest, ChannelGridFollowsTheBumpAndTheFlowStaysInside) {
  const int nx = 41;
  const int ny = 61;
  const Dataset& data = writeAndLoad({"channel", nx, ny, 4});
  float highestFloor = 0.0f;
  for (int i = 0; i < nx; ++i)
    highestFloor = std::max(highestFloor, position(data, i, 0)[1]);
  EXPECT_NEAR(highestFloor, 1.0f, 0.05f);               // the floor rises over the bump
  EXPECT_NEAR(position(data, 0, 0)[1], 0.0f, 1e-4f);    // and is flat far from it
  EXPECT_FLOAT_EQ(position(data, 12, ny - 1)[1], 4.0f); // the lid is flat
  for (int t = 0; t < 4; ++t) {
    SCOPED_TRACE(t);
    const double rate = 4.0 * (1.0 + 0.03 * std::sin(2.0 * M_PI * t / 4));
    for (int i = 0; i < nx; ++i) {
      for (int j : {0, ny - 1}) { // no slip at the floor and the lid
        EXPECT_NEAR(value(data, 0, t, i, j), 0.0f, 1e-6);
        EXPECT_NEAR(value(data, 1, t, i, j), 0.0f, 1e-6);
      }
      // What enters the channel passes every cross-section, bump and eddies included.
      double flux = 0.0;
      for (int j = 0; j + 1 < ny; ++j) {
        const double dy = position(data, i, j + 1)[1] - position(data, i, j)[1];
        flux += 0.5 * dy * (value(data, 0, t, i, j) + value(data, 0, t, i, j + 1));
      }
      EXPECT_NEAR(flux, rate, 0.02 * rate) << "column " << i;
    }
    EXPECT_GE(data.series[4][t]->minimum, 290.0f);
    EXPECT_LE(data.series[4][t]->maximum, 330.0f);
  }
  // Behind the bump the eddies turn the flow back along the floor.
  bool reversed = false;
  for (int i = 0; i < nx; ++i)
    reversed = reversed || value(data, 0, 0, i, 3) < 0.0f;
  EXPECT_TRUE(reversed);
}

} // namespace
