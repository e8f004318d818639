// The cache of a dataset whose steps stream from disk: which step goes when room is needed, pinned
// steps that stay, a step read again with the values it had, a file that cannot be read, and
// threads pinning at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "dataset/dataset.h"
#include "dataset/dataset_writer.h"
#include "dataset/loader.h"
#include "dataset/step_cache.h"
#include "tests/support/fixture.h"

namespace {

constexpr int kSteps = 10;
constexpr int kSizeI = 6;
constexpr int kSizeJ = 4;

struct QuietSteps : StepReadListener {
  void log(const std::string&) override {}
  void stepRead(int, const std::string&, const std::string&) override {}
};

// Channel 3 of vertex v at step t.
float valueAt(int t, int v) {
  return static_cast<float>(t * 1000 + v);
}

class StepCacheTest : public ::testing::Test {
protected:
  void SetUp() override {
    DatasetLayout layout;
    layout.dir = dir.file("steps");
    layout.base = "steps";
    layout.sizeI = kSizeI;
    layout.sizeJ = kSizeJ;
    layout.steps = kSteps;
    layout.position = [](int i, int j, float& x, float& y) {
      x = static_cast<float>(i);
      y = static_cast<float>(j);
    };
    layout.record = [](int t, int i, int j, float* r) {
      r[0] = 1.0f;
      r[1] = static_cast<float>(t);
      r[3] = valueAt(t, j * kSizeI + i);
      r[4] = -valueAt(t, j * kSizeI + i);
    };
    ASSERT_TRUE(writeDataset(layout));
  }

  // The dataset opened as a streamed load opens it: every step counts, the cache holds
  // `capacity`, and the first step is read (and held).
  std::unique_ptr<Dataset> openStreamed(int capacity) {
    auto data = std::make_unique<Dataset>();
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_TRUE(openDatasetFiles(*data, dir.file("steps").c_str(), files));
    data->streamSteps(std::make_unique<StepCache>(*data, files, capacity));
    QuietSteps quiet;
    readTimeSteps(*data, files, 0, 1, quiet, nullptr);
    testing::internal::GetCapturedStdout();
    testing::internal::GetCapturedStderr();
    return data;
  }

  static std::set<int> held(const StepCache& cache) {
    std::set<int> steps;
    for (int t = 0; t < cache.stepCount(); ++t) {
      if (cache.holds(t))
        steps.insert(t);
    }
    return steps;
  }

  // Pins step t, checks that its values are the file's and unpins it.
  static void touch(Dataset& data, int t) {
    std::string error;
    ASSERT_TRUE(data.cache->pin(t, nullptr, error)) << error;
    const Channel* channel = data.series[3][t];
    ASSERT_NE(channel, nullptr);
    for (int v = 0; v < kSizeI * kSizeJ; ++v)
      ASSERT_EQ(channel->values[v], valueAt(t, v)) << "step " << t << " vertex " << v;
    data.cache->unpin(t);
  }

