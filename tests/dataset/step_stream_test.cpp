// Steps streaming through a memory budget: the reader holds at most the budget's steps, admits
// them in order on any number of threads, goes on as steps are released, and stops on a cancel.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "dataset/dataset.h"
#include "dataset/loader.h"
#include "tests/support/fixture.h"

namespace {

using namespace std::chrono_literals;

struct Quiet : StepReadListener {
  void log(const std::string&) override {}
  void stepRead(int, const std::string&, const std::string&) override {}
};

// Waits up to 5 s for `done`.
template <typename Done> bool eventually(Done done) {
  for (int k = 0; k < 500 && !done(); ++k)
    std::this_thread::sleep_for(10ms);
  return done();
}

class StepStream : public ::testing::TestWithParam<int> {
protected:
  void SetUp() override {
    writeRotation(dir.file("rotation"), 20, 10.0f, 6);
    testing::internal::CaptureStdout();
    ASSERT_TRUE(openDatasetFiles(data, (dir.file("rotation") + "/").c_str(), files));
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(files.found, 6);
    // Room for two steps and a half.
    data.holdStepsWithin(files.stepBytes * 5 / 2, files.stepBytes);
    data.beginReading(files.found);
    reader = std::thread([this] {
      testing::internal::CaptureStdout();
      end = readTimeSteps(data, files, 0, files.found, quiet, &cancel, GetParam()).end;
      data.endReading();
      testing::internal::GetCapturedStdout();
      finished = true;
    });
  }
  void TearDown() override {
    cancel = true;
    data.wakeWaiters();
    if (reader.joinable())
      reader.join();
  }
  // Steps from .. to - 1 hold their channels, the others none.
  void expectHeld(int from, int to) {
    for (int t = 0; t < files.found; ++t)
      EXPECT_EQ(data.series[0][t] != nullptr, t >= from && t < to) << "step " << t;
  }

  TempDir dir;
  Dataset data;
  DatasetFiles files;
  Quiet quiet;
  std::atomic<bool> cancel{false};
  std::atomic<bool> finished{false};
  StepReadEnd end = StepReadEnd::Complete;
  std::thread reader;
};

TEST_P(StepStream, TheReaderHoldsTheBudgetsStepsAndGoesOnAsTheyAreReleased) {
  ASSERT_TRUE(eventually([&] { return data.readSteps() == 2; }));
  // Whatever the threads, no third step comes while two are held.
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(data.readSteps(), 2);
  EXPECT_FALSE(finished);
  expectHeld(0, 2);

  data.selectTimeStep(0);
  ASSERT_NE(data.current[0], nullptr);
  data.releaseStep(0);
  EXPECT_EQ(data.current[0], nullptr) << "a released step stays current";
  ASSERT_TRUE(eventually([&] { return data.readSteps() == 3; }));
  std::this_thread::sleep_for(100ms);
  expectHeld(1, 3);
  // Released twice, or never admitted: nothing changes.
  data.releaseStep(0);
  data.releaseStep(5);
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(data.readSteps(), 3);

  for (int t = 1; t < 4; ++t) {
    data.releaseStep(t);
    ASSERT_TRUE(eventually([&] { return data.readSteps() == t + 3; })) << t;
  }
  ASSERT_TRUE(eventually([&] { return finished.load(); }));
  EXPECT_EQ(end, StepReadEnd::Complete);
  EXPECT_EQ(data.readSteps(), 6);
  expectHeld(4, 6);
}

TEST_P(StepStream, ACancelEndsTheWaitForRoom) {
  ASSERT_TRUE(eventually([&] { return data.readSteps() == 2; }));
  cancel = true;
  data.wakeWaiters();
  ASSERT_TRUE(eventually([&] { return finished.load(); }));
  EXPECT_EQ(end, StepReadEnd::Cancelled);
  EXPECT_EQ(data.readSteps(), 2);
}

INSTANTIATE_TEST_SUITE_P(ReaderThreads, StepStream, ::testing::Values(1, 2, 3));

TEST(StepStreamOff, WithoutABudgetEveryStepIsReadAndNoneIsReleased) {
  TempDir dir;
  writeRotation(dir.file("rotation"), 8, 10.0f, 3);
  Dataset data;
  DatasetFiles files;
  Quiet quiet;
  testing::internal::CaptureStdout();
  ASSERT_TRUE(openDatasetFiles(data, (dir.file("rotation") + "/").c_str(), files));
  EXPECT_EQ(readTimeSteps(data, files, 0, 3, quiet, nullptr).end, StepReadEnd::Complete);
  testing::internal::GetCapturedStdout();
  EXPECT_FALSE(data.streaming());
  data.releaseStep(1);
  EXPECT_NE(data.series[0][1], nullptr);
}

} // namespace
