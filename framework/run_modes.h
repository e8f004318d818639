#pragma once

#include <string>

#include "framework/command_line.h"

// The three ways the program runs; each returns the process exit status (or never returns
// once a GLUT main loop has started).

// Display window without panel: load, draw frames, save a screenshot, exit (framework/batch_gl.cpp).
int runBatch(const CommandLine& commandLine);

// No window: load, compute the streamlines of every time step, write a VTK file
// (framework/export_run.cpp).
int runExport(const CommandLine& commandLine);

// No window: load, compute the streamlines of every time step, write the dataset and the lines
// as a VTK XML scene (exchange/scene_export_run.cpp).
int runSceneExport(const CommandLine& commandLine);

// Runs the importer with the arguments after "import" (exchange/import_run.cpp); returns only
// when it cannot be started.
int runImport(const CommandLine& commandLine);

// Loads dat/NAME below the working directory into the Framework for a run without a window.
// False, with one line on standard error, when the name is too long, the directory is missing
// or no time step could be read (framework/export_run.cpp).
bool loadNamedDataset(const std::string& name);

// The interactive control panel (panel/tarnix_app_ui.cpp).
int runPanel(const CommandLine& commandLine, int argc, char** argv);
