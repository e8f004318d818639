#pragma once

#include "base/point3.h"
#include "streamlines/streamline_store.h"

class PointBins;

// Step length of all three streamline methods on a domain some 10 units across, world units; other
// domains take it in proportion to their size (streamlineStep, streamlines/domain_spacing.h). The
// step is the same whatever the speed of the flow: the tracers follow the unit direction of the
// nearest vertex's velocity.
constexpr float kStreamlineStep = 0.04f;

// A forward line holds the seed and at most this many steps minus one.
constexpr int kMaxTraceSteps = 100;

// Why a traced line ended.
enum class LineEnd {
  OutOfDomain,   // the next point left the box (or the seed was not inside it)
  NearOtherLine, // the line came closer than lineProximity(h) (0.1 for h 0.04) to an earlier line of the set
  Stagnation,    // zero velocity: no direction to follow
  StepLimit,     // kMaxTraceSteps steps taken
  NoData,        // the velocity has no data (NaN) at the next point, or on the way to it
};

// Forward tracers: trace one line from `seed` with step length h (explicit Euler, or the
// midpoint rule of second-order Runge-Kutta) and append it to set.lines, even when it keeps no
// point. The point that ends the line (outside the box, too close to an earlier line of the set,
// or the point of the last step) is not kept; at a stagnation point the line keeps its last
// point. A point where the velocity has no data is not kept either, so a line stops where the
// data end. Only lines traced earlier into the same set are obstacles.
//
// `bins`, when given, must hold exactly the points of set.lines, with radius lineProximity(h): the proximity test then
// asks it instead of visiting every point (the same answer), and the new line's points are added to it. Without bins
// every earlier point is visited at every step.
LineEnd traceEuler(StreamlineSet& set, const Point3& seed, float h, PointBins* bins = nullptr);
LineEnd traceRungeKutta(StreamlineSet& set, const Point3& seed, float h, PointBins* bins = nullptr);
