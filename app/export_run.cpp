#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "app/run_modes.h"
#include "base/output_file.h"
#include "base/stop_signal.h"
#include "compute/step_reading.h"
#include "compute/streamline_computation.h"
#include "compute/worker_pool.h"
#include "dataset/dataset.h"
#include "dataset/loader.h"
#include "state/framework.h"
#include "streamlines/streamline_store.h"
#include "streamlines/vtk_export.h"

bool loadNamedDataset(const std::string& name, int readerThreads) {
  char path[kPathBufferSize];
  if (!formatDatasetPath(name.c_str(), path)) {
    std::fprintf(stderr, "tarnix: the dataset name '%s' is too long\n", name.c_str());
    return false;
  }
  struct stat info;
  if (::stat(path, &info) != 0 || !S_ISDIR(info.st_mode)) {
    std::fprintf(stderr, "tarnix: no dataset '%s' (no directory %s)\n", name.c_str(), path);
    return false;
  }
  if (!framework.loadDataset(path, readerThreads > 0, &stopFlag(), readerThreads)) {
    if (!framework.loadRefusal.empty())
      std::fprintf(stderr, "tarnix: %s\n", framework.loadRefusal.c_str());
    else
      std::fprintf(stderr, "tarnix: not enough memory to load the dataset '%s'\n", name.c_str());
    return false;
  }
  if (framework.dataset == nullptr || framework.dataset->stepCount < 1) {
    std::fprintf(stderr, "tarnix: the dataset '%s' has no time step that could be read\n", name.c_str());
    return false;
  }
  return true;
}

int reportStop(const std::string& what) {
  std::fprintf(stderr, "tarnix: stopped by %s; %s\n", stopSignalName(), what.c_str());
  return 128 + stopSignal();
}

// Passes on what the reader thread of the loaded dataset produced until it has ended.
void finishReading() {
  while (passOnReading(framework).running)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

// tarnix --load NAME --export-streamlines FILE.vtk: loads dat/NAME, computes the streamlines of
// every time step with all three methods and writes them as one VTK file. No window is opened.
// The time steps after the first are read on a thread of their own while the workers compute the
// steps already read; each worker formats the text of its step and a writing thread puts it into
// the file in file order. The file is written aside and put in place when complete; SIGINT or
// SIGTERM stop the run within a second and leave FILE as it was.
int runExport(const CommandLine& commandLine) {
  installStopSignals();
  const std::string& name = commandLine.load;
  const std::string& file = commandLine.exportStreamlines;
  const std::string unchanged = "'" + file + "' was not written";
  // The steps of a dataset beyond the memory budget stream through the export.
  framework.streamSteps = true;
  if (!loadNamedDataset(name, WorkerPool::hardwareThreads())) {
    stopReading(framework);
    return stopRequested() ? reportStop(unchanged) : 1;
  }
  if (stopRequested()) {
    stopReading(framework);
    return reportStop(unchanged);
  }
  // Open the output before the long computation, so a bad path is reported at once.
  OutputFile out(file);
  std::string error;
  if (!out.open(error)) {
    stopReading(framework);
    std::fprintf(stderr, "tarnix: %s\n", error.c_str());
    return 1;
  }
  framework.timeStepCount = framework.dataset->stepCount;
  std::vector<std::string> messages;
  const StreamlineExport result = exportStreamlinesFor(
      *framework.dataset, streamlineSettingsOf(framework), "tarnix streamlines of " + name, out.stream(),
      out.temporaryPath(), messages, WorkerPool::hardwareThreads(), &stopFlag(), [] { passOnReading(framework); });
  if (result.status == StreamlineStatus::Stopped || stopRequested()) {
    stopReading(framework);
    return reportStop(unchanged);
  }
  finishReading();
  for (const std::string& message : messages)
    framework.log(message.c_str());
  std::printf("- Streamlines calculated for %d time steps.\n",
              std::min(framework.timeStepCount, framework.dataset->storedSteps()));
  if (!result.written) {
    std::fprintf(stderr, "tarnix: cannot write '%s': %s\n", file.c_str(),
                 std::strerror(result.error != 0 ? result.error : EIO));
    return 1;
  }
  if (stopRequested())
    return reportStop(unchanged);
  if (!out.commit(error)) {
    std::fprintf(stderr, "tarnix: %s\n", error.c_str());
    return 1;
  }
  std::printf("- %ld streamlines with %ld points written to '%s'.\n", result.counts.lines, result.counts.points,
              file.c_str());
  return 0;
}
