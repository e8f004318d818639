#include <cstdio>
#include <string>

#include "app/run_modes.h"
#include "base/stop_signal.h"
#include "compute/streamline_computation.h"
#include "dataset/dataset.h"
#include "exchange/scene_export.h"
#include "state/framework.h"
#include "streamlines/streamline_store.h"

namespace {

void printStep(int done, int total) {
  std::printf("- Scene: time step %d of %d written\n", done, total);
}

} // namespace

// tarnix --load NAME --export-scene DIR: loads dat/NAME, computes the streamlines of every time
// step with all three methods and writes DIR/NAME.pvd with its step files. No window is opened.
// SIGINT or SIGTERM stop it within a second, and an earlier scene stays as it was.
int runSceneExport(const CommandLine& commandLine) {
  installStopSignals();
  const std::string& name = commandLine.load;
  const std::string unchanged = "the scene '" + commandLine.exportScene + "/" + name + ".pvd' was not written";
  if (!loadNamedDataset(name))
    return stopRequested() ? reportStop(unchanged) : 1;
  if (stopRequested())
    return reportStop(unchanged);
  framework.timeStepCount = framework.dataset->stepCount;
  if (computeStreamlines(&stopFlag()) == StreamlineStatus::Stopped || stopRequested())
    return reportStop(unchanged);
  std::printf("- Streamlines calculated for %d time steps.\n", framework.timeStepCount);

  SceneCounts counts;
  std::string error;
  if (!writeScene(*framework.dataset, *framework.streamlines, commandLine.exportScene, name, error, &counts, printStep,
                  &stopFlag())) {
    if (stopRequested())
      return reportStop(unchanged);
    std::fprintf(stderr, "tarnix: %s\n", error.c_str());
    return 1;
  }
  std::printf("- Scene of %d time steps with %ld streamlines (%lld bytes) written to '%s/%s.pvd'.\n", counts.steps,
              counts.lines, counts.bytes, commandLine.exportScene.c_str(), name.c_str());
  return 0;
}
