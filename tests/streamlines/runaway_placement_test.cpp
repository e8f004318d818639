// Evenly spaced placements that could run without end: a dtest so small that lines crowd to it
// makes the proximity tests visit ever more points. The work limit ends such a placement, a
// spacing far below any use is refused before it starts, and a cancel ends one at once.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "streamlines/compute_streamlines.h"
#include "streamlines/domain.h"
#include "streamlines/evenly_spaced.h"
#include "streamlines/streamline_store.h"
#include "streamlines/tracer.h"
#include "tests/support/memory_dataset.h"

namespace {

// 40 x 20 vertices one unit apart: a vortex around (20, 10) under a small drift.
std::unique_ptr<Dataset> vortex() {
  return makeMemoryDataset(40, 20, 1, rectilinear(40, 20, 0, 39, 0, 19),
                           [](int, int i, int j, float& u, float& v, float& w) {
                             u = 10.0f - static_cast<float>(j) + 0.3f;
                             v = 0.5f * (static_cast<float>(i) - 20.0f);
                             w = 0;
                           });
}

TEST(RunawayPlacement, TheWorkLimitEndsAPlacementWhoseLinesCrowd) {
  auto dataset = vortex();
  const DomainBox box = domainBox(dataset->grid);
  const Point3 centre{box.centerX(), box.centerY(), 0};
  struct Case {
    const char* name;
    float dtest;
    PlacementEnd end;
  };
  const Case cases[] = {
      // Without a limit this placement runs for many minutes.
      {"dtest 1e-5", 1e-5f, PlacementEnd::WorkLimit},
      {"dtest a hundredth of dsep", 0.006f, PlacementEnd::WorkLimit},
      // The default spacing needs a few million visits: it completes under the same limit.
      {"the default dtest", 0.5f, PlacementEnd::Complete},
  };
  constexpr long long kLimit = 20000000;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StreamlineSet set(dataset.get());
    PlacementOptions options;
    options.maxVisits = kLimit;
    const PlacementResult result = placeEvenlySpaced(set, centre, c.dtest, 0.6f, kStreamlineStep, options);
    EXPECT_EQ(result.end, c.end);
    EXPECT_FALSE(set.lines.empty());
    if (c.end == PlacementEnd::WorkLimit) {
      // It ends at the first look after the limit: within one line's tests of it.
      EXPECT_GE(result.visits, kLimit);
      EXPECT_LT(result.visits, 2 * kLimit);
    } else {
      EXPECT_LT(result.visits, kLimit);
    }
  }
  // The log says so, once, with the step.
  const auto messages = placementMessages({PlacementEnd::Complete, PlacementEnd::WorkLimit}, kStreamlineBudgetBytes);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0], "Evenly spaced streamlines stopped at their share of the work limit (4000 million proximity "
                         "tests) in 1 of 2 time steps (first: 2); a larger dtest needs less.");
}

TEST(RunawayPlacement, ADtestBelowAHundredthOfDsepIsRefusedBeforeItStarts) {
  const DomainBox box{0, 39, 0, 19};
  struct Case {
    float dsep, dtest;
    bool accepted;
  };
  const Case cases[] = {{0.6f, 0.006f, true}, {0.6f, 0.0059f, false}, {0.6f, 1e-5f, false}, {6.0f, 0.06f, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dtest);
    std::string reason;
    EXPECT_EQ(checkSpacing(c.dsep, c.dtest, box, reason), c.accepted) << reason;
    if (!c.accepted) {
      EXPECT_NE(reason.find("must be at least 0.01 of dsep"), std::string::npos) << reason;
    }
  }
}

TEST(RunawayPlacement, ACancelEndsACrowdingPlacementFromAnotherThread) {
  auto dataset = vortex();
  const DomainBox box = domainBox(dataset->grid);
  std::atomic<bool> cancel{false};
  PlacementOptions options;
  options.cancel = &cancel;
  StreamlineSet set(dataset.get());
  std::thread canceller([&cancel] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    cancel.store(true);
  });
  // No work limit: only the cancel can end it in the time of a test.
  const PlacementResult result =
      placeEvenlySpaced(set, Point3{box.centerX(), box.centerY(), 0}, 1e-5f, 0.6f, kStreamlineStep, options);
  canceller.join();
  EXPECT_TRUE(cancel.load());
  EXPECT_NE(result.end, PlacementEnd::WorkLimit);
}

} // namespace