  TempDir dir;
  DatasetFiles files;
};

// Room is made by evicting the unpinned step the animation reaches last from the step on screen,
// in its direction: steps just read ahead stay, those just passed go.
TEST_F(StepCacheTest, EvictsTheStepTheAnimationReachesLast) {
  struct Case {
    const char* name;
    int capacity;
    int focus;
    int direction;
    std::vector<int> touched; // in order, after step 0 (held since the load)
    std::set<int> expected;
  };
  const Case cases[] = {
      {"forward from the first step", 3, 0, 1, {1, 2, 5}, {0, 1, 5}},
      {"forward from step 1: step 0 is reached last", 3, 1, 1, {1, 2, 5}, {1, 2, 5}},
      {"backward from step 5: step 6 is reached last", 3, 5, -1, {4, 6, 3}, {0, 3, 4}},
      {"forward across the end: step 1 comes after 9", 2, 8, 1, {9, 1}, {9, 1}},
      {"one step at a time", 1, 4, 1, {7, 4}, {4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto data = openStreamed(c.capacity);
    StepCache& cache = *data->cache;
    ASSERT_EQ(held(cache), std::set<int>{0});
    cache.setFocus(c.focus, c.direction);
    for (int t : c.touched)
      touch(*data, t);
    EXPECT_EQ(held(cache), c.expected);
    EXPECT_EQ(cache.heldCount(), static_cast<int>(c.expected.size()));
    // What is not held has no series entry left.
    for (int t = 0; t < kSteps; ++t) {
      for (int channel = 0; channel < data->channelCount; ++channel)
        EXPECT_EQ(data->series[channel][t] != nullptr, c.expected.count(t) == 1) << t << " " << channel;
    }
  }
}

// A pinned step is never evicted: a read that finds every held step pinned goes above the capacity,
// and the unpin brings the cache back to it, keeping the step still pinned.
TEST_F(StepCacheTest, PinnedStepsStayAndTheCapacityComesBackWithTheUnpin) {
  auto data = openStreamed(1);
  StepCache& cache = *data->cache;
  std::string error;
  ASSERT_TRUE(cache.pin(0, nullptr, error));
  ASSERT_TRUE(cache.pin(1, nullptr, error));
  EXPECT_EQ(held(cache), (std::set<int>{0, 1}));
  EXPECT_EQ(data->series[3][0]->values[2], valueAt(0, 2));
  cache.unpin(1);
  EXPECT_EQ(held(cache), std::set<int>{0});
  EXPECT_TRUE(cache.pinIfHeld(0));
  EXPECT_FALSE(cache.pinIfHeld(1));
  cache.unpin(0);
  cache.unpin(0);
  touch(*data, 2);
  EXPECT_EQ(held(cache), std::set<int>{2});
}

// A step evicted and read again has its values back, read from its file once more; the range kept
// for it while the steps were read stays what it was.
TEST_F(StepCacheTest, AStepEvictedAndReadAgainHasItsValuesBack) {
  auto data = openStreamed(2);
  StepCache& cache = *data->cache;
  touch(*data, 3);
  const long long readsBefore = cache.reads();
  for (int t = 4; t < 8; ++t)
    touch(*data, t);
  EXPECT_FALSE(cache.holds(3));
  EXPECT_GE(cache.evictions(), 4);
  touch(*data, 3);
  EXPECT_EQ(cache.reads(), readsBefore + 5);
  // Selecting a step pins it for the display: it stays through other reads.
  data->selectTimeStep(5);
  ASSERT_NE(data->current[3], nullptr);
  for (int t : {6, 7, 8, 9})
    touch(*data, t);
  EXPECT_TRUE(cache.holds(5));
  EXPECT_EQ(data->current[3]->values[1], valueAt(5, 1));
  data->selectTimeStep(9);
  EXPECT_EQ(data->current[4]->values[1], -valueAt(9, 1));
}

// The pass over every step keeps each one's range without holding the steps: an offered step is
// kept only while there is room.
TEST_F(StepCacheTest, ThePassOverEveryStepKeepsTheRangesAndHoldsOnlyWhatFits) {
  auto data = openStreamed(3);
  QuietSteps quiet;
  testing::internal::CaptureStdout();
  const StepReadResult result = readTimeSteps(*data, files, 1, kSteps, quiet, nullptr);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(result.end, StepReadEnd::Complete);
  EXPECT_EQ(data->readSteps(), kSteps);
  EXPECT_EQ(held(*data->cache), (std::set<int>{0, 1, 2}));
  const int last = kSizeI * kSizeJ - 1;
  for (int t = 0; t < kSteps; ++t) {
    float low = 0.0f;
    float high = 0.0f;
    ASSERT_TRUE(data->stepRange(3, t, low, high)) << t;
    EXPECT_EQ(low, valueAt(t, 0));
    EXPECT_EQ(high, valueAt(t, last));
    ASSERT_TRUE(data->stepRange(4, t, low, high)) << t;
    EXPECT_EQ(low, -valueAt(t, last));
  }
  float low = 0.0f;
  float high = 0.0f;
  EXPECT_FALSE(data->stepRange(3, kSteps, low, high));
  EXPECT_EQ(data->cache->reads(), 0);
}

// A file gone since the dataset was opened: the pin fails with one line naming it, nothing of the
// step is held, and the other steps go on.
TEST_F(StepCacheTest, AFileThatCannotBeReadFailsThePinWithOneLine) {
  auto data = openStreamed(2);
  std::filesystem::remove(timeStepFileName(files.basePath, 7));
  std::filesystem::resize_file(timeStepFileName(files.basePath, 8), 12);
  for (int t : {7, 8}) {
    std::string error;
    EXPECT_FALSE(data->cache->pin(t, nullptr, error));
    EXPECT_EQ(error, "cannot read " + timeStepFileName(files.basePath, static_cast<unsigned>(t)));
    EXPECT_FALSE(data->cache->holds(t));
  }
  touch(*data, 6);
  // A raised cancel flag stops a read before it starts, without a reason.
  const std::atomic<bool> cancel{true};
  std::string error;
  EXPECT_FALSE(data->cache->pin(5, &cancel, error));
  EXPECT_EQ(error, "");
  EXPECT_FALSE(data->cache->holds(5));
}

// Threads pinning steps at once (as the workers and the display do) always find the step whole,
// and the cache ends within its capacity.
TEST_F(StepCacheTest, ThreadsPinningAtOnceFindWholeSteps) {
  auto data = openStreamed(3);
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int k = 0; k < 4; ++k) {
    threads.emplace_back([&data, &wrong, k] {
      std::mt19937 random(static_cast<unsigned>(k));
      for (int n = 0; n < 150; ++n) {
        const int t = static_cast<int>(random() % kSteps);
        std::string error;
        if (!data->cache->pin(t, nullptr, error)) {
          ++wrong;
          continue;
        }
        const Channel* channel = data->series[3][t];
        for (int v = 0; v < kSizeI * kSizeJ; ++v) {
          if (channel == nullptr || channel->values[v] != valueAt(t, v)) {
            ++wrong;
            break;
          }
        }
        if (n % 7 == 0)
          data->cache->setFocus(t, n % 2 == 0 ? 1 : -1);
        data->cache->unpin(t);
      }
    });
  }
  for (std::thread& thread : threads)
    thread.join();
  EXPECT_EQ(wrong.load(), 0);
  EXPECT_LE(data->cache->heldCount(), 3);
  EXPECT_GT(data->cache->evictions(), 0);
}

} // namespace
