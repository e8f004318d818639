#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/run_modes.h"
#include "base/output_file.h"
#include "base/stop_signal.h"
#include "compute/streamline_computation.h"
#include "dataset/dataset.h"
#include "dataset/loader.h"
#include "state/framework.h"
#include "streamlines/streamline_store.h"
#include "streamlines/vtk_export.h"

bool loadNamedDataset(const std::string& name) {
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
  if (!framework.loadDataset(path, false, &stopFlag())) {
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

// tarnix --load NAME --export-streamlines FILE.vtk: loads dat/NAME, computes the streamlines of
// every time step with all three methods and writes them as one VTK file. No window is opened.
// The file is written aside and put in place when complete; SIGINT or SIGTERM stop the run
// within a second and leave FILE as it was.
int runExport(const CommandLine& commandLine) {
  installStopSignals();
  const std::string& name = commandLine.load;
  const std::string& file = commandLine.exportStreamlines;
  const std::string unchanged = "'" + file + "' was not written";
  if (!loadNamedDataset(name))
    return stopRequested() ? reportStop(unchanged) : 1;
  if (stopRequested())
    return reportStop(unchanged);
  // Open the output before the long computation, so a bad path is reported at once.
  OutputFile out(file);
  std::string error;
  if (!out.open(error)) {
    std::fprintf(stderr, "tarnix: %s\n", error.c_str());
    return 1;
  }
  framework.timeStepCount = framework.dataset->stepCount;
  if (computeStreamlines(&stopFlag()) == StreamlineStatus::Stopped || stopRequested())
    return reportStop(unchanged);
  std::printf("- Streamlines calculated for %d time steps.\n", framework.timeStepCount);

  ExportCounts counts;
  errno = 0;
  if (!writeStreamlinesVtk(*framework.streamlines, "tarnix streamlines of " + name, out.stream(), &counts)) {
    std::fprintf(stderr, "tarnix: cannot write '%s': %s\n", file.c_str(), std::strerror(errno != 0 ? errno : EIO));
    return 1;
  }
  if (stopRequested())
    return reportStop(unchanged);
  if (!out.commit(error)) {
    std::fprintf(stderr, "tarnix: %s\n", error.c_str());
    return 1;
  }
  std::printf("- %ld streamlines with %ld points written to '%s'.\n", counts.lines, counts.points, file.c_str());
  return 0;
}
