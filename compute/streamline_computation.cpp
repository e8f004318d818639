#include "compute/streamline_computation.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>

#include "base/progress.h"
#include "base/thread_start.h"
#include "compute/step_work.h"
#include "compute/worker_pool.h"
#include "dataset/dataset.h"
#include "dataset/step_cache.h"
#include "state/framework.h"
#include "streamlines/streamline_store.h"

namespace {

// Computes the streamlines of every stored time step on `threads` workers after `plan` (its
// streamline fields are filled here) and hands each result to `take` on the calling thread, in
// the order they finish; `poll` runs on the calling thread between its waits.
template <typename Take, typename Poll>
StreamlineStatus runStreamlineSteps(Dataset& dataset, const StreamlineSettings& settings, StepPlan plan, int steps,
                                    std::vector<Point3>& seeds, std::vector<std::string>& messages, int threads,
                                    const std::atomic<bool>* stop, Take take, Poll poll) {
  plan = streamlinePlan(dataset, settings, std::move(plan), messages);
  seeds = plan.start.seeds;
  const bool placeEvenly = plan.start.placeEvenly;
  std::vector<int> order(static_cast<std::size_t>(steps));
  for (int t = 0; t < steps; ++t)
    order[static_cast<std::size_t>(t)] = t;
  std::vector<PlacementEnd> ends(static_cast<std::size_t>(steps), PlacementEnd::Complete);
  int done = 0;
  auto finish = [&](StepResult& result) {
    if (result.failed)
      messages.push_back(stepFailureMessage(result));
    else
      ends[static_cast<std::size_t>(result.step)] = result.placementEnd;
    take(result);
    reportProgress("Calculating streamlines", ++done, steps);
  };
  StepRunner runner;
  std::string startError;
  if (!runner.start(dataset, plan, order, threads, startError)) {
    // Without a worker the steps are computed here, one after another: slower, not lost.
    messages.push_back("No worker thread could be started (" + startError +
                       "); the time steps are computed one after another.");
    const VertexLocator locator(dataset.grid);
    const std::atomic<bool> never{false};
    for (int t : order) {
      if (stop != nullptr && stop->load())
        return StreamlineStatus::Stopped;
      StepResult result = computeTimeStepGuarded(dataset, locator, plan, t, stop != nullptr ? *stop : never);
      if (stop != nullptr && stop->load())
        return StreamlineStatus::Stopped;
      finish(result);
      poll();
    }
  }
  while (runner.outstanding() > 0) {
    if (stop != nullptr && stop->load()) {
      runner.cancel();
      runner.join();
      return StreamlineStatus::Stopped;
    }
    runner.waitForResult(kStopCheckInterval);
    for (StepResult& result : runner.takeFinished())
      finish(result);
    poll();
  }
  runner.join();
  for (std::string& message : placementMessages(ends, settings.budgetBytes, settings.workBudget))
    messages.push_back(std::move(message));
  if (!placeEvenly)
    return StreamlineStatus::SpacingRefused;
  const bool atBudget = std::find(ends.begin(), ends.end(), PlacementEnd::PointLimit) != ends.end() ||
                        std::find(ends.begin(), ends.end(), PlacementEnd::WorkLimit) != ends.end();
  return atBudget ? StreamlineStatus::BudgetReached : StreamlineStatus::Complete;
}

// Hands part `slot` of an export of `steps` time steps to `writer`: slots run through the steps of
// each method in file order. False with the write's errno in `error` when it failed.
bool addSlot(VtkLinesWriter& writer, const ExportPart& part, std::size_t slot, std::size_t steps, int& error) {
  errno = 0;
  if (writer.add(part, kExportMethods[slot / steps], static_cast<int>(slot % steps) + 1))
    return true;
  error = errno != 0 ? errno : EIO;
  return false;
}

// The export's writer thread: takes the parts of the file in file order as the workers' results
// bring them and hands each to a VtkLinesWriter. The file holds the Euler parts of every step
// before the others: a step's Euler part is written as soon as the steps before it are, and its
// Runge-Kutta and evenly spaced parts wait in two spill files (not in memory) for their turn, so
// that only the steps that came ahead of the writing are held.
class PartQueue {
public:
  PartQueue(VtkLinesWriter& writer, int steps)
      : writer_(writer), steps_(steps), parts_(static_cast<std::size_t>(steps)), ready_(parts_.size(), 0) {}
  ~PartQueue() { stop(); }

