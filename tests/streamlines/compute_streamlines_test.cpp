// computeStreamlines: the adapter between the Framework and the streamline methods.

#include <gtest/gtest.h>

#include <filesystem>
#include <utility>

#include "base/progress.h"
#include "compute/streamline_computation.h"
#include "dataset/loader.h"
#include "state/framework.h"
#include "streamlines/compute_streamlines.h"
#include "streamlines/domain.h"
#include "streamlines/streamline_store.h"
#include "tests/support/fixture.h"
#include "tests/support/memory_dataset.h"

namespace {

// Flow turning with the time step, so every step has its own lines.
std::unique_ptr<Dataset> turningFlow(int steps) {
  return makeMemoryDataset(21, 11, steps, rectilinear(21, 11, -5, 5, 2, 7),
                           [](int t, int i, int, float& u, float& v, float& w) {
                             u = 1.0f;
                             v = 0.2f * t + 0.01f * i;
                             w = 0.0f;
                           });
}

using ComputeStreamlines = FrameworkTest;

TEST_F(ComputeStreamlines, FillsEveryTimeStepWithAllThreeMethods) {
  framework.dataset = turningFlow(3);
  framework.timeStepCount = 3;
  computeStreamlines();
  const StreamlineStore& store = *framework.streamlines;
  ASSERT_EQ(store.eulerSets.size(), 3u);
  ASSERT_EQ(store.rungeKuttaSets.size(), 3u);
  ASSERT_EQ(store.evenlySpacedSets.size(), 3u);
  EXPECT_EQ(framework.seedPoints.size(), 25u);
  // Seeds start at the box corner (-5, 2), not at the origin.
  EXPECT_EQ(framework.seedPoints[0].x, -5.0f);
  EXPECT_EQ(framework.seedPoints[0].y, 2.0f);
  for (int t = 0; t < 3; ++t) {
    SCOPED_TRACE(t);
    EXPECT_EQ(store.eulerSets[t]->lines.size(), 25u);
    EXPECT_EQ(store.rungeKuttaSets[t]->lines.size(), 25u);
    EXPECT_GT(store.evenlySpacedSets[t]->lines.size(), 5u);
    // Each step follows its own field: the Euler line from seed (-3, 4) rises more with every t.
    const auto& line = store.eulerSets[t]->lines[11]->points;
    ASSERT_GT(line.size(), 10u);
    if (t > 0) {
      const auto& before = store.eulerSets[t - 1]->lines[11]->points;
      EXPECT_GT(line[10].y - line[0].y, before[10].y - before[0].y);
    }
  }
  // The dataset is left at the last time step.
  EXPECT_EQ(framework.dataset->current[0], framework.dataset->series[0][2]);
}

TEST_F(ComputeStreamlines, LeavesTheStoreAsItIsWithoutDataOrTimeSteps) {
  struct Case {
    const char* name;
    std::function<void()> prepare;
  };
  const Case cases[] = {
      {"no dataset", [] {}},
      {"dataset without time steps", [] { framework.dataset = std::make_unique<Dataset>(); }},
      {"timeStepCount 0", [] { framework.dataset = turningFlow(2); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    framework.restoreDefaults();
    c.prepare();
    framework.streamlines->eulerSets.push_back(std::make_unique<StreamlineSet>(nullptr));
    computeStreamlines();
    EXPECT_EQ(framework.streamlines->eulerSets.size(), 1u);
    EXPECT_TRUE(framework.streamlines->evenlySpacedSets.empty());
  }
}

TEST_F(ComputeStreamlines, RefusedSpacingLogsOnceAndKeepsTheOtherMethods) {
  struct Case {
    const char* name;
    float dsep, dtest;
  };
  const Case cases[] = {{"dsep 0", 0, 0.5f}, {"dtest above dsep", 0.4f, 0.5f}, {"dsep too small", 1e-4f, 1e-4f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    framework.restoreDefaults();
    framework.dataset = turningFlow(2);
    framework.timeStepCount = 2;
    framework.dsep = c.dsep;
    framework.dtest = c.dtest;
    computeStreamlines();
    const StreamlineStore& store = *framework.streamlines;
    ASSERT_EQ(store.evenlySpacedSets.size(), 2u);
    for (const auto& set : store.evenlySpacedSets)
      EXPECT_TRUE(set->lines.empty());
    EXPECT_EQ(store.eulerSets.at(1)->lines.size(), 25u);
    // One new line on top of the initial log.
    EXPECT_EQ(framework.logText.rfind("Evenly spaced streamlines not placed: ", 0), 0u) << framework.logText;
    EXPECT_EQ(framework.logText.find("\r\n") + 2 + std::string(kInitialLogText).size(), framework.logText.size());
  }
}

TEST_F(ComputeStreamlines, RebuildsAreIdenticalAndReportProgress) {
  static std::vector<int> done;
  done.clear();
  setProgressSink([](const char*, int d, int total) {
    EXPECT_EQ(total, 4);
    done.push_back(d);
  });
  framework.dataset = turningFlow(4);
  framework.timeStepCount = 4;
  framework.dsep = 0.3f;
  framework.dtest = 0.2f;
  computeStreamlines();
  auto snapshot = [] {
    std::vector<float> all;
    for (auto* list : {&framework.streamlines->eulerSets, &framework.streamlines->rungeKuttaSets,
                       &framework.streamlines->evenlySpacedSets}) {
      for (const auto& set : *list) {
        all.push_back(-1.0f);
        for (const Streamline* line : set->lines) {
          for (const Point3& p : line->points)
            all.insert(all.end(), {p.x, p.y, p.z});
          all.insert(all.end(), line->widths.begin(), line->widths.end());
        }
      }
    }
    return all;
  };
  const std::vector<float> first = snapshot();
  computeStreamlines();
  EXPECT_EQ(snapshot(), first);
  setProgressSink(nullptr);
  EXPECT_EQ(done, (std::vector<int>{1, 2, 3, 4, 1, 2, 3, 4}));
}

TEST_F(ComputeStreamlines, LargeSeedGridIsLoweredWithAMessage) {
  framework.dataset = turningFlow(1);
  framework.timeStepCount = 1;
  framework.seedGridSize = 1000;
  computeStreamlines();
  EXPECT_EQ(framework.seedPoints.size(), 100u * 100u);
  EXPECT_EQ(framework.streamlines->eulerSets.at(0)->lines.size(), 100u * 100u);
  EXPECT_NE(framework.logText.find("Seed grid of 1000 per axis lowered to 100."), std::string::npos);
}

TEST_F(ComputeStreamlines, ASeedGridBelowOneIsRaisedWithAMessage) {
  framework.dataset = turningFlow(1);
  framework.timeStepCount = 1;
  for (int size : {0, -3}) {
    SCOPED_TRACE(size);
    framework.seedGridSize = size;
    computeStreamlines();
    // One seed, in the middle, and its Euler and Runge-Kutta lines: not silently none.
    EXPECT_EQ(framework.seedPoints.size(), 1u);
    EXPECT_EQ(framework.streamlines->eulerSets.at(0)->lines.size(), 1u);
    EXPECT_NE(framework.logText.find("Seed grid of " + std::to_string(size) + " per axis raised to 1."),
              std::string::npos);
  }
}

// The lines from the seeds share the memory budget with the steps: a seed grid of 40 x 40 may
// take up to 5.1 MB a step, 15.4 MB for three steps.
TEST_F(ComputeStreamlines, LinesFromTheSeedsAreTracedOnlyWithinTheMemoryBudget) {
  for (const auto& [budget, traced] : {std::pair<int, bool>{10, false}, {20, true}}) {
    SCOPED_TRACE(budget);
    framework.restoreDefaults();
    framework.dataset = turningFlow(3);
    framework.timeStepCount = 3;
    framework.seedGridSize = 40;
    framework.memoryBudget = budget;
    computeStreamlines();
    const StreamlineStore& store = *framework.streamlines;
    ASSERT_EQ(store.eulerSets.size(), 3u);
    for (int t = 0; t < 3; ++t) {
      EXPECT_EQ(store.eulerSets[t]->lines.size(), traced ? 1600u : 0u);
      EXPECT_EQ(store.rungeKuttaSets[t]->lines.size(), traced ? 1600u : 0u);
      EXPECT_GT(store.evenlySpacedSets[t]->lines.size(), 5u) << "the evenly spaced lines do not depend on it";
    }
    EXPECT_EQ(framework.logText.find("Euler and Runge-Kutta streamlines not traced: those of 3 time steps need up "
                                     "to 15 MB, more than the 10 MB the memory budget leaves beside the steps") !=
                  std::string::npos,
              !traced)
        << framework.logText;
  }
}

TEST(StreamlineShares, DoNotDependOnTheStepsReadSoFar) {
  // A dataset of 20 steps of which 5 are read, as a load cancelled at 5 of 20 leaves it: each
  // step's share of the budgets is that of a step of 20, as when every step is read.
  TempDir dir;
  writeRotation(dir.file("rotation"), 30, 10.0f, 20);
  StreamlineSettings settings;
  settings.timeStepCount = 20;
  settings.budgetBytes = 64LL * 1024 * 1024;
  long shares[2] = {0, 0};
  long long visits[2] = {0, 0};
  for (int read : {20, 5}) {
    SCOPED_TRACE(read);
    Dataset data;
    DatasetFiles files;
    testing::internal::CaptureStdout();
    ASSERT_TRUE(openDatasetFiles(data, (dir.file("rotation") + "/").c_str(), files));
    struct Quiet : StepReadListener {
      void log(const std::string&) override {}
      void stepRead(int, const std::string&, const std::string&) override {}
    } quiet;
    readTimeSteps(data, files, 0, read, quiet, nullptr);
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(data.readSteps(), read);
    StreamlineStart start;
    std::vector<std::string> messages;
    ASSERT_TRUE(planStreamlines(data, settings, start, messages));
    shares[read == 5] = start.maxSpacedPoints;
    visits[read == 5] = start.maxSpacedVisits;
  }
  EXPECT_EQ(shares[1], shares[0]);
  EXPECT_EQ(visits[1], visits[0]);
  EXPECT_EQ(visits[0], kStreamlineWorkBudget / 20);
}

TEST_F(ComputeStreamlines, WorksOnALoadedFixtureDataset) {
  TempDir dir;
  std::filesystem::create_directories(dir.file("dat"));
  writeRotation(dir.file("dat/rotation"), 30, 10.0f, 2);
  ScopedWorkingDirectory cwd(dir.path());
  char path[kPathBufferSize];
  ASSERT_TRUE(formatDatasetPath("rotation", path));
  framework.loadDataset(path);
  ASSERT_EQ(framework.dataset->stepCount, 2);
  framework.timeStepCount = framework.dataset->stepCount;
  computeStreamlines();
  ASSERT_EQ(framework.streamlines->evenlySpacedSets.size(), 2u);
  EXPECT_GT(framework.streamlines->evenlySpacedSets[1]->lines.size(), 20u);
  EXPECT_EQ(framework.streamlines->rungeKuttaSets[1]->lines.size(), 25u);
}

// Both halves of the budget: the estimate refuses spacings before anything is computed, naming
// the smallest dsep that fits, and a computation that still reaches it stops with complete sets
// before it and empty ones after it.
TEST(StreamlineBudget, RefusesNamingTheSmallestDsepThatFits) {
  DomainBox box;
  box.xmin = 0;
  box.xmax = 20;
  box.ymin = 0;
  box.ymax = 10;
  StreamlineSettings settings;
  settings.timeStepCount = 100;
  settings.dsep = 0.0251f;
  settings.dtest = 0.0125f;
  std::string reason;
  ASSERT_FALSE(checkStreamlineBudget(box, settings, reason));
  EXPECT_EQ(reason.rfind("Evenly spaced streamlines not placed: dsep 0.0251 needs about ", 0), 0u) << reason;
  EXPECT_NE(reason.find("for 100 time steps, more than the 512 MB budget"), std::string::npos) << reason;
  EXPECT_EQ(reason.find('\n'), std::string::npos);
  const std::size_t at = reason.find("the smallest dsep that fits is ");
  ASSERT_NE(at, std::string::npos) << reason;
  const float smallest = std::stof(reason.substr(at + 31));
  // The value named fits, and only just: a dsep 1 % smaller does not.
  settings.dsep = smallest;
  settings.dtest = smallest / 2;
  EXPECT_TRUE(checkStreamlineBudget(box, settings, reason)) << reason;
  EXPECT_LE(estimateStreamlineBytes(box, settings), kStreamlineBudgetBytes);
  settings.dsep = smallest * 0.99f;
  EXPECT_FALSE(checkStreamlineBudget(box, settings, reason));
  // The estimate grows with the steps: one step takes a dsep a hundred times smaller.
  settings.timeStepCount = 1;
  settings.dsep = smallest / 90;
  settings.dtest = settings.dsep / 2;
  EXPECT_TRUE(checkStreamlineBudget(box, settings, reason)) << reason;
  // The defaults on the demo box pass, and so do the spacings down to 0.075.
  settings.timeStepCount = 100;
  settings.dsep = 0.075f;
  settings.dtest = 0.0625f;
  EXPECT_TRUE(checkStreamlineBudget(box, settings, reason)) << reason;
}

TEST(StreamlineBudget, ComputationThatReachesItStopsCleanly) {
  // Flow converging on the middle line of the box: lines crowd together down to dtest, far
  // denser than the estimate's lines dsep apart, so a budget the estimate just meets is reached.
  auto dataset = makeMemoryDataset(81, 41, 3, rectilinear(81, 41, 0, 20, 0, 10),
                                   [](int t, int, int j, float& u, float& v, float& w) {
                                     u = 1.0f;
                                     v = -(0.4f + 0.1f * t) * (static_cast<float>(j) / 4.0f - 5.0f);
                                     w = 0.0f;
                                   });
  StreamlineSettings settings;
  settings.timeStepCount = 3;
  settings.dsep = 0.6f;
  settings.dtest = 0.05f;
  settings.budgetBytes = static_cast<long long>(estimateStreamlineBytes(domainBox(dataset->grid), settings)) + 1;
  std::string reason;
  ASSERT_TRUE(checkStreamlineBudget(domainBox(dataset->grid), settings, reason)) << reason;
  StreamlineStore store;
  std::vector<Point3> seeds;
  std::vector<std::string> messages;
  const StreamlineStatus status = computeStreamlinesFor(*dataset, settings, store, seeds, messages);
  ASSERT_EQ(status, StreamlineStatus::BudgetReached);
  ASSERT_EQ(store.evenlySpacedSets.size(), 3u);
  ASSERT_EQ(store.eulerSets.size(), 3u);
  long points = 0;
  for (const auto& set : store.evenlySpacedSets) {
    for (const auto& line : set->owned)
      points += static_cast<long>(line->points.size());
  }
  // Every step has its own equal share of the budget, so each keeps lines of its own, and the
  // budget holds to within the one line per step that was traced when its share was reached.
  for (const auto& set : store.evenlySpacedSets)
    EXPECT_FALSE(set->lines.empty());
  const long long eulerBytes = 3LL * 2 * 25 * 100 * kBytesPerTracedPoint;
  EXPECT_LE(points * kBytesPerSpacedPoint + eulerBytes, settings.budgetBytes + 3 * 101 * kBytesPerSpacedPoint);
  EXPECT_EQ(store.eulerSets[2]->lines.size(), 25u);
  ASSERT_FALSE(messages.empty());
  EXPECT_EQ(messages.back().rfind("Evenly spaced streamlines stopped at their share of the ", 0), 0u)
      << messages.back();
  EXPECT_NE(messages.back().find(" MB memory budget in "), std::string::npos) << messages.back();
}

TEST(StreamlineBudget, StillFieldSaysOnceThatItHasNoFlow) {
  auto dataset = makeMemoryDataset(11, 11, 2, rectilinear(11, 11, 0, 10, 0, 10), uniformVelocity(0, 0));
  StreamlineSettings settings;
  settings.timeStepCount = 2;
  StreamlineStore store;
  std::vector<Point3> seeds;
  std::vector<std::string> messages;
  EXPECT_EQ(computeStreamlinesFor(*dataset, settings, store, seeds, messages), StreamlineStatus::Complete);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0], "Evenly spaced streamlines: the field has no flow to trace in 2 of 2 time steps.");
  for (const auto& set : store.evenlySpacedSets)
    EXPECT_TRUE(set->lines.empty());
}

} // namespace
