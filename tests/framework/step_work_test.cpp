// Time steps computed on worker threads: the same lines and background images whatever the
// number of threads and the order in which the steps finish, and a cancel that stops the work
// without handing over a half-computed step.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <cmath>
#include <map>
#include <vector>

#include "dataset/dataset.h"
#include "framework/step_work.h"
#include "framework/streamline_computation.h"
#include "framework/worker_pool.h"
#include "streamlines/streamline_store.h"
#include "tests/support/memory_dataset.h"

namespace {

// A double gyre whose flow changes from step to step, on a 40 x 20 grid over 20 x 10.
std::unique_ptr<Dataset> gyre(int steps) {
  const int nx = 40, ny = 20;
  return makeMemoryDataset(nx, ny, steps, rectilinear(nx, ny, 0, 20, 0, 10), doubleGyreVelocity(nx, ny, steps));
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
  runner.start(dataset, plan, std::move(order), threads);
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
  pool.start(100, 2, [&started](int, const std::atomic<bool>& cancel) {
    started.fetch_add(1);
    while (!cancel.load())
      std::this_thread::yield();
  });
  while (started.load() < 2)
    std::this_thread::yield();
  pool.cancel();
  pool.join();
  EXPECT_EQ(started.load(), 2) << "each thread stopped after the item it was running";
  EXPECT_TRUE(pool.cancelled());

  // A new run clears the flag and takes every item.
  std::atomic<int> done{0};
  pool.start(10, 3, [&done](int, const std::atomic<bool>&) { done.fetch_add(1); });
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
  runner.start(*dataset, plan, order, 2);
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
  runner.start(*dataset, plan, few, 2);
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

} // namespace
