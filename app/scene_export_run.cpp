#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/run_modes.h"
#include "base/stop_signal.h"
#include "compute/step_reading.h"
#include "compute/step_work.h"
#include "compute/streamline_computation.h"
#include "dataset/dataset.h"
#include "dataset/vertex_locator.h"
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
  // A dataset beyond the memory budget streams its steps through the export.
  framework.streamSteps = true;
  if (!loadNamedDataset(name))
    return stopRequested() ? reportStop(unchanged) : 1;
  if (stopRequested())
    return reportStop(unchanged);
  framework.timeStepCount = framework.dataset->stepCount;
  Dataset& dataset = *framework.dataset;
  if (!framework.streamlines)
    framework.streamlines = std::make_unique<StreamlineStore>();
  // Of a streamed dataset each step's lines are computed as its files are written; the store would
  // hold every step's.
  StepPlan plan;
  VertexLocator locator;
  SceneStepSets stepSets;
  if (dataset.streamed()) {
    std::vector<std::string> messages;
    plan = streamlinePlan(dataset, streamlineSettingsOf(framework), StepPlan{}, messages);
    for (const std::string& message : messages)
      framework.log(message.c_str());
    locator = VertexLocator(dataset.grid);
    stepSets = [&](int t, std::unique_ptr<StreamlineSet>(&sets)[3], std::string& error) {
      StepResult result = computeTimeStepGuarded(dataset, locator, plan, t, stopFlag());
      if (result.failed) {
        error = stepFailureMessage(result);
        return false;
      }
      if (!result.complete) {
        error = "stopped";
        return false;
      }
      sets[0] = std::move(result.euler);
      sets[1] = std::move(result.rungeKutta);
      sets[2] = std::move(result.evenlySpaced);
      return true;
    };
  } else {
    if (computeStreamlines(&stopFlag()) == StreamlineStatus::Stopped || stopRequested())
      return reportStop(unchanged);
    std::printf("- Streamlines calculated for %d time steps.\n", framework.timeStepCount);
  }

  SceneCounts counts;
  std::string error;
  const bool written = writeScene(dataset, *framework.streamlines, commandLine.exportScene, name, error, &counts,
                                  printStep, &stopFlag(), stepSets);
  // The pass over a streamed dataset's steps ends with the export.
  stopReading(framework);
  if (!written) {
    if (stopRequested())
      return reportStop(unchanged);
    std::fprintf(stderr, "tarnix: %s\n", error.c_str());
    return 1;
  }
  std::printf("- Scene of %d time steps with %ld streamlines (%lld bytes) written to '%s/%s.pvd'.\n", counts.steps,
              counts.lines, counts.bytes, commandLine.exportScene.c_str(), name.c_str());
  return 0;
}
