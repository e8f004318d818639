#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "flow/ftle.h"
#include "flow/pathlines.h"
#include "flow/seed_file.h"

class Framework;

// What the display shows of the unsteady flow (compute/flow_view.cpp): live particles, the
// pathlines and streaklines of the seeds, and the FTLE background. Each is computed on worker
// threads from the loaded dataset and the settings at the time the work starts; the display draws
// the last finished results and never waits for the work (batch mode does, so that each picture
// shows its own time). Everything here is called on the display's thread.

// FTLE is the background with this backgroundChannel (beside 40 pressure and 30 temperature).
constexpr int kFtleBackground = 50;

struct FlowViewResults {
  // Live particles at particleTime: `trail` (x, y) positions each, oldest first, world units.
  int particleCount = 0;
  int trail = 0;
  std::vector<float> trails;
  std::vector<std::uint8_t> placed; // whether particle k has a place (others are not drawn)
  double particleTime = 0.0;
  int particleVersion = 0; // grows with each delivery of moved particles
  int particleStart = 0;   // grows each time the particles are placed anew (their trails start over)

  // The seeds of pathlines and streaklines, as the settings give them now.
  std::vector<Seed> seeds;
  // Pathlines of `pathSeeds` (the seeds when they were computed), each from its seed.
  std::vector<Seed> pathSeeds;
  std::vector<Pathline> pathlines;
  // Streaklines at streakTime, one per seed: the particles released so far, in release order.
  std::vector<std::vector<PathPoint>> streaklines;
  double streakTime = 0.0;

  // FTLE on `lattice` (NaN where there is no data), with the range of its finite values.
  bool hasFtle = false;
  FtleLattice lattice;
  std::vector<float> ftle;
  double ftleStart = 0.0;
  double ftleDuration = 0.0;
  float ftleLow = 0.0f;
  float ftleHigh = 0.0f;
  int ftleVersion = 0; // grows with each new field
};

// Whether the FTLE background is shown.
bool ftleShown(const Framework& fw);
// Whether anything of the flow is shown: particles, pathlines, streaklines or the FTLE background.
bool flowShown(const Framework& fw);
// Whether the display's time runs continuously between the steps: particles, pathlines or
// streaklines are shown.
bool flowMoves(const Framework& fw);

// Once per frame, with the time shown: takes what the workers finished and starts the work the
// settings and the time now ask for (a worker that is busy gets the newest request when it is
// done). Errors of the settings (a time outside the data) are logged once each.
void updateFlowView(double time);

// Waits for the work updateFlowView started and takes its results (batch mode).
void waitForFlowView();

// The results to draw.
const FlowViewResults& flowView();

// Stops the work, waits for the workers and drops every result: before the dataset they read is
// replaced, and before the process ends.
void stopFlowView();

// Whether work is running (for tests).
bool flowViewBusy();

// Whether work has finished whose results the next frame would take and show.
bool flowViewHasNews();
