// The flow settings made concrete for a dataset: the defaults the data gives, the refusals of the
// exports (one line each), times typed as floats that are a step's time, and the display's seeds.

#include <gtest/gtest.h>

#include <cmath>

#include "compute/flow_computation.h"
#include "compute/flow_settings.h"
#include "state/framework.h"
#include "tests/flow/flow_fixture.h"
#include "tests/support/fixture.h"

namespace {

// Checks how unset and typed flow settings become concrete times, lattice sizes and seeds. Each
// test writes plain fields on the framework, hands it with the field of a small 11 x 6 dataset, or
// the field's box, to a resolver and reads the result. An empty string from a resolver means
// accepted, other text is the refusal. Settings stay on the framework between calls, so later
// checks in a test start from what earlier ones left.
class FlowSettingsTest : public FrameworkTest {
protected:
  FlowSettingsTest()
      : dataset_(makeFlowDataset(11, 6, {0.0, 0.1, 0.2, 0.3}, rectilinear(11, 6, 0, 10, 0, 5),
                                 [](double, double, double, double& u, double& v) {
                                   u = 1.0;
                                   v = 0.0;
                                 })),
        flow_(*dataset_) {}
  // Declared before flow_, which is built from it: members are constructed in this order and
  // destroyed in reverse.
  std::unique_ptr<Dataset> dataset_;
  FlowData flow_;
};

TEST_F(FlowSettingsTest, PathTimesDefaultToTheDataAndAreCheckedAgainstIt) {
  PathSpan span;
  EXPECT_EQ(resolvePathSpan(framework, flow_.field, true, 3, span), "");
  EXPECT_EQ(span.start, 0.0);
  EXPECT_EQ(span.end, 0.3);
  EXPECT_NEAR(span.interval, 0.1, 1e-12);
  // 0.3 typed is 0.30000001 as a float, after the last step's time: it is that time.
  framework.pathStart = 0.3f;
  // An end before the start is accepted: the span runs backwards. Both results must equal the
  // doubles 0.3 and 0.1 exactly, with no float rounding left.
  framework.pathEnd = 0.1f;
  EXPECT_EQ(resolvePathSpan(framework, flow_.field, false, 3, span), "");
  EXPECT_EQ(span.start, 0.3);
  EXPECT_EQ(span.end, 0.1);

  // NAN leaves a setting unset, so its default applies. In the last case 0.3 / 1e-9 is about 3e8
  // releases for one seed alone, far above 1e7.
  const struct {
    const char* name;
    float start, end, interval;
    bool streaks;
    const char* message;
  } cases[] = {
      {"start after the data", 0.5f, NAN, NAN, false, "pathStart 0.5 lies outside the data's time range 0 to 0.3"},
      {"end before the data", NAN, -1.0f, NAN, false, "pathEnd -1 lies outside the data's time range 0 to 0.3"},
      {"zero duration", 0.2f, 0.2f, NAN, false, "pathStart and pathEnd are both 0.2: a zero duration"},
      {"too many releases", NAN, NAN, 1e-9f, true, "at most 1e+07 are traced"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // All three are written for each case, so NAN also clears what the case before had set.
    framework.pathStart = c.start;
    framework.pathEnd = c.end;
    framework.releaseInterval = c.interval;
    const std::string problem = resolvePathSpan(framework, flow_.field, c.streaks, 3, span);
    EXPECT_NE(problem.find(c.message), std::string::npos) << problem;
    EXPECT_EQ(problem.find('\n'), std::string::npos);
  }
}

TEST_F(FlowSettingsTest, TheFtleDefaultsToTheShownTimeTheLastStepAndTheGridsOwnLattice) {
  FtleRequest request;
  EXPECT_EQ(resolveFtle(framework, flow_.field, 0.1, request), "");
  EXPECT_EQ(request.start, 0.1);
  EXPECT_NEAR(request.duration, 0.2, 1e-12);
  EXPECT_EQ(request.ni, 11);
  EXPECT_EQ(request.nj, 6);
  framework.ftleStart = 0.3f;
  framework.ftleDuration = -0.3f; // back to the first step's time, exactly
  framework.ftleResolutionX = 40;
  framework.ftleResolutionY = 20;
  EXPECT_EQ(resolveFtle(framework, flow_.field, 0.1, request), "");
  EXPECT_EQ(request.start, 0.3);
  // Exact only if the duration became the double -0.3: the float as typed would leave about
  // -1.2e-8.
  EXPECT_EQ(request.start + request.duration, 0.0);
  EXPECT_EQ(request.ni, 40);

  const struct {
    const char* name;
    float start, duration;
    const char* message;
  } cases[] = {
      {"zero duration", 0.1f, 0.0f, "ftleDuration is 0 (from 0.1): a zero duration"},
      {"a duration past the data", 0.1f, 1.0f, "the FTLE's end time (ftleStart + ftleDuration) 1.1 lies outside"},
      {"a start before the data", -0.5f, 0.1f, "ftleStart -0.5 lies outside the data's time range 0 to 0.3"},
      {"from the last step to the last step", 0.3f, NAN, "a zero duration"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    framework.ftleStart = c.start;
    framework.ftleDuration = c.duration;
    const std::string problem = resolveFtle(framework, flow_.field, 0.0, request);
    EXPECT_NE(problem.find(c.message), std::string::npos) << problem;
  }
}

TEST_F(FlowSettingsTest, TheDisplaysSeedsComeFromTheRakeOrTheClicks) {
  const DomainBox box = flow_.field.box();
  std::vector<Seed> seeds = displaySeeds(framework, box);
  ASSERT_EQ(seeds.size(), 10u);
  // With no rake set, the seeds stand on the vertical middle line of the 10 x 5 box, a tenth of
  // its height (0.5) from bottom and top.
  EXPECT_DOUBLE_EQ(seeds.front().x, 5.0);
  EXPECT_DOUBLE_EQ(seeds.front().y, 0.5);
  EXPECT_DOUBLE_EQ(seeds.back().y, 4.5);
  framework.rakeStartX = 1.0f;
  framework.rakeStartY = 1.0f;
  framework.rakeEndX = 3.0f;
  framework.rakeEndY = 2.0f;
  framework.rakeCount = 3;
  seeds = displaySeeds(framework, box);
  ASSERT_EQ(seeds.size(), 3u);
  EXPECT_DOUBLE_EQ(seeds[1].x, 2.0);
  EXPECT_DOUBLE_EQ(seeds[1].y, 1.5);
  framework.rakeCount = 1;
  EXPECT_DOUBLE_EQ(displaySeeds(framework, box)[0].x, 2.0) << "one seed: the rake's middle";
  framework.seedSource = 1;
  // The rake is still set but no longer counts: without a click there are no seeds.
  EXPECT_TRUE(displaySeeds(framework, box).empty());
  framework.clickedSeeds = {Point3{7.0f, 2.0f, 0.0f}};
  seeds = displaySeeds(framework, box);
  ASSERT_EQ(seeds.size(), 1u);
  EXPECT_DOUBLE_EQ(seeds[0].x, 7.0);
}

} // namespace