  // Opens the spill files beside `besidePath` and starts the thread. False with the reason in `error`.
  bool start(const std::string& besidePath, std::string& error) {
    for (ExportPartSpill& spill : spills_) {
      if (!spill.open(besidePath)) {
        error = std::string("no temporary file: ") + std::strerror(errno != 0 ? errno : EIO);
        return false;
      }
    }
    return startThread(
        thread_, [this] { run(); }, error);
  }
  // The three parts of a step (empty for a step that has no lines).
  void put(int t, ExportPart (&parts)[3]) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      std::array<ExportPart, 3>& slot = parts_[static_cast<std::size_t>(t)];
      for (int m = 0; m < 3; ++m)
        slot[static_cast<std::size_t>(m)] = std::move(parts[m]);
      ready_[static_cast<std::size_t>(t)] = 1;
    }
    changed_.notify_all();
  }
  // Waits until every part is written; false when a write failed (`error` holds its errno).
  bool finish(int& error) {
    if (thread_.joinable())
      thread_.join();
    error = error_;
    return !failed_;
  }
  // Ends the thread without waiting for the parts still missing.
  void stop() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      abandoned_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable())
      thread_.join();
  }

private:
  void fail() {
    failed_ = true;
    if (error_ == 0)
      error_ = errno != 0 ? errno : EIO;
  }

  void run() {
    for (std::size_t t = 0; t < steps_; ++t) {
      std::array<ExportPart, 3> step;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [&] { return ready_[t] != 0 || abandoned_; });
        if (ready_[t] == 0)
          return;
        step = std::move(parts_[t]);
        parts_[t] = {};
      }
      if (!addSlot(writer_, step[0], t, steps_, error_)) {
        failed_ = true;
        return;
      }
      errno = 0;
      if (!spills_[0].put(step[1]) || !spills_[1].put(step[2])) {
        fail();
        return;
      }
    }
    for (std::size_t m = 1; m < 3; ++m) {
      ExportPartSpill& spill = spills_[m - 1];
      errno = 0;
      if (!spill.rewind()) {
        fail();
        return;
      }
      for (std::size_t t = 0; t < steps_; ++t) {
        ExportPart part;
        errno = 0;
        if (!spill.next(part)) {
          fail();
          return;
        }
        if (!addSlot(writer_, part, m * steps_ + t, steps_, error_)) {
          failed_ = true;
          return;
        }
      }
    }
  }

  VtkLinesWriter& writer_;
  const std::size_t steps_;
  std::vector<std::array<ExportPart, 3>> parts_; // per step, until the writing takes it
  std::vector<char> ready_;
  ExportPartSpill spills_[2]; // the Runge-Kutta and the evenly spaced parts, in step order
  std::mutex mutex_;
  std::condition_variable changed_;
  bool abandoned_ = false;
  std::thread thread_;
  bool failed_ = false; // written by the thread, read after it was joined
  int error_ = 0;
};

} // namespace

StepPlan streamlinePlan(const Dataset& dataset, const StreamlineSettings& settings, StepPlan plan,
                        std::vector<std::string>& messages) {
  plan.streamlines = true;
  plan.dtest = settings.dtest;
  plan.dsep = settings.dsep;
  planStreamlines(dataset, settings, plan.start, messages);
  return plan;
}

StreamlineStatus computeStreamlinesFor(Dataset& dataset, const StreamlineSettings& settings, StreamlineStore& store,
                                       std::vector<Point3>& seeds, std::vector<std::string>& messages, int threads,
                                       const std::atomic<bool>* stop) {
  store.clear();
  seeds.clear();
  if (!dataset.grid.hasVertices())
    return StreamlineStatus::NoDataset;
  const int steps = std::min(settings.timeStepCount, dataset.storedSteps());
  if (steps <= 0)
    return StreamlineStatus::NoDataset;
  store.eulerSets.resize(static_cast<std::size_t>(steps));
  store.rungeKuttaSets.resize(static_cast<std::size_t>(steps));
  store.evenlySpacedSets.resize(static_cast<std::size_t>(steps));
  auto take = [&](StepResult& result) {
    if (result.failed)
      return;
    const auto t = static_cast<std::size_t>(result.step);
    store.eulerSets[t] = std::move(result.euler);
    store.rungeKuttaSets[t] = std::move(result.rungeKutta);
    store.evenlySpacedSets[t] = std::move(result.evenlySpaced);
  };
  return runStreamlineSteps(dataset, settings, StepPlan{}, steps, seeds, messages, threads, stop, take, [] {});
}

