// Time steps computed on worker threads: the same lines and background images whatever the
// number of threads and the order in which the steps finish, and a cancel that stops the work
// without handing over a half-computed step. The same while a reader thread is still reading the
// dataset's steps from their files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <atomic>
#include <thread>
#include <cmath>
#include <map>
#include <vector>

#include <filesystem>
#include <sstream>

#include "compute/step_work.h"
#include "compute/streamline_computation.h"
#include "compute/worker_pool.h"
#include "dataset/dataset.h"
#include "dataset/dataset_writer.h"
#include "dataset/loader.h"
#include "dataset/step_cache.h"
#include "dataset/step_reader.h"
#include "streamlines/streamline_store.h"
#include "tests/support/fixture.h"
#include "tests/support/memory_dataset.h"

namespace {

constexpr int kGyreX = 40;
constexpr int kGyreY = 20;

// A double gyre whose flow changes from step to step, on a kGyreX x kGyreY grid over 20 x 10.
std::unique_ptr<Dataset> gyre(int steps) {
  return makeMemoryDataset(kGyreX, kGyreY, steps, rectilinear(kGyreX, kGyreY, 0, 20, 0, 10),
                           doubleGyreVelocity(kGyreX, kGyreY, steps));
}

StepPlan loadPlan(const Dataset& dataset, bool equidistant) {
  StepPlan plan;
  plan.backgrounds = true;
  plan.equidistant = equidistant;
  plan.textureWidth = 40;
  plan.textureHeight = 30;
  plan.streamlines = true;
  plan.dsep = 1.0f;
  plan.dtest = 0.5f;
  StreamlineSettings settings;
  settings.dsep = plan.dsep;
  settings.dtest = plan.dtest;
  std::vector<std::string> messages;
  planStreamlines(dataset, settings, plan.start, messages);
  return plan;
}

// Everything a step shows, flattened: images, then each set's lines with points and widths.
std::vector<float> flatten(const StepResult& r) {
  std::vector<float> out(r.pressure);
  out.insert(out.end(), r.temperature.begin(), r.temperature.end());
  for (const StreamlineSet* set : {r.euler.get(), r.rungeKutta.get(), r.evenlySpaced.get()}) {
    out.push_back(set != nullptr ? static_cast<float>(set->lines.size()) : -1.0f);
    if (set == nullptr)
      continue;
    for (const Streamline* line : set->lines) {
      out.push_back(static_cast<float>(line->points.size()));
      for (const Point3& p : line->points) {
        out.push_back(p.x);
        out.push_back(p.y);
      }
      out.insert(out.end(), line->widths.begin(), line->widths.end());
    }
  }
  return out;
}

std::map<int, std::vector<float>> runAll(const Dataset& dataset, const StepPlan& plan, std::vector<int> order,
                                         int threads) {
  StepRunner runner;
  std::string startError;
  EXPECT_TRUE(runner.start(dataset, plan, std::move(order), threads, startError)) << startError;
  std::map<int, std::vector<float>> results;
  while (runner.outstanding() > 0) {
    runner.waitForResult();
    for (StepResult& r : runner.takeFinished()) {
      EXPECT_TRUE(r.complete);
      EXPECT_EQ(results.count(r.step), 0u) << "step " << r.step << " handed over twice";
      results[r.step] = flatten(r);
    }
  }
  runner.join();
  return results;
}

TEST(StepWork, SameLinesAndImagesWithAnyThreadCountAndOrder) {
  const auto dataset = gyre(6);
  for (bool equidistant : {false, true}) {
    SCOPED_TRACE(equidistant ? "equidistant" : "resampled");
    const StepPlan plan = loadPlan(*dataset, equidistant);
    // Reference: each step alone on this thread, in reverse order, after unrelated searches.
    std::map<int, std::vector<float>> expected;
    const VertexLocator locator(dataset->grid);
    std::atomic<bool> never{false};
    for (int t = 5; t >= 0; --t)
      expected[t] = flatten(computeTimeStep(*dataset, locator, plan, t, never));
    ASSERT_GT(expected[3].size(), 40u * 30u * 6u) << "the step has lines";
    EXPECT_NE(expected[0], expected[3]) << "the steps differ, so a mix-up would show";

    std::vector<int> forward, rotated;
    for (int t = 0; t < 6; ++t) {
      forward.push_back(t);
      rotated.push_back((t + 4) % 6);
    }
    for (int threads : {1, 2, 8}) {
      SCOPED_TRACE(threads);
      EXPECT_EQ(runAll(*dataset, plan, forward, threads), expected);
      EXPECT_EQ(runAll(*dataset, plan, rotated, threads), expected);
    }
    // The walk alone finds the same vertices as the direct search.
    StepPlan walking = plan;
    walking.directSearch = false;
    EXPECT_EQ(runAll(*dataset, walking, forward, 2), expected);
  }
}

TEST(StepWork, StoreIsTheSameWithOneOrManyThreads) {
  const auto dataset = gyre(5);
  StreamlineSettings settings;
  settings.timeStepCount = 5;
  settings.dsep = 1.0f;
  settings.dtest = 0.5f;
  auto flat = [](const StreamlineStore& store) {
    std::vector<float> out;
    for (const auto* list : {&store.eulerSets, &store.rungeKuttaSets, &store.evenlySpacedSets}) {
      out.push_back(static_cast<float>(list->size()));
      for (const auto& set : *list) {
        for (const Streamline* line : set->lines) {
          for (const Point3& p : line->points)
            out.insert(out.end(), {p.x, p.y});
          out.insert(out.end(), line->widths.begin(), line->widths.end());
        }
      }
    }
    return out;
  };
  std::vector<float> reference;
  for (int threads : {1, 2, 8}) {
    SCOPED_TRACE(threads);
    StreamlineStore store;
    std::vector<Point3> seeds;
    std::vector<std::string> messages;
    computeStreamlinesFor(*dataset, settings, store, seeds, messages, threads);
    ASSERT_EQ(store.evenlySpacedSets.size(), 5u);
    EXPECT_EQ(seeds.size(), 25u);
    if (reference.empty())
      reference = flat(store);
    else
      EXPECT_EQ(flat(store), reference);
  }
}

TEST(WorkerPool, NoItemStartsAfterTheCancel) {
  WorkerPool pool;
  std::atomic<int> started{0};
  std::string error;
  ASSERT_TRUE(pool.start(
      100, 2,
      [&started](int, const std::atomic<bool>& cancel) {
        started.fetch_add(1);
        while (!cancel.load())
          std::this_thread::yield();
      },
      error))
      << error;
  while (started.load() < 2)
    std::this_thread::yield();
  pool.cancel();
  pool.join();
  EXPECT_EQ(started.load(), 2) << "each thread stopped after the item it was running";
  EXPECT_TRUE(pool.cancelled());

  // A new run clears the flag and takes every item.
  std::atomic<int> done{0};
  ASSERT_TRUE(pool.start(
      10, 3, [&done](int, const std::atomic<bool>&) { done.fetch_add(1); }, error))
      << error;
  pool.join();
  EXPECT_EQ(done.load(), 10);
  EXPECT_FALSE(pool.cancelled());
}

TEST(StepWork, CancelHandsOverNoHalfComputedStepAndTheRunnerStartsAgain) {
  const auto dataset = gyre(40);
  StepPlan plan = loadPlan(*dataset, false);
  plan.textureWidth = 200; // slower steps, so that the cancel meets some of them running
  plan.textureHeight = 200;
  std::vector<int> order;
  for (int t = 0; t < 40; ++t)
    order.push_back(t);
  StepRunner runner;
  std::string startError;
  ASSERT_TRUE(runner.start(*dataset, plan, order, 2, startError)) << startError;
  runner.waitForResult();
  std::vector<StepResult> before = runner.takeFinished();
  ASSERT_FALSE(before.empty());
  for (const StepResult& r : before)
    EXPECT_TRUE(r.complete);
  runner.cancel();
  runner.join();
  EXPECT_TRUE(runner.cancelled());
  // After the join nothing more is handed over, finished or not.
  EXPECT_TRUE(runner.takeFinished().empty());
  EXPECT_EQ(runner.outstanding(), 0);
  runner.waitForResult(); // returns at once: there is nothing to wait for

  // A computation that saw the flag part-way is marked incomplete.
  std::atomic<bool> raised{true};
  const StepResult stopped = computeTimeStep(*dataset, VertexLocator(dataset->grid), plan, 3, raised);
  EXPECT_FALSE(stopped.complete);

  std::vector<int> few{5, 6, 7};
  plan.textureWidth = 20;
  plan.textureHeight = 20;
  ASSERT_TRUE(runner.start(*dataset, plan, few, 2, startError)) << startError;
  std::vector<int> received;
  while (runner.outstanding() > 0) {
    runner.waitForResult();
    for (const StepResult& r : runner.takeFinished()) {
      EXPECT_TRUE(r.complete);
      received.push_back(r.step);
    }
  }
  runner.join();
  std::sort(received.begin(), received.end());
  EXPECT_EQ(received, few);
}

// ---------------------------------------------------------------------------------------------
// Steps read by a reader thread while the workers compute them.

// Takes the reading's output and says nothing.
class QuietSteps : public StepReadListener {
public:
  void log(const std::string& line) override { lines.push_back(line); }
  void stepRead(int t, const std::string&, const std::string& errorText) override {
    stepsTried.push_back(t);
    errors += errorText;
  }
  std::vector<std::string> lines;
  std::vector<int> stepsTried;
  std::string errors;
};

class StepReading : public ::testing::Test {
protected:
  // dir/gyre/ with `steps` files of the gyre; the pressure grows with the step, so that the
  // whole dataset's range differs from every step's own.
  std::string writeGyre(int steps) {
    DatasetLayout layout;
    layout.dir = dir.file("gyre");
    layout.base = "gyre";
    layout.sizeI = kGyreX;
    layout.sizeJ = kGyreY;
    layout.steps = steps;
    layout.position = rectilinear(kGyreX, kGyreY, 0, 20, 0, 10);
    layout.record = [velocity = doubleGyreVelocity(kGyreX, kGyreY, steps)](int t, int i, int j, float* r) {
      velocity(t, i, j, r[0], r[1], r[2]);
      r[3] = static_cast<float>(i * (t + 1));
      r[4] = static_cast<float>(j - t);
    };
    EXPECT_TRUE(writeDataset(layout));
    return layout.dir + "/gyre";
  }

