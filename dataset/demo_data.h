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

// Writes `demo` into root/<name>/ (root must exist): <name>.gri and the time-step files.
// False, with a line on the error stream, when the name is unknown or a file cannot be written.
bool writeDemoDataset(const std::string& root, const DemoDataset& demo);

// True when root/<name>/ holds the grid file with the header this writer gives it and every
// time-step file at its full length.
bool demoDatasetComplete(const std::string& root, const DemoDataset& demo);
