#pragma once

// app/: main(), which picks the run mode, the command line, and the runs without a window: the
// streamline export, the scene export, the pathline, streakline and FTLE exports and the import
// front end.
// May include: panel/, display/, controls/, render/, gpu/, compute/, state/, exchange/, colormap/,
// streamlines/, flow/, dataset/, base/.

#include <string>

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

// Loads dat/NAME below the working directory into the Framework for a run without a window.
// False, with one line on standard error, when the name is too long, the directory is missing
// or no time step could be read (app/export_run.cpp).
bool loadNamedDataset(const std::string& name);
