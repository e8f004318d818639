// The probe's screen-to-data mapping and the values it reads.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "colormap/probe.h"
#include "tests/support/memory_dataset.h"

namespace {

// Where the GL puts data point (x, y): world (cx - x, 0, y - cy), seen by gluLookAt from
// (cameraX, eyeHeight, cameraZ) straight down with +Z up, through gluPerspective(45, w / h), then
// the viewport; returned in GLUT's pixel coordinates (y downwards, continuous).
void dataToScreen(const ProbeView& v, double x, double y, double& px, double& py) {
  const double worldX = v.centerX - x;
  const double worldZ = y - v.centerY;
  const double f = 1.0 / std::tan(22.5 * M_PI / 180.0);
  const double aspect = static_cast<double>(v.width) / v.height;
  // Eye space: screen right is world -X, screen up is world +Z, depth is the eye height.
  const double right = -(worldX - v.cameraX);
  const double up = worldZ - v.cameraZ;
  const double nx = f / aspect * right / v.eyeHeight;
  const double ny = f * up / v.eyeHeight;
  px = (nx + 1.0) * 0.5 * v.width;
  py = (1.0 - ny) * 0.5 * v.height;
}

TEST(ProbeTest, ScreenToDataInvertsTheDrawingAtEverySizePanAndZoom) {
  struct Case {
    const char* name;
    ProbeView view;
  };
  const Case cases[] = {
      {"default window", {800, 600, 0.0f, 0.0f, 20.0f, 10.0f, 5.0f}},
      {"panned", {800, 600, 3.5f, -1.25f, 20.0f, 10.0f, 5.0f}},
      {"zoomed in", {800, 600, 0.0f, 0.0f, 4.4f, 10.0f, 5.0f}},
      {"wide and zoomed out", {1920, 600, -2.0f, 1.0f, 60.0f, 0.0f, 0.0f}},
      {"tall", {300, 1000, 0.5f, 0.5f, 14.0f, -3.0f, 2.0f}},
      {"4k", {3840, 2160, 0.0f, 0.0f, 20.0f, 10.0f, 5.0f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (int px : {0, 1, c.view.width / 3, c.view.width - 1}) {
      for (int py : {0, c.view.height / 2, c.view.height - 1}) {
        double x = 0.0, y = 0.0;
        screenToData(c.view, px, py, x, y);
        double sx = 0.0, sy = 0.0;
        dataToScreen(c.view, x, y, sx, sy);
        // The data point lies at the centre of the pixel.
        EXPECT_NEAR(sx, px + 0.5, 1e-6);
        EXPECT_NEAR(sy, py + 0.5, 1e-6);
      }
    }
  }
  // The eye looks at the data point below it: the centre of an even window is half a pixel from it.
  ProbeView view{800, 600, 1.0f, 2.0f, 20.0f, 10.0f, 5.0f};
  double x = 0.0, y = 0.0;
  screenToData(view, 400, 300, x, y);
  const double pixel = 2.0 * 20.0 * std::tan(22.5 * M_PI / 180.0) / 600.0; // world units per pixel
  EXPECT_NEAR(x, 10.0 - 1.0 + 0.5 * pixel, 1e-9);
  EXPECT_NEAR(y, 2.0 + 5.0 - 0.5 * pixel, 1e-9);
  // Data x grows to the right of the screen and y upwards.
  double x2 = 0.0, y2 = 0.0;
  screenToData(view, 500, 200, x2, y2);
  EXPECT_NEAR(x2 - x, 100 * pixel, 1e-9);
  EXPECT_NEAR(y2 - y, 100 * pixel, 1e-9);
}

TEST(ProbeTest, ReadsTheNearestVertexAtTheStepShown) {
  // 11 x 6 vertices on 0..10 x 0..5; velocity (t + 1, -x), pressure x + 100 t, temperature y.
  auto dataset = buildMemoryDataset(11, 6, 2, rectilinear(11, 6, 0.0f, 10.0f, 0.0f, 5.0f),
                                    [](int t, int, int, const float* p, float* r) {
                                      r[0] = static_cast<float>(t + 1);
                                      r[1] = -p[0];
                                      r[2] = 0.0f;
                                      r[3] = p[0] + 100.0f * t;
                                      r[4] = p[1];
                                    });
  ProbeReading r;
  ASSERT_TRUE(probeAt(*dataset, 1, 3.4, 1.6, r));
  EXPECT_EQ(r.x, 3.4);
  EXPECT_EQ(r.y, 1.6);
  EXPECT_EQ(r.vertex, 2 * 11 + 3); // vertex (3, 2)
  EXPECT_FLOAT_EQ(r.pressure, 103.0f);
  EXPECT_FLOAT_EQ(r.temperature, 2.0f);
  EXPECT_FLOAT_EQ(r.velocityX, 2.0f);
  EXPECT_FLOAT_EQ(r.velocityY, -3.0f);
  EXPECT_FLOAT_EQ(r.speed, std::sqrt(13.0f));
  ASSERT_TRUE(probeAt(*dataset, 0, 10.0, 5.0, r)); // on the border
  EXPECT_FLOAT_EQ(r.pressure, 10.0f);

  EXPECT_FALSE(probeAt(*dataset, 0, -0.1, 1.0, r));
  EXPECT_FALSE(probeAt(*dataset, 0, 5.0, 5.01, r));
  EXPECT_FALSE(probeAt(*dataset, 0, NAN, 1.0, r));
  EXPECT_FALSE(probeAt(*dataset, 2, 5.0, 1.0, r)); // no such step
  Dataset empty;
  EXPECT_FALSE(probeAt(empty, 0, 0.0, 0.0, r));

  ASSERT_TRUE(probeAt(*dataset, 1, 3.4, 1.6, r));
  const std::vector<std::string> lines = probeLines(r);
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0], "x 3.4  y 1.6");
  EXPECT_EQ(lines[1], "Pressure 103");
  EXPECT_EQ(lines[2], "Temperature 2");
  EXPECT_EQ(lines[3], "speed 3.6056");
  EXPECT_EQ(lines[4], "velocity (2, -3)");
}

// Values without data read "no data"; a scalar the file does not have gets no line; the speed is
// the velocity's magnitude wherever the file's scalars put it.
TEST(ProbeTest, SaysNoDataAndShowsTheScalarsTheDatasetHas) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  auto withHole = buildMemoryDataset(3, 3, 1, rectilinear(3, 3, 0.0f, 2.0f, 0.0f, 2.0f),
                                     [nan](int, int i, int, const float*, float* r) {
                                       r[0] = i == 2 ? nan : 3.0f;
                                       r[1] = i == 2 ? nan : 4.0f;
                                       r[2] = 0.0f;
                                       r[3] = i == 2 ? nan : 1.0f;
                                       r[4] = 7.0f;
                                     });
  ProbeReading r;
  ASSERT_TRUE(probeAt(*withHole, 0, 1.9, 1.0, r));
  EXPECT_EQ(probeLines(r), (std::vector<std::string>{"x 1.9  y 1", "Pressure no data", "Temperature 7", "speed no data",
                                                     "velocity no data"}));
  ASSERT_TRUE(probeAt(*withHole, 0, 0.1, 1.0, r));
  EXPECT_EQ(probeLines(r)[1], "Pressure 1");
  EXPECT_EQ(probeLines(r)[3], "speed 5");

  for (int scalars : {0, 1, 4}) {
    SCOPED_TRACE(std::to_string(scalars) + " scalars");
    auto dataset = buildMemoryDatasetWithScalars(3, 3, 1, scalars, rectilinear(3, 3, 0.0f, 2.0f, 0.0f, 2.0f),
                                                 [scalars](int, int, int, const float*, float* r) {
                                                   r[0] = 3.0f;
                                                   r[1] = 4.0f;
                                                   r[2] = 0.0f;
                                                   for (int s = 0; s < scalars; ++s)
                                                     r[3 + s] = 10.0f + static_cast<float>(s);
                                                 });
    ASSERT_TRUE(probeAt(*dataset, 0, 1.0, 1.0, r));
    std::vector<std::string> expected = {"x 1  y 1"};
    if (scalars >= 1)
      expected.emplace_back("Pressure 10");
    if (scalars >= 2)
      expected.emplace_back("Temperature 11");
    expected.emplace_back("speed 5");
    expected.emplace_back("velocity (3, 4)");
    EXPECT_EQ(probeLines(r), expected);
  }
}

} // namespace
