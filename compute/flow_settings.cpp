/*
 * Turns the user's flow settings, where NaN means not set, into concrete times, lattice sizes and
 * seeds. The resolve functions fill in defaults, snap typed times to step times, and then check
 * the outcome, returning the first problem as text. They write to their output as they go, so it
 * may be used only when the returned string is empty.
 */
#include "compute/flow_settings.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "dataset/grid.h"
#include "state/framework.h"

namespace {

// Most releases of a streakline export or display, over all seeds together.
constexpr double kMaxReleases = 1e7;

std::string outsideRange(const char* what, double t, const FlowField& field) {
  return std::string(what) + " " + timeText(t) + " lies outside the data's time range " + timeText(field.firstTime()) +
         " to " + timeText(field.lastTime());
}

// The settings hold times as floats: a time typed as a step's time (0.3 is 0.30000001 in float)
// is that step's time, so that the last step's time is inside the range as typed.
double snapped(const FlowField& field, float typed) {
  const double t = typed;
  for (double step : field.times()) {
    // The tolerance is absolute up to 1 and relative above: 1e-6 for a step at 0.3, 0.002 for a
    // step at 2000. The first step within it wins.
    if (std::fabs(t - step) <= 1e-6 * std::max(1.0, std::fabs(step)))
      return step;
  }
  return t;
}

} // namespace

std::string timeText(double t) {
  char text[32];
  std::snprintf(text, sizeof text, "%.6g", t);
  return text;
}

IntegrationSettings flowIntegration(const Framework& fw, const FlowField& field) {
  return integrationSettings(field, fw.particleTolerance, fw.particleStep);
}

std::string resolvePathSpan(const Framework& fw, const FlowField& field, bool streaklines, int seeds, PathSpan& span) {
  // Must come first, as the defaults below are taken from the field's first and last times.
  if (field.empty())
    return "the dataset has no time step with velocity";
  span.start = std::isnan(fw.pathStart) ? field.firstTime() : snapped(field, fw.pathStart);
  span.end = std::isnan(fw.pathEnd) ? field.lastTime() : snapped(field, fw.pathEnd);
  if (!field.coversTime(span.start))
    return outsideRange("pathStart", span.start, field);
  if (!field.coversTime(span.end))
    return outsideRange("pathEnd", span.end, field);
  // Only equal times are refused; an end before the start passes.
  if (span.start == span.end)
    return "pathStart and pathEnd are both " + timeText(span.start) + ": a zero duration";
  const int steps = static_cast<int>(field.times().size());
  // Mean spacing: 11 steps from 0 to 10 have 10 gaps and give 1.
  span.interval = std::isnan(fw.releaseInterval) ? (field.lastTime() - field.firstTime()) / (steps - 1)
                                                 : static_cast<double>(fw.releaseInterval);
  // Pathlines leave here, so their interval is filled in but not checked.
  if (!streaklines)
    return "";
  // The negated test also refuses a NaN interval.
  if (!(span.interval > 0.0))
    return "releaseInterval must be above 0, not " + timeText(span.interval);
  // Counted in double so that a tiny interval cannot overflow an integer. A span of 10 with
  // interval 0.5 makes 21 releases per seed, both ends included, so 100 seeds give 2100.
  const double releases = (std::floor(std::fabs(span.end - span.start) / span.interval) + 1.0) * std::max(seeds, 1);
  if (releases > kMaxReleases)
    return "releaseInterval " + timeText(span.interval) + " releases " + timeText(releases) +
           " particles from the seeds; at most " + timeText(kMaxReleases) + " are traced";
  return "";
}

std::string resolveFtle(const Framework& fw, const FlowField& field, double shownTime, FtleRequest& request) {
  if (field.empty())
    return "the dataset has no time step with velocity";
  request.start = std::isnan(fw.ftleStart) ? shownTime : snapped(field, fw.ftleStart);
  if (!field.coversTime(request.start))
    return outsideRange("ftleStart", request.start, field);
  // The default runs to the last step, so a start at that step gives 0 and is refused below. A
  // negative duration is accepted as long as its end lies in the data's range.
  request.duration = std::isnan(fw.ftleDuration) ? field.lastTime() - request.start : fw.ftleDuration;
  // An end typed as a step's time (through the duration) is that step's time too.
  for (double step : field.times()) {
    if (std::fabs(request.start + request.duration - step) <= 1e-6 * std::max(1.0, std::fabs(step)))
      request.duration = step - request.start;
  }
  if (request.duration == 0.0)
    return "ftleDuration is 0 (from " + timeText(request.start) + "): a zero duration";
  if (!field.coversTime(request.start + request.duration))
    return outsideRange("the FTLE's end time (ftleStart + ftleDuration)", request.start + request.duration, field);
  const Grid& grid = field.source().grid();
  // Zero or a negative value selects the grid's own size, separately for each axis.
  request.ni = fw.ftleResolutionX > 0 ? fw.ftleResolutionX : grid.dimX();
  request.nj = fw.ftleResolutionY > 0 ? fw.ftleResolutionY : grid.dimY();
  if (request.ni < 2 || request.nj < 2)
    return "the FTLE lattice " + std::to_string(request.ni) + " x " + std::to_string(request.nj) + " is below 2 x 2";
  // The sides are tested first and the product is formed in long, so huge typed values are refused
  // before they are multiplied.
  if (request.ni > kMaxFtleResolution || request.nj > kMaxFtleResolution ||
      static_cast<long>(request.ni) * request.nj > kMaxFtlePoints)
    return "the FTLE lattice " + std::to_string(request.ni) + " x " + std::to_string(request.nj) +
           " is above the limit of " + std::to_string(kMaxFtleResolution) + " per side and " +
           std::to_string(kMaxFtlePoints) + " points (set ftleResolution)";
  return "";
}

// Each coordinate falls back on its own, so a rake may mix typed and default values. For ymin 0
// and height 10 the default heights are 1 and 9.
void rakeEnds(const Framework& fw, const DomainBox& box, double& x0, double& y0, double& x1, double& y1) {
  x0 = std::isnan(fw.rakeStartX) ? box.centerX() : fw.rakeStartX;
  y0 = std::isnan(fw.rakeStartY) ? box.ymin + 0.1 * box.height() : fw.rakeStartY;
  x1 = std::isnan(fw.rakeEndX) ? box.centerX() : fw.rakeEndX;
  y1 = std::isnan(fw.rakeEndY) ? box.ymin + 0.9 * box.height() : fw.rakeEndY;
}

std::vector<Seed> displaySeeds(const Framework& fw, const DomainBox& box) {
  std::vector<Seed> seeds;
  // Clicked seeds keep only x and y, and the list may be empty; the rake below gives at least one
  // seed.
  if (fw.seedSource == 1) {
    for (const Point3& p : fw.clickedSeeds)
      seeds.push_back(Seed{p.x, p.y});
    return seeds;
  }
  double x0, y0, x1, y1;
  rakeEnds(fw, box, x0, y0, x1, y1);
  const int count = std::max(1, std::min(fw.rakeCount, kMaxRakeSeeds));
  for (int k = 0; k < count; ++k) {
    // Five seeds sit at 0, 0.25, 0.5, 0.75 and 1 along the rake. A single one goes to the middle,
    // which also avoids dividing by count - 1 = 0.
    const double s = count > 1 ? static_cast<double>(k) / (count - 1) : 0.5;
    seeds.push_back(Seed{x0 + s * (x1 - x0), y0 + s * (y1 - y0)});
  }
  return seeds;
}
