// The worker threads when something goes wrong: a step whose computation throws, a system that
// gives no thread, a worker whose work throws, results the display does not take at once; and the
// display's side of the work when the user cancels, calculates again, or loads a dataset that
// cannot be loaded while another is still being read. Every step shown is complete, whatever
// happened and whenever.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "base/thread_start.h"
#include "compute/step_schedule.h"
#include "compute/step_work.h"
#include "compute/streamline_computation.h"
#include "compute/worker_pool.h"
#include "controls/dataset_load.h"
#include "dataset/dataset.h"
#include "dataset/step_reader.h"
#include "state/framework.h"
#include "streamlines/streamline_store.h"
#include "tests/support/fixture.h"
#include "tests/support/memory_dataset.h"

namespace {

using namespace std::chrono_literals;

StepPlan plainPlan(const Dataset& dataset) {
  StepPlan plan;
  plan.streamlines = true;
  StreamlineSettings settings;
  std::vector<std::string> messages;
  planStreamlines(dataset, settings, plan.start, messages);
  return plan;
}

// Takes every result of a run: the failed ones and the complete ones, by step.
void takeAll(StepRunner& runner, std::set<int>& complete, std::vector<StepResult>& failed) {
  while (runner.outstanding() > 0) {
    runner.waitForResult();
    for (StepResult& result : runner.takeFinished()) {
      if (result.failed)
        failed.push_back(std::move(result));
      else if (result.complete)
        complete.insert(result.step);
    }
  }
  runner.join();
}

TEST(StepThreads, AStepThatThrowsIsHandedOverFailedAndTheOthersComplete) {
  auto dataset = makeMemoryDataset(12, 8, 4, rectilinear(12, 8, 0, 11, 0, 7),
                                   [](int, int, int, float& u, float& v, float& w) { u = 1, v = 0.5f, w = 0; });
  struct Case {
    const char* name;
    std::vector<char> images; // the steps whose background images are asked for
    std::set<int> failing;
  };
  // Images of INT_MAX x INT_MAX texels cannot even be asked for: the step throws before it
  // allocates anything (as a step that runs out of memory throws std::bad_alloc).
  const Case cases[] = {{"step 3 alone", {0, 0, 1, 0}, {2}}, {"two steps", {1, 0, 0, 1}, {0, 3}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StepPlan plan = plainPlan(*dataset);
    plan.backgrounds = true;
    plan.backgroundSteps = c.images;
    plan.textureWidth = INT_MAX;
    plan.textureHeight = INT_MAX;
    StepRunner runner;
    std::string error;
    ASSERT_TRUE(runner.start(*dataset, plan, {0, 1, 2, 3}, 2, error)) << error;
    std::set<int> complete;
    std::vector<StepResult> failed;
    takeAll(runner, complete, failed);
    std::set<int> failedSteps;
    for (const StepResult& result : failed) {
      failedSteps.insert(result.step);
      const std::string line = stepFailureMessage(result);
      EXPECT_EQ(line.rfind("Time step " + std::to_string(result.step + 1) + " could not be computed (", 0), 0u) << line;
      EXPECT_EQ(line.find('\n'), std::string::npos);
      EXPECT_FALSE(result.euler || result.evenlySpaced) << "a failed step hands over nothing to show";
    }
    EXPECT_EQ(failedSteps, c.failing);
    EXPECT_EQ(complete.size() + failedSteps.size(), 4u);
  }
}

TEST(StepThreads, WithoutThreadsTheWorkSaysSoAndTheExportsComputeOnTheirOwnThread) {
  auto dataset = makeMemoryDataset(12, 8, 3, rectilinear(12, 8, 0, 11, 0, 7),
                                   [](int, int, int, float& u, float& v, float& w) { u = 1, v = 0.5f, w = 0; });
  failThreadStartsForTests("Resource temporarily unavailable");
  struct Case {
    const char* name;
    std::function<std::string()> run; // the one line that tells, empty when none came
  };
  const Case cases[] = {
      {"worker pool",
       [] {
         WorkerPool pool;
         std::string error;
         const bool started = pool.start(
             5, 2, [](int, const std::atomic<bool>&) {}, error);
         return started ? std::string() : error;
       }},
      {"step runner",
       [&] {
         StepRunner runner;
         std::string error;
         const bool started = runner.start(*dataset, plainPlan(*dataset), {0, 1, 2}, 2, error);
         EXPECT_EQ(runner.outstanding(), 0);
         return started ? std::string() : error;
       }},
      {"the exports' computation",
       [&] {
         StreamlineStore store;
         std::vector<Point3> seeds;
         std::vector<std::string> messages;
         StreamlineSettings settings;
         settings.timeStepCount = 3;
         EXPECT_EQ(computeStreamlinesFor(*dataset, settings, store, seeds, messages, 2), StreamlineStatus::Complete);
         // Slower, not lost: every step has its lines.
         for (const auto& set : store.evenlySpacedSets)
           EXPECT_TRUE(set && !set->lines.empty());
         return messages.empty() ? std::string() : messages.front();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string line = c.run();
    EXPECT_NE(line.find("Resource temporarily unavailable"), std::string::npos) << line;
  }
  failThreadStartsForTests(nullptr);
}

TEST(StepThreads, AnExceptionInAWorkEndsNeitherTheThreadNorTheProcess) {
  WorkerPool pool;
  std::atomic<int> done{0};
  std::string error;
  ASSERT_TRUE(pool.start(
      20, 3,
      [&done](int item, const std::atomic<bool>&) {
        if (item % 5 == 0)
          throw std::runtime_error("broken item");
        done.fetch_add(1);
      },
      error))
      << error;
  pool.join();
  EXPECT_EQ(pool.failedItems(), 4);
  EXPECT_EQ(done.load(), 16);
}

TEST(StepThreads, AtMostTwoResultsPerThreadAreHeldWhileTheDisplayIsLate) {
  // The background budget counts two image pairs per thread, computed or waiting to be taken.
  auto dataset = makeMemoryDataset(12, 8, 12, rectilinear(12, 8, 0, 11, 0, 7),
                                   [](int, int, int, float& u, float& v, float& w) { u = 1, v = 0.5f, w = 0; });
  StepPlan plan = plainPlan(*dataset);
  plan.backgrounds = true;
  plan.textureWidth = 16;
  plan.textureHeight = 16;
  std::vector<int> order;
  for (int t = 0; t < 12; ++t)
    order.push_back(t);
  for (int threads : {1, 2}) {
    SCOPED_TRACE(threads);
    StepRunner runner;
    std::string error;
    ASSERT_TRUE(runner.start(*dataset, plan, order, threads, error)) << error;
    int taken = 0;
    while (runner.outstanding() > 0) {
      // The display is late: the workers have all the time they want meanwhile.
      std::this_thread::sleep_for(30ms);
      const std::size_t waiting = runner.takeFinished().size();
      EXPECT_LE(waiting, static_cast<std::size_t>(2 * threads));
      taken += static_cast<int>(waiting);
    }
    runner.join();
    EXPECT_EQ(taken, 12);
  }
}

// Where the display puts the images of a finished step: here it only notes which steps have them.
class NotedSlots : public BackgroundSlots {
public:
  bool allowSet(int) override { return true; }
  void release(int t) override { uploaded.erase(t); }
  void upload(int t, int, int, const float*, const float*, bool, bool) override { uploaded.insert(t); }
  std::set<int> uploaded;
};

// A load of dat/flow (kSteps steps) whose steps are read slowly on the reader thread, with the
// work of the display's side started as recompute() starts it, and the pieces a test needs.
class StepSchedule : public DatasetFolderTest {
protected:
  static constexpr int kSteps = 16;

  void SetUp() override {
    DatasetFolderTest::SetUp();
    writeUniformFlow(datFolder() + "/flow", 12, 8, 11.0f, 7.0f, 1.0f, 0.5f, kSteps);
    setBackgroundSlots(&slots);
    setStepThreads(2);
    // Reading a step takes longer than computing one, also under ThreadSanitizer (which slows the
    // workers many times), so the tests meet a reading still under way when they cancel.
    ::setenv("TARNIX_SLOW_READ_MS", "150", 1);
  }
  void TearDown() override {
    stopStepWorkForExit();
    ::unsetenv("TARNIX_SLOW_READ_MS");
    setBackgroundSlots(nullptr);
    setStepThreads(0);
    DatasetFolderTest::TearDown();
  }

  void startLoad() {
    testing::internal::CaptureStdout();
    ASSERT_TRUE(framework.loadDataset("dat/flow/", true));
    testing::internal::GetCapturedStdout();
    framework.timeStepCount = std::min(framework.dataset->stepCount, framework.dataset->storedSteps());
    framework.currentTimeStep = 1;
    startStepWork(true);
  }
  // Passes the work on, as the display does between frames, until `done` or a minute has gone.
  void publishUntil(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (!done() && std::chrono::steady_clock::now() < deadline) {
      publishFinishedSteps();
      std::this_thread::sleep_for(2ms);
    }
    ASSERT_TRUE(done()) << "the work did not get there within a minute";
  }
  // Every step the display may show has its background.
  void expectEveryShownStepComplete() {
    for (int step = 1; step <= framework.timeStepCount; ++step) {
      SCOPED_TRACE(step);
      if (timeStepReady(step)) {
        EXPECT_EQ(slots.uploaded.count(step - 1), 1u);
        EXPECT_TRUE(framework.streamlines->evenlySpacedSets[static_cast<std::size_t>(step - 1)]);
      }
    }
  }
  int readySteps() {
    int ready = 0;
    for (int step = 1; step <= framework.timeStepCount; ++step)
      ready += timeStepReady(step) ? 1 : 0;
    return ready;
  }

  NotedSlots slots;
};

TEST_F(StepSchedule, CalculateAfterCancelBuildsTheTexturesTheCancelLeftOut) {
  startLoad();
  publishUntil([] { return timeStepReady(3); });
  cancelStepWork();
  const int read = framework.dataset->readSteps();
  ASSERT_LT(read, kSteps) << "the reading was over before the cancel";
  expectEveryShownStepComplete();
  // Calculate: the streamlines of the steps read, and the textures of those that have none.
  startStepWork(false);
  ASSERT_TRUE(waitForStepWork());
  EXPECT_EQ(readySteps(), read);
  expectEveryShownStepComplete();
}

TEST_F(StepSchedule, ARefusedLoadResumesTheReadingOfTheDatasetShown) {
  std::filesystem::create_directories(datFolder() + "/empty");
  std::filesystem::create_directories(datFolder() + "/short");
  std::ofstream(datFolder() + "/short/short.gri") << "SN4DB 2 2";
  std::ofstream(datFolder() + "/short/short.00000.dat") << "x";
  struct Case {
    const char* name;
    const char* entry;
    const char* reason; // what the message says besides "holds no readable time step"
  };
  const Case cases[] = {
      {"an empty folder", "empty", "no grid file"},
      {"a grid file cut short", "short", "shorter than its 40-byte header"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    framework.restoreDefaults();
    framework.controlPanel = &silentView_;
    framework.datasetEntries = {DatasetEntry{1, "flow"}, DatasetEntry{2, c.entry}};
    startLoad();
    publishUntil([] { return timeStepReady(2); });
    // "Load" of the broken entry, as the panel runs it: the work on the dataset shown stops first.
    cancelStepWork();
    ASSERT_LT(framework.dataset->readSteps(), kSteps) << "the reading was over before the load";
    std::string message;
    testing::internal::CaptureStderr();
    EXPECT_EQ(loadDatasetEntry(framework, 1, message, true), LoadOutcome::NoTimeSteps);
    testing::internal::GetCapturedStderr();
    EXPECT_NE(message.find("holds no readable time step"), std::string::npos) << message;
    EXPECT_NE(message.find(c.reason), std::string::npos) << message;
    EXPECT_NE(message.find("the display keeps the dataset it shows"), std::string::npos) << message;
    resumeStepWork();
    publishUntil([] { return !stepWorkRunning(); });
    EXPECT_EQ(framework.dataset->readSteps(), kSteps);
    EXPECT_EQ(readySteps(), kSteps);
    expectEveryShownStepComplete();
    EXPECT_NE(framework.logText.find("Reading resumed at time step"), std::string::npos);
    stopStepWorkForExit();
  }
}

TEST_F(StepSchedule, AStepThatFailsIsOneLineAndNeverShown) {
  testing::internal::CaptureStdout();
  ASSERT_TRUE(framework.loadDataset("dat/flow/", false));
  testing::internal::GetCapturedStdout();
  framework.timeStepCount = kSteps;
  framework.currentTimeStep = 1;
  // Textures too large to ask for: every step's computation throws.
  framework.equidistantGrid = false;
  framework.textureWidth = INT_MAX;
  framework.textureHeight = INT_MAX;
  startStepWork(true);
  ASSERT_TRUE(waitForStepWork());
  EXPECT_EQ(readySteps(), 0);
  EXPECT_TRUE(slots.uploaded.empty());
  EXPECT_EQ(nextShownTimeStep(1, kSteps), 1) << "no step to go to";
  for (int step = 1; step <= kSteps; ++step) {
    const std::string line = "Time step " + std::to_string(step) + " could not be computed (";
    EXPECT_NE(framework.logText.find(line), std::string::npos) << line;
  }
  // With a size that fits, the same steps compute.
  framework.textureWidth = 16;
  framework.textureHeight = 16;
  startStepWork(true);
  ASSERT_TRUE(waitForStepWork());
  EXPECT_EQ(readySteps(), kSteps);
  expectEveryShownStepComplete();
}

} // namespace