StreamlineExport exportStreamlinesFor(Dataset& dataset, const StreamlineSettings& settings, const std::string& title,
                                      std::FILE* out, const std::string& besidePath, std::vector<std::string>& messages,
                                      int threads, const std::atomic<bool>* stop, const std::function<void()>& poll) {
  StreamlineExport result;
  if (!dataset.grid.hasVertices())
    return result;
  const int steps = std::min(settings.timeStepCount, dataset.storedSteps());
  if (steps <= 0)
    return result;
  VtkLinesWriter writer;
  if (!writer.open(besidePath)) {
    result.status = StreamlineStatus::Complete;
    result.error = errno != 0 ? errno : EIO;
    return result;
  }
  PartQueue queue(writer, steps);
  std::string startError;
  const bool writing = queue.start(besidePath, startError);
  if (!writing)
    messages.push_back("No thread could be started for the writing (" + startError +
                       "); the file is written once every step is done.");
  std::vector<ExportPart> later; // without the writer's thread: the parts in file order
  if (!writing)
    later.resize(3 * static_cast<std::size_t>(steps));
  auto take = [&](StepResult& result) {
    if (result.failed) {
      for (ExportPart& part : result.exportParts)
        part = ExportPart{};
    }
    if (writing) {
      queue.put(result.step, result.exportParts);
      return;
    }
    for (int m = 0; m < 3; ++m)
      later[static_cast<std::size_t>(m) * steps + static_cast<std::size_t>(result.step)] =
          std::move(result.exportParts[m]);
  };
  StepPlan plan;
  plan.exportText = true;
  std::vector<Point3> seeds;
  result.status = runStreamlineSteps(dataset, settings, plan, steps, seeds, messages, threads, stop, take, poll);
  if (result.status == StreamlineStatus::Stopped) {
    queue.stop();
    return result;
  }
  int error = 0;
  bool written = writing ? queue.finish(error) : true;
  for (std::size_t slot = 0; written && slot < later.size(); ++slot)
    written = addSlot(writer, later[slot], slot, static_cast<std::size_t>(steps), error);
  if (written) {
    errno = 0;
    written = writer.finish(title, out, &result.counts);
    if (!written)
      error = errno != 0 ? errno : EIO;
  }
  result.written = written;
  result.error = written ? 0 : error;
  return result;
}

StreamlineSettings streamlineSettingsOf(const Framework& fw) {
  StreamlineSettings settings;
  settings.timeStepCount = fw.timeStepCount;
  settings.seedGridSize = fw.seedGridSize;
  settings.dtest = fw.dtest;
  settings.dsep = fw.dsep;
  settings.lineSteps = fw.lineSteps;
  // The lines from the seeds share the memory budget with the steps' data.
  long long data = 0;
  if (fw.dataset != nullptr)
    data = static_cast<long long>(fw.dataset->grid.vertexCount()) * fw.dataset->channelCount *
           static_cast<long long>(sizeof(float)) *
           (fw.dataset->streamed() ? fw.dataset->cache->capacity() : fw.dataset->stepCount);
  settings.tracedBudgetBytes = std::max(0LL, static_cast<long long>(fw.memoryBudget) * 1024 * 1024 - data);
  return settings;
}

StreamlineStatus computeStreamlines(const std::atomic<bool>* stop) {
  Dataset* dataset = framework.dataset.get();
  if (dataset == nullptr || !dataset->grid.hasVertices())
    return StreamlineStatus::NoDataset;
  if (std::min(framework.timeStepCount, dataset->storedSteps()) <= 0)
    return StreamlineStatus::NoDataset;
  // The old sets go before the new ones are built, so two stores never take memory at once.
  if (!framework.streamlines)
    framework.streamlines = std::make_unique<StreamlineStore>();
  std::vector<std::string> messages;
  const StreamlineStatus status =
      computeStreamlinesFor(*dataset, streamlineSettingsOf(framework), *framework.streamlines, framework.seedPoints,
                            messages, WorkerPool::hardwareThreads(), stop);
  for (const std::string& message : messages)
    framework.log(message.c_str());
  return status;
}
