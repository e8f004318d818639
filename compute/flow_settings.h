#pragma once

#include <string>
#include <vector>

#include "flow/ftle.h"
#include "flow/integrator.h"
#include "flow/seed_file.h"

class Framework;

// The unsteady-flow settings of the Framework made concrete for one dataset: the NaN defaults
// filled in from the data's times and box, and checked. Shared by the exports and the display.

// The integration settings of particleTolerance and particleStep.
IntegrationSettings flowIntegration(const Framework& fw, const FlowField& field);

// The times of pathlines and streaklines.
struct PathSpan {
  double start = 0.0;    // pathStart, or the first step's time
  double end = 0.0;      // pathEnd, or the last step's time
  double interval = 0.0; // releaseInterval, or the mean time between the steps
};

// Fills `span`; "" when it can be used, else one line saying why not (a time outside the data's
// time range, start and end the same time, for streaklines a release interval that is not
// positive or too many releases for `seeds` seeds).
std::string resolvePathSpan(const Framework& fw, const FlowField& field, bool streaklines, int seeds, PathSpan& span);

// The FTLE to compute.
struct FtleRequest {
  double start = 0.0;    // ftleStart, or `shownTime` when ftleStart is not set
  double duration = 0.0; // ftleDuration, or from the start to the last step's time
  int ni = 0;            // ftleResolution, or the grid's own vertex counts
  int nj = 0;
};

// Fills `request`; "" when it can be used, else one line saying why not (a start or end time
// outside the data's time range, a zero duration, a lattice below 2 x 2 or above the limits).
std::string resolveFtle(const Framework& fw, const FlowField& field, double shownTime, FtleRequest& request);

// The seeds of the display: the rake's (rakeCount points from rakeStart to rakeEnd, the ends
// filled in from the domain box) or the clicked ones, by seedSource.
std::vector<Seed> displaySeeds(const Framework& fw, const DomainBox& box);

// The rake's ends with their defaults: the domain's vertical middle line, 10 % and 90 % up.
void rakeEnds(const Framework& fw, const DomainBox& box, double& x0, double& y0, double& x1, double& y1);

// A time as messages show it: "0.1", "2.5e-05".
std::string timeText(double t);