  // Opens dir/gyre/ and reads steps 0 .. first - 1 on this thread, as a load does before it
  // returns.
  std::unique_ptr<Dataset> open(int first, DatasetFiles& files) {
    auto dataset = std::make_unique<Dataset>();
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_TRUE(openDatasetFiles(*dataset, dir.file("gyre").c_str(), files));
    QuietSteps out;
    const StepReadResult result = readTimeSteps(*dataset, files, 0, first, out, nullptr);
    testing::internal::GetCapturedStdout();
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(result.end, StepReadEnd::Complete);
    EXPECT_EQ(dataset->readSteps(), first);
    return dataset;
  }

  // Every series entry is either a complete step (t < read) or empty.
  static void expectReadUpTo(const Dataset& dataset, int read, int files) {
    EXPECT_EQ(dataset.readSteps(), read);
    EXPECT_FALSE(dataset.reading());
    for (int c = 0; c < dataset.channelCount; ++c) {
      for (int t = 0; t < files; ++t) {
        const Channel* channel = dataset.series[c][t];
        EXPECT_EQ(channel != nullptr, t < read) << "channel " << c << " step " << t;
      }
    }
  }

  TempDir dir;
};

TEST_F(StepReading, WorkersOnADatasetStillReadGiveTheResultsOfAFullLoad) {
  constexpr int kSteps = 8;
  writeGyre(kSteps);
  DatasetFiles files;
  const auto full = open(kSteps, files);
  ASSERT_EQ(files.found, kSteps);
  std::vector<int> order;
  for (int t = 0; t < kSteps; ++t)
    order.push_back(t);

  struct Case {
    const char* name;
    int rangeMode;
  };
  const Case cases[] = {{"range per time step", kRangePerStep}, {"range of the whole dataset", kRangeWholeDataset}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StepPlan plan = loadPlan(*full, false);
    plan.range.mode = c.rangeMode;
    const std::map<int, std::vector<float>> expected = runAll(*full, plan, order, 1);
    ASSERT_EQ(expected.size(), static_cast<std::size_t>(kSteps));
    EXPECT_NE(expected.at(0), expected.at(5));
    for (int threads : {1, 2, 8}) {
      SCOPED_TRACE(threads);
      DatasetFiles reading;
      auto dataset = open(1, reading);
      dataset->reader = std::make_unique<StepReader>(*dataset);
      dataset->reader->start(reading, 1);
      // The plan is made while the steps are read: it counts every step the reading will bring.
      StepPlan live = loadPlan(*dataset, false);
      live.range.mode = c.rangeMode;
      EXPECT_EQ(runAll(*dataset, live, order, threads), expected);
      dataset->reader->join();
      const StepReader::Output out = dataset->reader->take();
      EXPECT_EQ(out.end, StepReadEnd::Complete);
      EXPECT_TRUE(out.ended);
      EXPECT_FALSE(out.running);
      EXPECT_EQ(out.errors, "");
      expectReadUpTo(*dataset, kSteps, kSteps);
    }
  }
}

// A dataset that streams its steps through a cache of two: the workers read each step as they
// compute it, beside the pass that reads every step for its range, and every step comes out as
// from a full load, with either range and on any number of threads; so do steps evicted and
// computed again.
TEST_F(StepReading, AStreamedDatasetGivesTheResultsOfAFullLoad) {
  constexpr int kSteps = 8;
  writeGyre(kSteps);
  DatasetFiles files;
  const auto full = open(kSteps, files);
  std::vector<int> order;
  for (int t = 0; t < kSteps; ++t)
    order.push_back(t);
  const std::vector<int> reversed(order.rbegin(), order.rend());
  for (int rangeMode : {kRangePerStep, kRangeWholeDataset}) {
    SCOPED_TRACE(rangeMode);
    StepPlan plan = loadPlan(*full, false);
    plan.range.mode = rangeMode;
    const std::map<int, std::vector<float>> expected = runAll(*full, plan, order, 1);
    ASSERT_EQ(expected.size(), static_cast<std::size_t>(kSteps));
    for (int threads : {1, 3}) {
      SCOPED_TRACE(threads);
      DatasetFiles streaming;
      auto dataset = std::make_unique<Dataset>();
      testing::internal::CaptureStdout();
      testing::internal::CaptureStderr();
      ASSERT_TRUE(openDatasetFiles(*dataset, dir.file("gyre").c_str(), streaming));
      dataset->streamSteps(std::make_unique<StepCache>(*dataset, streaming, 2));
      QuietSteps out;
      readTimeSteps(*dataset, streaming, 0, 1, out, nullptr);
      testing::internal::GetCapturedStdout();
      testing::internal::GetCapturedStderr();
      dataset->reader = std::make_unique<StepReader>(*dataset);
      dataset->reader->start(streaming, 1);
      StepPlan live = loadPlan(*dataset, false);
      live.range.mode = rangeMode;
      EXPECT_EQ(runAll(*dataset, live, order, threads), expected);
      EXPECT_EQ(runAll(*dataset, live, reversed, threads), expected);
      EXPECT_LE(dataset->cache->heldCount(), 2);
      EXPECT_GT(dataset->cache->reads(), kSteps - 2);
      dataset->reader->join();
      EXPECT_EQ(dataset->reader->take().end, StepReadEnd::Complete);
      for (int channel : {3, 4}) {
        const ValueRange whole = wholeDatasetRange(*full, channel);
        const ValueRange streamed = wholeDatasetRange(*dataset, channel);
        EXPECT_EQ(streamed.minimum, whole.minimum);
        EXPECT_EQ(streamed.maximum, whole.maximum);
      }
    }
  }
}

// A file counted when the dataset was opened may be gone or shorter when its turn comes: the
// reading ends there with the file's name on the error text, the steps before it stay, and the
// workers compute those and leave the others out without waiting for them.
TEST_F(StepReading, AStepFileThatTurnsUnreadableEndsTheReadingCleanly) {
  constexpr int kSteps = 6;
  struct Case {
    const char* name;
    void (*spoil)(const std::string& file);
    const char* error;
  };
  const Case cases[] = {
      {"truncated", [](const std::string& file) { std::filesystem::resize_file(file, 100); },
       "+ Error reading dat file:"},
      {"removed", [](const std::string& file) { std::filesystem::remove(file); }, "+ Error loading dat file:"},
      {"replaced by a directory",
       [](const std::string& file) {
         std::filesystem::remove(file);
         std::filesystem::create_directory(file);
       },
       "+ Error loading dat file:"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string base = writeGyre(kSteps);
    DatasetFiles files;
    auto dataset = open(1, files);
    ASSERT_EQ(files.found, kSteps);
    const std::string spoilt = timeStepFileName(base, 3);
    c.spoil(spoilt);

    dataset->reader = std::make_unique<StepReader>(*dataset);
    dataset->reader->start(files, 1);
    const StepPlan plan = loadPlan(*dataset, true);
    std::vector<int> order;
    for (int t = 0; t < kSteps; ++t)
      order.push_back((t + 2) % kSteps);
    const std::map<int, std::vector<float>> results = runAll(*dataset, plan, order, 2);
    dataset->reader->join();
    const StepReader::Output out = dataset->reader->take();
    EXPECT_EQ(out.end, StepReadEnd::Failed);
    EXPECT_EQ(out.read, 3);
    EXPECT_EQ(out.errors, std::string(c.error) + spoilt + "\n\n");
    expectReadUpTo(*dataset, 3, kSteps);
    EXPECT_EQ(dataset->storedSteps(), 3);
    std::vector<int> computed;
    for (const auto& entry : results)
      computed.push_back(entry.first);
    EXPECT_EQ(computed, (std::vector<int>{0, 1, 2}));
    std::filesystem::remove_all(dir.file("gyre"));
  }
}

TEST_F(StepReading, ACancelStopsTheReadingBeforeTheNextStep) {
  constexpr int kSteps = 6;
  writeGyre(kSteps);
  // The flag raised while step 2 is reported: step 3 is never read.
  {
    DatasetFiles files;
    auto dataset = open(1, files);
    std::atomic<bool> cancel{false};
    struct CancelAtTwo : QuietSteps {
      std::atomic<bool>* flag = nullptr;
      void stepRead(int t, const std::string& trace, const std::string& errorText) override {
        QuietSteps::stepRead(t, trace, errorText);
        if (t == 2)
          flag->store(true);
      }
    } out;
    out.flag = &cancel;
    const StepReadResult result = readTimeSteps(*dataset, files, 1, files.found, out, &cancel);
    EXPECT_EQ(result.end, StepReadEnd::Cancelled);
    EXPECT_EQ(result.next, 3);
    EXPECT_EQ(out.stepsTried, (std::vector<int>{1, 2}));
    expectReadUpTo(*dataset, 3, kSteps);
  }
  // A flag raised before the reading starts reads nothing.
  {
    DatasetFiles files;
    auto dataset = open(1, files);
    std::atomic<bool> cancel{true};
    QuietSteps out;
    EXPECT_EQ(readTimeSteps(*dataset, files, 1, files.found, out, &cancel).end, StepReadEnd::Cancelled);
    EXPECT_TRUE(out.stepsTried.empty());
    expectReadUpTo(*dataset, 1, kSteps);
  }
  // The reader and the workers cancelled together while they run: both stop, every step read is
  // complete and none after it is there, and every step handed over is complete and read.
  for (int threads : {1, 2, 8}) {
    SCOPED_TRACE(threads);
    DatasetFiles files;
    auto dataset = open(1, files);
    dataset->reader = std::make_unique<StepReader>(*dataset);
    dataset->reader->start(files, 1);
    const StepPlan plan = loadPlan(*dataset, false);
    std::vector<int> order;
    for (int t = 0; t < kSteps; ++t)
      order.push_back(t);
    StepRunner runner;
    std::string startError;
    ASSERT_TRUE(runner.start(*dataset, plan, order, threads, startError)) << startError;
    runner.waitForResult();
    std::vector<StepResult> taken = runner.takeFinished();
    dataset->reader->cancel();
    runner.cancel();
    runner.join();
    dataset->reader->join();
    const StepReader::Output out = dataset->reader->take();
    EXPECT_TRUE(out.ended);
    const int read = dataset->readSteps();
    EXPECT_EQ(out.read, read);
    EXPECT_EQ(out.end, read == kSteps ? StepReadEnd::Complete : StepReadEnd::Cancelled);
    expectReadUpTo(*dataset, read, kSteps);
    for (const StepResult& r : taken) {
      EXPECT_TRUE(r.complete);
      EXPECT_LT(r.step, read);
    }
    // The dataset stays usable: a new run over the steps read completes.
    std::vector<int> readOrder;
    for (int t = 0; t < read; ++t)
      readOrder.push_back(t);
    EXPECT_EQ(runAll(*dataset, plan, readOrder, threads).size(), static_cast<std::size_t>(read));
  }
}

} // namespace

namespace {

std::string readStream(std::FILE* file) {
  std::string text;
  std::rewind(file);
  char block[4096];
  std::size_t got = 0;
  while ((got = std::fread(block, 1, sizeof block, file)) > 0)
    text.append(block, got);
  return text;
}

} // namespace

// The export computed on workers that format their own steps, written by a thread of its own in
// file order while two reader threads still read the steps, is the file that the store computed
// on one thread and written in one piece gives, to the byte; a file cut short keeps the steps
// before it; a raised stop writes nothing; a write that fails says so with the system's reason.
TEST_F(StepReading, AnExportOnWorkersWhileReadingEqualsTheStoreWrittenInOneThread) {
  constexpr int kSteps = 9;
  const std::string base = writeGyre(kSteps);
  StreamlineSettings settings;
  settings.timeStepCount = kSteps;
  settings.dsep = 1.0f;
  settings.dtest = 0.5f;
  settings.seedGridSize = 4;

  auto reference = [&](int steps) {
    DatasetFiles files;
    auto dataset = open(steps, files);
    StreamlineStore store;
    std::vector<Point3> seeds;
    std::vector<std::string> messages;
    computeStreamlinesFor(*dataset, settings, store, seeds, messages, 1);
    std::FILE* file = std::tmpfile();
    EXPECT_TRUE(writeStreamlinesVtk(store, "lines", file));
    std::string text = readStream(file);
    std::fclose(file);
    return text;
  };
  const std::string whole = reference(kSteps);
  ASSERT_NE(whole.find("LINES"), std::string::npos);

  struct Case {
    const char* name;
    int cutAt;     // the step file cut short, -1: none
    bool stop;     // the stop flag is up
    bool fullDisk; // the export goes to /dev/full
  };
  const Case cases[] = {
      {"every step", -1, false, false},
      {"a file cut short", 5, false, false},
      {"stopped", -1, true, false},
      {"a full disk", -1, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string spoilt = timeStepFileName(base, 5);
    if (c.cutAt >= 0)
      std::filesystem::resize_file(spoilt, 8);
    for (int threads : {1, 3}) {
      SCOPED_TRACE(threads);
      DatasetFiles files;
      auto dataset = open(1, files);
      dataset->reader = std::make_unique<StepReader>(*dataset);
      dataset->reader->start(files, 1, 2);
      std::FILE* out = c.fullDisk ? std::fopen("/dev/full", "w") : std::tmpfile();
      ASSERT_NE(out, nullptr);
      const std::atomic<bool> stop{c.stop};
      std::vector<std::string> messages;
      testing::internal::CaptureStdout();
      testing::internal::CaptureStderr();
      const StreamlineExport result =
          exportStreamlinesFor(*dataset, settings, "lines", out, dir.file("lines.vtk"), messages, threads, &stop);
      dataset->reader->join();
      testing::internal::GetCapturedStdout();
      testing::internal::GetCapturedStderr();
      if (c.stop) {
        EXPECT_EQ(result.status, StreamlineStatus::Stopped);
        EXPECT_FALSE(result.written);
        EXPECT_EQ(readStream(out), "");
      } else if (c.fullDisk) {
        EXPECT_FALSE(result.written);
        EXPECT_EQ(result.error, ENOSPC);
      } else {
        EXPECT_TRUE(result.written);
        EXPECT_EQ(readStream(out), c.cutAt >= 0 ? reference(c.cutAt) : whole);
      }
      std::fclose(out);
    }
    if (c.cutAt >= 0)
      writeGyre(kSteps);
  }
  // The scratch files beside the export are gone.
  for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
    EXPECT_EQ(entry.path().filename().string().rfind(".", 0), std::string::npos) << entry.path();
}
