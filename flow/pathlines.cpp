/*
 * Turns seeds into particle paths by handing each particle to advect(), which moves the point it
 * is given and reports why the run ended. A pathline follows one particle and keeps its steps; a
 * streakline runs one particle per release time to a common end time. StreakTracker gets its
 * streakline piecewise: it carries the stored particles from the last clock time to the new one,
 * then adds those that have come due. Time may run either way, by a direction of +1 or -1.
 */
#include "flow/pathlines.h"

#include <algorithm>
#include <cmath>

Pathline computePathline(VelocitySampler& sampler, const IntegrationSettings& settings, double seedX, double seedY,
                         double t0, double t1) {
  Pathline line;
  PathPoint p{seedX, seedY, t0};
  line.points.push_back(p);
  line.end = advect(sampler, settings, p, t1, &line.points);
  return line;
}

std::vector<double> releaseTimes(double t0, double t1, double interval) {
  std::vector<double> times;
  // Written as !(interval > 0.0) so that a NaN interval is refused as well.
  if (!(interval > 0.0) || !std::isfinite(interval) || !std::isfinite(t0) || !std::isfinite(t1))
    return times;
  const double direction = t1 >= t0 ? 1.0 : -1.0;
  // The 1e-6 keeps rounding from losing the last release: 0 to 0.3 by 0.1 divides to just under 3,
  // which floor alone would turn into 2.
  const double count = std::floor(std::fabs(t1 - t0) / interval + 1e-6);
  times.reserve(static_cast<std::size_t>(count) + 1);
  for (double k = 0; k <= count; ++k)
    times.push_back(k == count && std::fabs(t0 + direction * k * interval - t1) <= 1e-6 * interval
                        ? t1
                        : t0 + direction * k * interval);
  return times;
}

Streakline computeStreakline(VelocitySampler& sampler, const IntegrationSettings& settings, double seedX, double seedY,
                             double t0, double t1, double interval) {
  Streakline line;
  for (double release : releaseTimes(t0, t1, interval)) {
    PathPoint p{seedX, seedY, release};
    const PathEnd end = advect(sampler, settings, p, t1);
    line.points.push_back(PathPoint{p.x, p.y, release});
    line.ends.push_back(end);
  }
  return line;
}

StreakTracker::StreakTracker(double seedX, double seedY, double t0, double t1, double interval)
    : seedX_(seedX), seedY_(seedY), t0_(t0), t1_(t1), releases_(releaseTimes(t0, t1, interval)), now_(t0) {}

void StreakTracker::reset() {
  points_.clear();
  moving_.clear();
  now_ = t0_;
}

bool StreakTracker::advanceTo(VelocitySampler& sampler, const IntegrationSettings& settings, double t,
                              const std::atomic<bool>* cancel) {
  const double direction = t1_ >= t0_ ? 1.0 : -1.0;
  // std::clamp needs the smaller bound first, which is t1_ when time runs backwards.
  t = direction > 0 ? std::clamp(t, t0_, t1_) : std::clamp(t, t1_, t0_);
  if (direction * (t - now_) < 0.0)
    reset(); // the clock went back (the animation started over)
  // The particles released so far move on to t.
  for (std::size_t k = 0; k < points_.size(); ++k) {
    // Some particles may already be at t while now_ is still the old time, so a cancelled pass
    // cannot be resumed and everything is dropped.
    if (cancel != nullptr && cancel->load(std::memory_order_relaxed)) {
      reset();
      return false;
    }
    if (!moving_[k])
      continue;
    // The stored t is the release time, so this leg's start time has to come from now_.
    PathPoint p{points_[k].x, points_[k].y, now_};
    const PathEnd end = advect(sampler, settings, p, t);
    points_[k].x = p.x;
    points_[k].y = p.y;
    moving_[k] = end == PathEnd::Reached;
  }
  // The ones released since now_ (the first at t0 itself) go from their release time to t.
  while (points_.size() < releases_.size() && direction * (releases_[points_.size()] - t) <= 0.0) {
    if (cancel != nullptr && cancel->load(std::memory_order_relaxed)) {
      reset();
      return false;
    }
    // Particles are appended in release order, so points_.size() is also the index of the next
    // release.
    const double release = releases_[points_.size()];
    PathPoint p{seedX_, seedY_, release};
    const PathEnd end = advect(sampler, settings, p, t);
    points_.push_back(PathPoint{p.x, p.y, release});
    moving_.push_back(end == PathEnd::Reached);
  }
  now_ = t;
  return true;
}
