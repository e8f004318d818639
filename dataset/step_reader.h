#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "dataset/loader.h"

struct Dataset;

// Reads the remaining time steps of a dataset on a thread of its own, in order, while the steps
// already read are shown and computed. Each step enters the dataset's series complete
// (Dataset::storeReadStep); whoever needs a step waits for it with Dataset::waitForStep.
//
// The thread writes nothing but the dataset's series: its trace, error text and log lines are
// collected here, and the thread that owns the dataset passes them on (take). One std::thread,
// like the worker pool: the reading is a single sequential loop.
//
// The environment variable TARNIX_SLOW_READ_MS (milliseconds, at most 10000) makes the reader
// wait that long after each step, as a slow disk would; a cancel ends the wait at once. It lets
// the end-to-end tests act while a load is still reading, whatever the machine's speed.
class StepReader {
public:
  explicit StepReader(Dataset& data);
  ~StepReader(); // cancels and joins
  StepReader(const StepReader&) = delete;
  StepReader& operator=(const StepReader&) = delete;

  // Starts reading steps first .. files.found - 1 of the dataset that `files` describes. When no
  // thread can be started, the reading ends at once as failed, with a line for the log saying why.
  // `threads` threads read at once (readTimeSteps), at least one.
  void start(const DatasetFiles& files, int first, int threads = 1);
  // Raises the flag: the thread stops before its next step or chunk of a file. Returns at once.
  void cancel();
  // Waits for the thread.
  void join();

  // What the thread produced since the last call, for the owner of the dataset to pass on.
  struct Output {
    std::string trace;                       // standard output of the steps read, whole steps
    std::string errors;                      // error stream of a step that failed
    std::vector<std::string> log;            // lines for the message log, in order
    int read = 0;                            // steps read so far (all of them, not only since the last call)
    int total = 0;                           // steps the reading is to read
    bool running = true;                     // the thread has not finished yet
    bool ended = false;                      // the thread finished since the last call (told once)
    StepReadEnd end = StepReadEnd::Complete; // how it finished, once it has
  };
  Output take();
  const DatasetFiles& files() const { return files_; }
  // How the last reading ended (Complete while one runs or none has).
  StepReadEnd end();

private:
  class Collector;
  void run();

  Dataset& data_;
  DatasetFiles files_;
  int first_ = 0;
  int threads_ = 1;
  std::thread thread_;
  std::atomic<bool> cancel_{false};
  std::chrono::milliseconds slowness_{0}; // the wait after each step
  std::mutex mutex_;
  std::condition_variable cancelled_;
  Output pending_;        // guarded by mutex_
  bool finished_ = false; // guarded by mutex_: the thread has finished
  bool endTold_ = false;  // guarded by mutex_: take has said so
};
