/*
 * Traces one line forward from a seed, in steps of length h along a unit direction, for both Euler
 * and Runge-Kutta. Each new point is stored first and then tested against the border, the step
 * limit, earlier lines and the flow data, so the loop ends with one point too many unless the flow
 * stagnated. The line joins set.lines and the bins only after the loop, so it is no obstacle to
 * itself.
 */
#include "streamlines/tracer.h"

#include "dataset/dataset.h"
#include "streamlines/domain.h"
#include "streamlines/proximity_grid.h"

namespace {

enum class Method { Euler, RungeKutta };

// The step direction at p, or (0, 0, 0) where a velocity that the method needs is zero or has no
// data. `noDataHere` tells that p itself has none, `noDataOnTheWay` that the midpoint has none.
Point3 stepDirection(Method method, StepFlow& flow, const Point3& p, float h, bool& noDataHere, bool& noDataOnTheWay) {
  const FlowDirection u1 = flowDirection(flow, p.x, p.y);
  noDataHere = u1.noData;
  noDataOnTheWay = false;
  if (method == Method::Euler || isZero(u1.unit))
    return u1.unit;
  const float half = 0.5f * h;
  // With h 0.04 and u1 (1, 0, 0), x 1.00 is probed at 1.02; the full step from p then takes the
  // direction found there.
  const Point3 mid{p.x + half * u1.unit.x, p.y + half * u1.unit.y, p.z + half * u1.unit.z};
  const FlowDirection u2 = flowDirection(flow, mid.x, mid.y);
  noDataOnTheWay = u2.noData;
  return u2.unit;
}

LineEnd trace(Method method, StreamlineSet& set, const Point3& seed, float h, PointBins* bins) {
  Streamline* line = set.newLine();
  const DomainBox box = domainBox(*set.flow.grid);
  line->points.push_back(seed);
  Point3 p = seed;
  LineEnd end = LineEnd::StepLimit;
  bool keepLastPoint = false;
  // The loop tests xmax only after a step, so the seed needs its own test. The negated form also
  // rejects NaN.
  if (!(seed.x < box.xmax)) {
    end = LineEnd::OutOfDomain;
  } else {
    for (int k = 0;; ++k) {
      if (!(box.xmin < p.x && box.ymin < p.y && p.y < box.ymax)) {
        end = LineEnd::OutOfDomain;
        break;
      }
      if (k >= kMaxTraceSteps) {
        end = LineEnd::StepLimit;
        break;
      }
      float nearest = kNoDistance;
      const bool near = bins != nullptr ? bins->anyCloserThan(p.x, p.y, p.z, nearest)
                                        : isNearExistingLine(set, 0, p.x, p.y, p.z, lineProximity(h), false);
      if (bins != nullptr)
        set.minDistance = nearest;
      if (near) {
        end = LineEnd::NearOtherLine;
        break;
      }
      bool noDataHere = false;
      bool noDataOnTheWay = false;
      const Point3 u = stepDirection(method, set.flow, p, h, noDataHere, noDataOnTheWay);
      if (noDataHere) {
        end = LineEnd::NoData; // p lies where the data ended: it goes
        break;
      }
      if (isZero(u)) {
        end = noDataOnTheWay ? LineEnd::NoData : LineEnd::Stagnation;
        keepLastPoint = true;
        break;
      }
      p = Point3{p.x + h * u.x, p.y + h * u.y, p.z + h * u.z};
      line->points.push_back(p);
      if (!(p.x < box.xmax)) {
        end = LineEnd::OutOfDomain;
        break;
      }
    }
  }
  // After 100 steps the line holds 101 points and keeps 100. A seed rejected at once leaves an
  // empty line, which is still appended.
  if (!keepLastPoint && !line->points.empty())
    line->points.pop_back();
  set.lines.push_back(line);
  if (bins != nullptr)
    bins->addLine(*line);
  return end;
}

} // namespace

LineEnd traceEuler(StreamlineSet& set, const Point3& seed, float h, PointBins* bins) {
  return trace(Method::Euler, set, seed, h, bins);
}

LineEnd traceRungeKutta(StreamlineSet& set, const Point3& seed, float h, PointBins* bins) {
  return trace(Method::RungeKutta, set, seed, h, bins);
}
