#pragma once

#include <atomic>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "base/point3.h"
#include "compute/step_work.h"
#include "streamlines/compute_streamlines.h"
#include "streamlines/vtk_export.h"

class Framework;

// Builds `store` afresh: for every time step t (entry t of each list belongs to step t + 1) the
// sets of computeStepStreamlines, computed on `threads` worker threads (the result is the same for
// any number); the calling thread waits for all of them. `seeds` receives the seed grid. Each
// message is one line for the log: a refused spacing, a lowered seed grid, a field without flow,
// a placement stopped at a limit. Reports progress after every finished step. Reads nothing but
// its arguments. A raised `stop` flag (looked at every kStopCheckInterval) cancels the workers:
// the status is then Stopped.
StreamlineStatus computeStreamlinesFor(Dataset& dataset, const StreamlineSettings& settings, StreamlineStore& store,
                                       std::vector<Point3>& seeds, std::vector<std::string>& messages, int threads = 1,
                                       const std::atomic<bool>* stop = nullptr);

// How an export of the streamlines ended.
struct StreamlineExport {
  StreamlineStatus status = StreamlineStatus::NoDataset; // as computeStreamlinesFor's
  bool written = false;                                  // the whole file went to the stream
  int error = 0;                                         // errno of a write that failed
  ExportCounts counts;                                   // what the file holds, once written
};

// The streamlines of every time step as one VTK file (writeStreamlinesVtk's content) on `out`,
// computed as computeStreamlinesFor computes them, without keeping the lines: every worker formats
// the text of the step it computed, and a thread of its own writes the parts in file order as they
// come, into temporary files beside `besidePath` (the system's temporary folder when that cannot
// be); the file's header, which needs the counts, and the rest follow once every step is done.
// The steps of a dataset still being read are computed as they arrive. `poll` runs on the calling
// thread between its waits (to pass on what a reader thread produced). Stopped: nothing more was
// written to `out`.
StreamlineExport exportStreamlinesFor(
    Dataset& dataset, const StreamlineSettings& settings, const std::string& title, std::FILE* out,
    const std::string& besidePath, std::vector<std::string>& messages, int threads = 1,
    const std::atomic<bool>* stop = nullptr, const std::function<void()>& poll = [] {});

// `plan` made to trace the three sets as computeStreamlinesFor traces them: the spacing of
// `settings` and the start planStreamlines gives (its messages into `messages`).
StepPlan streamlinePlan(const Dataset& dataset, const StreamlineSettings& settings, StepPlan plan,
                        std::vector<std::string>& messages);

// The settings computeStreamlines passes on, from the Framework's fields.
StreamlineSettings streamlineSettingsOf(const Framework& fw);

// Rebuilds framework.streamlines for every time step of the loaded dataset with all three
// methods on every core, waiting for all of them, from framework.dataset, timeStepCount,
// seedGridSize, dtest, dsep and lineSteps; fills framework.seedPoints and logs the messages above.
// Without a dataset, or with no time step to compute, the store is left as it is (NoDataset).
StreamlineStatus computeStreamlines(const std::atomic<bool>* stop = nullptr);
