// Loads from the panel's dataset list: what a load replaces, and what a load that runs out of
// memory keeps. The allocator of this test program fails on request, as the system's would for a
// dataset larger than the machine's memory.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <string>

#include "compute/streamline_computation.h"
#include "controls/dataset_list.h"
#include "controls/dataset_load.h"
#include "dataset/dataset.h"
#include "state/framework.h"
#include "tests/support/fixture.h"

namespace {

// Allocations of at least this many bytes are counted; the test's channels are larger.
constexpr std::size_t kLargeAllocation = 4096;
// Large allocations still granted before the next one fails; negative: all are granted.
long largeAllocationsLeft = -1;

} // namespace

void* operator new(std::size_t size) {
  if (size >= kLargeAllocation && largeAllocationsLeft >= 0) {
    if (largeAllocationsLeft == 0)
      throw std::bad_alloc();
    --largeAllocationsLeft;
  }
  if (void* memory = std::malloc(size > 0 ? size : 1))
    return memory;
  throw std::bad_alloc();
}

// The array forms too: a sanitizer's runtime would otherwise answer them itself.
void* operator new[](std::size_t size) {
  return ::operator new(size);
}

void operator delete[](void* memory) noexcept {
  std::free(memory);
}

void operator delete[](void* memory, std::size_t) noexcept {
  std::free(memory);
}

void operator delete(void* memory) noexcept {
  std::free(memory);
}

void operator delete(void* memory, std::size_t) noexcept {
  std::free(memory);
}

namespace {

using testing::internal::CaptureStderr;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStderr;
using testing::internal::GetCapturedStdout;

class LoadMemory : public DatasetFolderTest {
protected:
  void SetUp() override {
    DatasetFolderTest::SetUp();
    std::filesystem::create_directories("dat/small");
    std::filesystem::create_directories("dat/large");
    writeRotation("dat/small", 8, 4.0f, 2);
    // 40 x 40 vertices: every channel of a step takes one large allocation.
    writeRotation("dat/large", 40, 4.0f, 3);
    fillDatasetList(framework);
  }
  void TearDown() override {
    largeAllocationsLeft = -1;
    DatasetFolderTest::TearDown();
  }
  LoadOutcome load(const char* name, std::string& message, std::string& err) {
    CaptureStdout();
    CaptureStderr();
    const LoadOutcome outcome = loadDatasetEntry(framework, findDatasetEntry(framework, name), message);
    largeAllocationsLeft = -1;
    GetCapturedStdout();
    err = GetCapturedStderr();
    return outcome;
  }
};

TEST_F(LoadMemory, ALoadWithoutMemoryFailsWithOneLineAndKeepsThePreviousDataset) {
  std::string message;
  std::string err;
  ASSERT_EQ(load("small", message, err), LoadOutcome::Loaded) << message;
  Dataset* shown = framework.dataset.get();
  framework.colorPoints.push_back(ControlPoint{255, 0, 0, 255, 40});

  // The first step takes the grid, the step buffer and six channels; the memory ends inside the
  // second step's channels, and then at once.
  for (long granted : {10L, 0L}) {
    SCOPED_TRACE(granted);
    largeAllocationsLeft = granted;
    EXPECT_EQ(load("large", message, err), LoadOutcome::NoMemory);
    EXPECT_EQ(err.rfind("+ Error: not enough memory for time step ", 0), 0u) << err;
    EXPECT_EQ(err.find('\n'), err.size() - 1) << "one line: " << err;
    EXPECT_NE(message.find("memory"), std::string::npos) << message;
    EXPECT_EQ(message.find('\n'), std::string::npos);
    EXPECT_EQ(framework.dataset.get(), shown);
    EXPECT_EQ(framework.datasetPath, "dat/small/");
    EXPECT_EQ(framework.colorPoints.size(), 1u);
  }

  // With memory back, the same dataset loads.
  ASSERT_EQ(load("large", message, err), LoadOutcome::Loaded) << message;
  EXPECT_EQ(framework.dataset->stepCount, 3);
}

// The seeds of the streamline computation after a load: none of the previous dataset's are left,
// the new ones are vertices of the new grid, and a load that fails keeps the seeds shown.
TEST_F(LoadMemory, SeedsAfterAnotherLoadComeFromTheNewGridAlone) {
  auto isVertex = [](const Point3& seed) {
    const Grid& grid = framework.dataset->grid;
    for (int k = 0; k < grid.sizeI * grid.sizeJ; ++k) {
      if (grid.vertex(k)[0] == seed.x && grid.vertex(k)[1] == seed.y)
        return true;
    }
    return false;
  };
  auto computeSeeds = [] {
    framework.timeStepCount = framework.dataset->storedSteps(); // as the display sets it after a load
    CaptureStdout();
    computeStreamlines();
    GetCapturedStdout();
  };
  std::string message;
  std::string err;
  ASSERT_EQ(load("large", message, err), LoadOutcome::Loaded) << message;
  computeSeeds();
  const std::vector<Point3> first = framework.seedPoints;
  ASSERT_EQ(first.size(), 25u);

  framework.clickedSeeds = {Point3{1.0f, 2.0f, 0.0f}};
  ASSERT_EQ(load("small", message, err), LoadOutcome::Loaded) << message;
  EXPECT_TRUE(framework.seedPoints.empty()) << framework.seedPoints.size() << " seeds left from the first dataset";
  EXPECT_TRUE(framework.clickedSeeds.empty()) << "seeds clicked into the first dataset's domain";
  framework.clickedSeeds = {Point3{3.0f, 4.0f, 0.0f}};
  computeSeeds();
  ASSERT_EQ(framework.seedPoints.size(), 25u);
  for (const Point3& seed : framework.seedPoints)
    EXPECT_TRUE(isVertex(seed)) << seed.x << ", " << seed.y;
  const std::vector<Point3> second = framework.seedPoints;
  EXPECT_FALSE(std::equal(first.begin(), first.end(), second.begin(),
                          [](const Point3& a, const Point3& b) { return a.x == b.x && a.y == b.y; }));

  largeAllocationsLeft = 0;
  EXPECT_EQ(load("large", message, err), LoadOutcome::NoMemory);
  ASSERT_EQ(framework.seedPoints.size(), second.size());
  for (std::size_t k = 0; k < second.size(); ++k)
    EXPECT_TRUE(framework.seedPoints[k].x == second[k].x && framework.seedPoints[k].y == second[k].y) << k;
  ASSERT_EQ(framework.clickedSeeds.size(), 1u) << "a load that failed keeps the clicked seeds";
  EXPECT_EQ(framework.clickedSeeds[0].x, 3.0f);
}

} // namespace
