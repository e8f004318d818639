// The large dataset for load measurements: written in the grid and time-step format, it loads
// and holds the double gyre on its box.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "dataset/dataset.h"
#include "dataset/demo_data.h"
#include "dataset/large_dataset.h"
#include "state/framework.h"
#include "tests/support/fixture.h"

namespace {

class SilentView : public LogView {
public:
  void showLog(const std::string&) override {}
};

class LargeDatasetTest : public FrameworkTest {
protected:
  void SetUp() override {
    FrameworkTest::SetUp();
    framework.controlPanel = &view;
    std::filesystem::create_directories(root.file("dat"));
  }
  TempDir root;
  SilentView view;
};

// The double gyre's velocity at (x, y) in the box's units (20 x 10), at time fraction `phase` of
// the period: the formula itself, apart from the writer's tables.
void gyre(double x, double y, double phase, double& u, double& v) {
  const double pi = 3.14159265358979323846;
  const double s = 0.25 * std::sin(2 * pi * phase);
  const double cx = x / 10, cy = y / 10;
  const double f = s * cx * cx + (1 - 2 * s) * cx;
  u = -pi * 0.1 * 10 * std::sin(pi * f) * std::cos(pi * cy);
  v = pi * 0.1 * 10 * std::cos(pi * f) * std::sin(pi * cy) * (2 * s * cx + 1 - 2 * s);
}

TEST_F(LargeDatasetTest, LoadsAndHoldsTheDoubleGyre) {
  struct Case {
    const char* name;
    LargeDataset shape;
  };
  const Case cases[] = {
      {"square", {"square", 21, 21, 4}},
      {"wide", {"wide", 41, 11, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(writeLargeDataset(root.file("dat"), c.shape));
    EXPECT_TRUE(
        demoDatasetComplete(root.file("dat"), DemoDataset{c.shape.name, c.shape.sizeI, c.shape.sizeJ, c.shape.steps}));
    ScopedWorkingDirectory inside(root.path());
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    ASSERT_TRUE(framework.loadDataset(("dat/" + c.shape.name + "/").c_str()));
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    const Dataset& data = *framework.dataset;
    ASSERT_EQ(data.storedSteps(), c.shape.steps);
    EXPECT_EQ(data.stepCount, c.shape.steps);
    EXPECT_EQ(data.channelCount, 6);
    ASSERT_EQ(data.grid.sizeI, c.shape.sizeI);
    ASSERT_EQ(data.grid.sizeJ, c.shape.sizeJ);
    for (int t = 0; t < c.shape.steps; ++t) {
      for (int j = 0; j < c.shape.sizeJ; ++j) {
        for (int i = 0; i < c.shape.sizeI; ++i) {
          const int k = data.grid.vertexIndex(i, j);
          const float* p = data.grid.vertex(k);
          ASSERT_NEAR(p[0], 20.0 * i / (c.shape.sizeI - 1), 1e-4);
          ASSERT_NEAR(p[1], 10.0 * j / (c.shape.sizeJ - 1), 1e-4);
          double u = 0, v = 0;
          gyre(p[0], p[1], static_cast<double>(t) / c.shape.steps, u, v);
          ASSERT_NEAR(data.series[0][t]->values[k], u, 1e-4) << t << " " << i << " " << j;
          ASSERT_NEAR(data.series[1][t]->values[k], v, 1e-4) << t << " " << i << " " << j;
          // The temperature lies between the south and north walls' values.
          const float temperature = data.series[4][t]->values[k];
          ASSERT_GT(temperature, 275.0f);
          ASSERT_LT(temperature, 291.5f);
        }
      }
    }
    // The walls hold the flow: no flow through the bottom and top rows, nor the side columns.
    for (int i = 0; i < c.shape.sizeI; ++i) {
      EXPECT_NEAR(data.series[1][1]->values[data.grid.vertexIndex(i, 0)], 0.0f, 1e-5);
      EXPECT_NEAR(data.series[1][1]->values[data.grid.vertexIndex(i, c.shape.sizeJ - 1)], 0.0f, 1e-5);
    }
    for (int j = 0; j < c.shape.sizeJ; ++j) {
      EXPECT_NEAR(data.series[0][1]->values[data.grid.vertexIndex(0, j)], 0.0f, 1e-5);
      EXPECT_NEAR(data.series[0][1]->values[data.grid.vertexIndex(c.shape.sizeI - 1, j)], 0.0f, 1e-5);
    }
  }
}

TEST_F(LargeDatasetTest, RefusesSizesBelowTwoByTwoAndOneStep) {
  for (const LargeDataset& shape :
       {LargeDataset{"a", 1, 5, 2}, LargeDataset{"b", 5, 1, 2}, LargeDataset{"c", 5, 5, 0}}) {
    SCOPED_TRACE(shape.name);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(writeLargeDataset(root.file("dat"), shape));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("needs at least 2 x 2 vertices"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(root.file("dat/" + shape.name)));
  }
}

} // namespace
