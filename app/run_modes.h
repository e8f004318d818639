#pragma once

// app/: main(), which picks the run mode, the command line, and the runs without a window: the
// streamline export, the scene export, the pathline, streakline and FTLE exports and the import
// front end.
// May include: panel/, display/, controls/, render/, gpu/, compute/, state/, exchange/, colormap/,
// streamlines/, flow/, dataset/, movie/, base/.

#include <string>
#include <vector>

#include "app/command_line.h"

// The runs below return the process exit status.

// No window: load, compute the streamlines of every time step, write a VTK file
// (app/export_run.cpp).
int runExport(const CommandLine& commandLine);

// No window: load, compute the streamlines of every time step, write the dataset and the lines
// as a VTK XML scene (app/scene_export_run.cpp).
int runSceneExport(const CommandLine& commandLine);

// No window: load, trace the seeds of --seeds, write their pathlines (streaklines) as a legacy
// VTK file; load, compute the FTLE on a lattice, write it as a VTK XML structured grid
// (app/flow_export_run.cpp).
int runPathlineExport(const CommandLine& commandLine);
int runStreaklineExport(const CommandLine& commandLine);
int runFtleExport(const CommandLine& commandLine);

// Runs the importer with the arguments after "import" (app/import_run.cpp); returns only
// when it cannot be started.
int runImport(const CommandLine& commandLine);

// Where `tarnix import` looks for exchange/tarnix_import.py, in order: above the folder of the
// program `programPath` (the build folder inside the source tree, or an installed tree) and in
// `sourceDir`, the source tree it was built from. Absolute paths only, never the working
// directory: run in a folder of someone else's files, the program must not start their script.
std::vector<std::string> importerCandidates(const std::string& programPath, const std::string& sourceDir);

// Loads dat/NAME below the working directory into the Framework for a run without a window.
// False, with one line on standard error, when the name is too long, the directory is missing
// or no time step could be read (app/export_run.cpp).
// A raised stop flag (base/stop_signal.h) ends the reading early; the caller looks at it.
// readerThreads 0: every time step is read here. Above 0: only the first, the others on that many
// reader threads in the background (Framework::loadDataset); the caller passes on what they
// produce and stops them (compute/step_reading.h).
bool loadNamedDataset(const std::string& name, int readerThreads = 0);

// The line a run stopped by SIGINT or SIGTERM ends with ("tarnix: stopped by SIGINT; WHAT"), and
// its exit status, 128 plus the signal's number (app/export_run.cpp).
int reportStop(const std::string& what);
