/*
 * Turns the command line into one run mode and returns its exit status. Help, import and version
 * are decided first; then the --set values and the transfer file go into the shared framework,
 * which the export, batch and panel modes start from. A bad argument, setting or transfer file
 * ends with status 2.
 */
#include <cstdio>
#include <string>

#include "colormap/transfer_file.h"
#include "framework/command_line.h"
#include "framework/field_table.h"
#include "framework/framework.h"
#include "framework/run_modes.h"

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
  // Import leaves before the settings below are applied, so they do not reach the framework in
  // that mode.
  if (commandLine.import)
    return runImport(commandLine);
  if (commandLine.version) {
    std::printf("tarnix %s\n", kTarnixVersion);
    return 0;
  }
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
    framework.startColorPoints = functions.color;
    framework.startAlphaPoints = functions.alpha;
    framework.hasStartTransfer = true;
  }
  // With several modes given, the first test that matches wins: scene export, streamlines, batch,
  // then the panel.
  if (!commandLine.exportScene.empty())
    return runSceneExport(commandLine);
  if (!commandLine.exportStreamlines.empty())
    return runExport(commandLine);
  if (commandLine.batch)
    return runBatch(commandLine);
  return runPanel(commandLine, argc, argv);
}
