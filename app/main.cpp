/*
 * Parses the arguments, prepares the global framework and hands over to one run mode, whose result
 * becomes the exit status. Settings and transfer functions are stored before the dispatch, so the
 * chosen mode finds them when it starts. Errors found up to then end with status 2.
 */
#include <cstdio>
#include <string>

#include "app/command_line.h"
#include "app/run_modes.h"
#include "colormap/transfer_file.h"
#include "display/batch.h"
#include "panel/panel_app.h"
#include "state/framework.h"
#include "state/settings_table.h"

int main(int argc, char** argv) {
  CommandLine commandLine;
  std::string error;
  if (!parseCommandLine(argc, argv, commandLine, error)) {
    std::fprintf(stderr, "tarnix: %s\n", error.c_str());
    return 2;
  }
  if (commandLine.help) {
    std::fputs(usageText().c_str(), stdout);
    return 0;
  }
  if (commandLine.import)
    return runImport(commandLine);
  if (commandLine.version) {
    std::printf("tarnix %s\n", kTarnixVersion);
    return 0;
  }
  // Applied in the order given, and the first refused field ends the program before any dataset is
  // loaded.
  for (const auto& [name, value] : commandLine.sets) {
    if (!setFrameworkField(framework, name, value, error)) {
      std::fprintf(stderr, "tarnix: %s\n", error.c_str());
      return 2;
    }
  }
  if (!commandLine.transfer.empty()) {
    TransferFunctions functions;
    if (!readTransferFile(commandLine.transfer, functions, error)) {
      std::fprintf(stderr, "tarnix: %s\n", error.c_str());
      return 2;
    }
    // Copied after the whole file was read, so a failed read leaves the framework untouched.
    framework.startColorPoints = functions.color;
    framework.startAlphaPoints = functions.alpha;
    framework.hasStartTransfer = true;
  }
  // The parser lets at most one of these runs through, so the order of the tests decides nothing.
  if (!commandLine.exportScene.empty())
    return runSceneExport(commandLine);
  if (!commandLine.exportStreamlines.empty())
    return runExport(commandLine);
  if (!commandLine.exportPathlines.empty())
    return runPathlineExport(commandLine);
  if (!commandLine.exportStreaklines.empty())
    return runStreaklineExport(commandLine);
  if (!commandLine.exportFtle.empty())
    return runFtleExport(commandLine);
  if (commandLine.batch) {
    BatchRun run;
    run.load = commandLine.load;
    run.frames = commandLine.frames;
    run.screenshot = commandLine.screenshot;
    run.sizeWidth = commandLine.sizeWidth;
    run.sizeHeight = commandLine.sizeHeight;
    run.movie = commandLine.movie;
    return runBatch(run);
  }
  // Without --load the name is empty.
  return runPanel(commandLine.load);
}
