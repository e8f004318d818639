#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/point3.h"
#include "colormap/range_mode.h"
#include "compute/worker_pool.h"
#include "dataset/vertex_locator.h"
#include "streamlines/compute_streamlines.h"
#include "streamlines/streamline_store.h"
#include "streamlines/vtk_export.h"

struct Dataset;

// How long a wait for the workers lasts at most before a stop flag is looked at again.
constexpr std::chrono::milliseconds kStopCheckInterval{50};

// What the computation of every time step needs besides the dataset, fixed when the work
// starts: the steps read nothing else, so each gives the same result on any thread.
struct StepPlan {
  bool backgrounds = false;          // build the two background images
  std::vector<char> backgroundSteps; // with backgrounds: the steps (1) that get images; empty: all
  bool equidistant = false;          // one texel per vertex (also the mesh background), else resampled below
  int textureWidth = 0;              // resampled backgrounds: lattice columns (along x)
  int textureHeight = 0;             // resampled backgrounds: lattice rows (along y)
  RangeSetting range;                // which values the ends of the colour bar stand for
  bool streamlines = false;          // trace the three sets
  StreamlineStart start;             // seeds, and whether and where the evenly spaced placement starts
  float dtest = 0.5f;
  float dsep = 0.6f;
  bool directSearch = true; // false: every nearest-vertex search walks (for comparisons)
  bool exportText = false;  // with streamlines: format the three sets for the VTK export (and keep no set)
};

// One time step's results, published by the display's thread.
struct StepResult {
  int step = -1;          // 0-based time step index
  bool complete = false;  // false: cancelled part-way, nothing of it may be shown
  bool unread = false;    // the step's data never came (its reading failed or stopped): not computed
  bool failed = false;    // the computation failed (out of memory, ...): nothing of it may be shown
  char failure[160] = {}; // why it failed, for the one line that says so (no allocation needed)
  int texelsPerRow = 0;   // background images (when planned): rows x texelsPerRow texels (colormap/background.h)
  int rows = 0;
  std::vector<float> pressure; // empty when the dataset has no such scalar
  std::vector<float> temperature;
  bool pressureNoData = false; // some texel of the image has no data
  bool temperatureNoData = false;
  std::unique_ptr<StreamlineSet> euler; // when planned
  std::unique_ptr<StreamlineSet> rungeKutta;
  std::unique_ptr<StreamlineSet> evenlySpaced;
  PlacementEnd placementEnd = PlacementEnd::Complete; // why the evenly spaced placement ended
  ExportPart exportParts[3]; // with exportText: Euler, Runge-Kutta and evenly spaced sets as export text
};

// Computes time step t from the dataset's series alone (no current step, no shared cursor):
// every search starts at the first vertex. The cancel flag is checked between lattice columns
// and between traced lines; a raised flag leaves the result incomplete. While the dataset's steps
// are still being read, the computation first waits for step t (and, for backgrounds on the
// whole dataset's range, for every step); a step that is never read comes back unread.
StepResult computeTimeStep(const Dataset& dataset, const VertexLocator& locator, const StepPlan& plan, int t,
                           const std::atomic<bool>& cancel);

// computeTimeStep with every exception it throws turned into a failed result (std::bad_alloc:
// "not enough memory"), as the runner's threads compute.
StepResult computeTimeStepGuarded(const Dataset& dataset, const VertexLocator& locator, const StepPlan& plan, int t,
                                  const std::atomic<bool>& cancel);

// "Time step N could not be computed (REASON); it stays empty." for a failed result.
std::string stepFailureMessage(const StepResult& result);

// Runs computeTimeStep for a list of time steps on a worker pool and hands the finished ones
// over one by one, in the order they finish. A step whose computation throws (std::bad_alloc
// while its images are built, ...) is handed over as failed, with the reason; the thread goes on
// with the next. A worker starts a step only while fewer than two results per thread are being
// computed or wait to be taken, so the images alive at once are two pairs per thread
// (stepImagePairsHeld) however late the display takes them. The dataset must stay unchanged until the runner is
// cancelled and joined (or destroyed).
class StepRunner {
public:
  StepRunner() = default;
  ~StepRunner();

  // Joins a previous run, then starts computing `order` (step indices, the first ones first) on
  // `threads` threads. False, with the system's reason in `error`, when not one thread could be
  // started: nothing runs then (outstanding() is 0).
  bool start(const Dataset& dataset, StepPlan plan, std::vector<int> order, int threads, std::string& error);
  // Moves the finished results out (possibly none).
  std::vector<StepResult> takeFinished();
  // Waits until a result is ready to take or every step has been handed over.
  void waitForResult();
  // The same, at most `timeout` long.
  void waitForResult(std::chrono::milliseconds timeout);
  // No new step starts, running ones stop at their next check (also one waiting for its step to
  // be read); returns at once.
  void cancel();
  // Waits for the threads; their unfinished results are dropped.
  void join();
  // Steps of the current run not yet handed over by takeFinished.
  int outstanding() const;
  bool cancelled() const { return pool_.cancelled(); }

private:
  const Dataset* dataset_ = nullptr;
  VertexLocator locator_;
  StepPlan plan_;
  std::vector<int> order_;
  WorkerPool pool_;
  mutable std::mutex mutex_;
  std::condition_variable ready_;
  std::condition_variable room_; // a finished result was taken, or the run was cancelled
  std::vector<StepResult> finished_;
  int threads_ = 1;
  std::chrono::milliseconds slowness_{0}; // TARNIX_SLOW_STEP_MS: the wait before each step
  int held_ = 0;                          // results being computed or waiting in finished_
  int outstanding_ = 0;
  bool active_ = false; // started and not joined: the dataset is alive
};
