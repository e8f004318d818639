#pragma once

#include <vector>

#include "flow/velocity_sampler.h"

// Moving a particle with the flow from one time to another.
//
// By default the adaptive Dormand-Prince pair (Dormand and Prince 1980, the fifth-order solution
// with its embedded fourth-order error estimate, first stage same as last): a step is taken when
// its estimated error is within `tolerance`, and the next step grows or shrinks with the error.
// Steps end at the times of the data's steps, where the time interpolation has a kink. With a
// positive `fixedStep` the classic fourth-order Runge-Kutta method takes steps of that length
// instead (the last one shorter, to end at the end time).
//
// A particle whose path leaves the domain or enters a cell without data stops at the crossing:
// near it the step shrinks until the path is followed to within a thousandth of a cell, and the
// rest of the way to the border is found by bisection along the last step's direction. The
// particle's last position is then on the border (to within a millionth of a cell), inside.

struct IntegrationSettings {
  double tolerance = 1e-4; // adaptive: largest estimated error of a step, world units
  double fixedStep = 0.0;  // > 0: fixed-step RK4 with this step, time units (the sign is the direction's)
  int maxSteps = 100000;   // steps of one particle's run before it stops (StepLimit)
};

// The settings from the user's values: `relativeTolerance` is a share of the domain's diagonal,
// `fixedStep` in time units (0 or less: adaptive).
IntegrationSettings integrationSettings(const FlowField& field, double relativeTolerance, double fixedStep);

// Why a particle's run ended.
enum class PathEnd {
  Reached = 0,    // it reached the end time
  LeftDomain = 1, // it stopped where it left the domain (or its start lies outside)
  NoData = 2,     // it stopped where it entered a cell without data (or starts in one)
  StepLimit = 3,  // it took maxSteps steps without reaching the end time
};

// Name of an end for messages: "reached the end time", "left the domain", ...
const char* pathEndName(PathEnd end);

// A point of a path: position (world units) and time.
struct PathPoint {
  double x = 0.0;
  double y = 0.0;
  double t = 0.0;
};

// Moves the particle at `p` (p.t is the start time) to time t1, forwards or backwards; p ends
// where the particle is at the end (p.t = t1 when it got there). When `path` is given, the point
// at the end of each step taken is appended to it (not the start).
PathEnd advect(VelocitySampler& sampler, const IntegrationSettings& settings, PathPoint& p, double t1,
               std::vector<PathPoint>* path = nullptr);
