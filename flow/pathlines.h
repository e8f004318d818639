#pragma once

#include <atomic>
#include <vector>

#include "flow/integrator.h"

// Pathlines and streaklines of seeds, for the exports and the display.

// A pathline: where the particle starting at a seed at time t0 goes until t1. Its first point is
// the seed at t0; after it, the end of each integration step. A seed outside the domain (or in a
// cell without data) gives a pathline of that one point.
struct Pathline {
  std::vector<PathPoint> points;
  PathEnd end = PathEnd::Reached;
};

Pathline computePathline(VelocitySampler& sampler, const IntegrationSettings& settings, double seedX, double seedY,
                         double t0, double t1);

// The release times of a streakline from t0 towards t1, `interval` apart (interval > 0): t0,
// t0 +- interval, ... up to t1 (included when it falls on one to within a millionth of the
// interval). Empty for an interval that is not positive or not finite.
std::vector<double> releaseTimes(double t0, double t1, double interval);

// A streakline at time t1: the particles released from a seed at each release time, in release
// order, where each of them is at t1 (or where it stopped: at the border it crossed). `points[k].t`
// is the release time of particle k, `ends[k]` why its run ended.
struct Streakline {
  std::vector<PathPoint> points;
  std::vector<PathEnd> ends;
};

Streakline computeStreakline(VelocitySampler& sampler, const IntegrationSettings& settings, double seedX, double seedY,
                             double t0, double t1, double interval);

// A streakline that follows a clock which moves forward (from t0 towards t1) in small pieces, as
// the display's time does: each advance moves the particles released so far on to the new time
// and releases the ones whose release time has come. The positions agree with computeStreakline
// at the same time to within the integration tolerance.
class StreakTracker {
public:
  StreakTracker() = default;
  StreakTracker(double seedX, double seedY, double t0, double t1, double interval);

  // Moves the particles to time t, clamped to t0 .. t1. A time behind the current one starts the
  // streakline again from t0. False when `cancel` was raised (the tracker is then empty again).
  bool advanceTo(VelocitySampler& sampler, const IntegrationSettings& settings, double t,
                 const std::atomic<bool>* cancel = nullptr);

  // The particles released so far, in release order, at time now(); points[k].t is the release
  // time of particle k.
  const std::vector<PathPoint>& points() const { return points_; }
  double now() const { return now_; }
  double seedX() const { return seedX_; }
  double seedY() const { return seedY_; }

private:
  void reset();

  double seedX_ = 0.0;
  double seedY_ = 0.0;
  double t0_ = 0.0;
  double t1_ = 0.0;
  std::vector<double> releases_;
  std::vector<PathPoint> points_; // released particles: position at now_, release time in t
  std::vector<bool> moving_;      // false once a particle stopped at a border
  double now_ = 0.0;
};
