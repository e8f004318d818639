#pragma once

#include <string>
#include <vector>

// The demo datasets that the program ships without storing them: each is computed from a
// closed-form or simply integrated flow, with pressure (channel 3, pascal) and temperature
// (channel 4, kelvin), and written in the grid / time-step format. Writing is deterministic:
// the same sizes give the same bytes.
//
//  vortex:     a Lamb-Oseen vortex drifting across a 10 x 10 m box, its core spreading by
//              viscosity; exact pressure of the swirl, a warm core that diffuses with it.
//  doublegyre: the time-periodic double gyre (A = 0.1, epsilon = 0.25, one period over the
//              time steps) scaled to a 20 x 10 box; pressure of the cellular flow, temperature
//              a north-south gradient stirred by the flow.
//  channel:    flow over a bump in a 20 x 4 m channel on a body-fitted grid whose grid lines
//              follow the bump; pulsating parabolic flow with eddies shed behind the bump,
//              lubrication pressure, a thermal layer heated by the bump.
struct DemoDataset {
  std::string name; // directory and base name
  int sizeI = 0;    // vertices along x
  int sizeJ = 0;    // vertices along y
  int steps = 0;    // time steps
};

// The demo datasets at their shipped sizes.
std::vector<DemoDataset> demoDatasets();

// The time of each step of a demo (its duration spread over its steps: the double gyre's period
// of 10 time units, the vortex's 6 s, the channel's 8 s); empty for a name that is no demo.
std::vector<double> demoStepTimes(const DemoDataset& demo);

// Writes `demo` into root/<name>/ (root must exist): <name>.gri, the time-step files and
// times.txt.
// False, with a line on the error stream, when the name is unknown or a file cannot be written.
bool writeDemoDataset(const std::string& root, const DemoDataset& demo);

// True when root/<name>/ holds the grid file with the header this writer gives it, every
// time-step file at its full length and, for the demos, the times.txt this writer writes.
bool demoDatasetComplete(const std::string& root, const DemoDataset& demo);
