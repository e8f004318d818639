// Streamline lengths that follow the domain's size: the length scale, the step, the spacing a load
// derives, and that a domain of any size then gets the demos' picture, as many lines as a 10-unit
// domain, not one or none.

#include "streamlines/domain_spacing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "streamlines/compute_streamlines.h"
#include "streamlines/proximity_grid.h"
#include "streamlines/streamline_store.h"
#include "streamlines/tracer.h"
#include "tests/support/memory_dataset.h"

namespace {

DomainBox box(float x0, float y0, float width, float height) {
  DomainBox b;
  b.xmin = x0;
  b.ymin = y0;
  b.xmax = x0 + width;
  b.ymax = y0 + height;
  return b;
}

TEST(DomainSpacing, LengthsFollowTheDomainsSize) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* name;
    DomainBox box;
    double scale;
    float dsep, dtest;
  };
  const Case cases[] = {
      {"the demos' 10 x 10", box(0, 0, 10, 10), 1.0, 0.6f, 0.5f},
      {"the double gyre's 20 x 10", box(0, 0, 20, 10), std::sqrt(2.0), 0.85f, 0.71f},
      {"a channel of 20 x 4", box(0, 0, 20, 4), std::sqrt(80.0) / 10, 0.54f, 0.45f},
      {"0.1 x 0.05 far off", box(1000, 2000, 0.1f, 0.05f), 0.1 * std::sqrt(0.5) / 10, 0.0042f, 0.0035f},
      {"1000 x 1000", box(0, 0, 1000, 1000), 100.0, 60.0f, 50.0f},
      {"long and narrow: four times its width", box(0, 0, 100, 1), 0.4, 0.24f, 0.2f},
      {"decreasing coordinates", box(10, 10, -20, -10), std::sqrt(2.0), 0.85f, 0.71f},
      {"a line: its length", box(0, 0, 0, 5), 0.5, 0.3f, 0.25f},
      {"a point", box(3, 3, 0, 0), 1.0, 0.6f, 0.5f},
      {"not finite", box(0, 0, nan, 5), 1.0, 0.6f, 0.5f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Boxes far from the origin are what their float corners make them, to a part in a thousand.
    EXPECT_NEAR(domainLengthScale(c.box), c.scale, 1e-3 * c.scale);
    const DomainSpacing spacing = spacingForDomain(c.box);
    EXPECT_FLOAT_EQ(spacing.dsep, c.dsep);
    EXPECT_FLOAT_EQ(spacing.dtest, c.dtest);
    EXPECT_NEAR(streamlineStep(c.box), kStreamlineStep * c.scale, 1e-3 * kStreamlineStep * c.scale);
  }
  // The demos' domain keeps the step and the line proximity to the bit.
  EXPECT_EQ(streamlineStep(box(0, 0, 10, 10)), kStreamlineStep);
  EXPECT_EQ(lineProximity(kStreamlineStep), kLineProximity);
  EXPECT_FLOAT_EQ(lineProximity(0.4f), 1.0f);
  EXPECT_FLOAT_EQ(roundToTwoDigits(0.0042426), 0.0042f);
  EXPECT_FLOAT_EQ(roundToTwoDigits(84.85), 85.0f);
}

// A uniform, slightly turning flow on 10 x 5, on the same shape a hundred times smaller and far
// from the origin, and a hundred times larger, each with the spacing derived for it: every method
// gives about the same picture, scaled.
TEST(DomainSpacing, EveryDomainSizeGetsTheSamePicture) {
  struct Case {
    const char* name;
    float x0, y0, size;
  };
  const Case cases[] = {{"10 x 5", 0, 0, 10}, {"0.1 x 0.05 far off", 1000, 2000, 0.1f}, {"1000 x 500", 0, 0, 1000}};
  int reference[3] = {0, 0, 0};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto dataset = makeMemoryDataset(41, 21, 1, rectilinear(41, 21, c.x0, c.x0 + c.size, c.y0, c.y0 + c.size / 2),
                                     [](int, int, int j, float& u, float& v, float& w) {
                                       u = 1.0f;
                                       v = 0.02f * static_cast<float>(j - 10);
                                       w = 0.0f;
                                     });
    const DomainBox domain = domainBox(dataset->grid);
    const DomainSpacing spacing = spacingForDomain(domain);
    StreamlineSettings settings;
    settings.timeStepCount = 1;
    settings.dsep = spacing.dsep;
    settings.dtest = spacing.dtest;
    StreamlineStart start;
    std::vector<std::string> messages;
    ASSERT_TRUE(planStreamlines(*dataset, settings, start, messages));
    EXPECT_TRUE(messages.empty()) << messages.front();
    EXPECT_FLOAT_EQ(start.step, streamlineStep(domain));
    const StepStreamlines sets = computeStepStreamlines(*dataset, nullptr, start, settings.dtest, settings.dsep, 0);
    const int counts[3] = {static_cast<int>(sets.euler->lines.size()), static_cast<int>(sets.rungeKutta->lines.size()),
                           static_cast<int>(sets.evenlySpaced->lines.size())};
    // Lines of at least a few points: the steps fit the domain.
    int longLines = 0;
    for (const Streamline* line : sets.evenlySpaced->lines)
      longLines += line->points.size() >= 20;
    EXPECT_GT(longLines, 10);
    for (int m = 0; m < 3; ++m) {
      if (&c == cases) {
        reference[m] = counts[m];
        EXPECT_GT(counts[m], 5) << "method " << m;
      } else {
        EXPECT_NEAR(counts[m], reference[m], 0.2 * reference[m] + 2) << "method " << m;
      }
    }
  }
}

} // namespace
