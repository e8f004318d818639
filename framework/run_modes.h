#pragma once

#include "framework/command_line.h"

// The three ways the program runs; each returns the process exit status (or never returns
// once a GLUT main loop has started).

// Display window without panel: load, draw frames, save a screenshot, exit (framework/batch_gl.cpp).
int runBatch(const CommandLine& commandLine);

// No window: load, compute the streamlines of every time step, write a VTK file
// (streamlines/export_run.cpp).
int runExport(const CommandLine& commandLine);

// The interactive control panel (panel/tarnix_app_ui.cpp).
int runPanel(const CommandLine& commandLine, int argc, char** argv);
