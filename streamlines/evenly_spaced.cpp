#include "streamlines/evenly_spaced.h"

#include <cmath>
#include <cstdio>

#include "dataset/dataset.h"
#include "streamlines/proximity_grid.h"
#include "streamlines/tracer.h"

bool checkSpacing(float dsep, float dtest, const DomainBox& box, std::string& reason) {
  char text[256];
  if (!(dsep > 0.0f) || !std::isfinite(dsep)) {
    std::snprintf(text, sizeof text, "Evenly spaced streamlines not placed: dsep must be above 0 (is %g).", dsep);
  } else if (!(dtest > 0.0f) || !std::isfinite(dtest)) {
    std::snprintf(text, sizeof text, "Evenly spaced streamlines not placed: dtest must be above 0 (is %g).", dtest);
  } else if (dtest > dsep) {
    std::snprintf(text, sizeof text,
                  "Evenly spaced streamlines not placed: dtest (%g) must not be larger than dsep (%g).", dtest, dsep);
  } else if (!std::isfinite(box.width()) || !std::isfinite(box.height())) {
    std::snprintf(text, sizeof text, "Evenly spaced streamlines not placed: the domain box is not finite.");
  } else {
    const double area = std::fabs(static_cast<double>(box.width()) * static_cast<double>(box.height()));
    const double estimate = area / (static_cast<double>(dsep) * kStreamlineStep);
    if (!(estimate <= static_cast<double>(kMaxPointsPerSet))) {
      const double smallest = area / (static_cast<double>(kMaxPointsPerSet) * kStreamlineStep);
      std::snprintf(text, sizeof text,
                    "Evenly spaced streamlines not placed: dsep %g is too small for a %g x %g domain "
                    "(at least %.3g needed).",
                    dsep, box.width(), box.height(), smallest);
    } else {
      reason.clear();
      return true;
    }
  }
  reason = text;
  return false;
}

float taperingWidth(float minDistance, float dtest, float dsep) {
  const float w = minDistance >= dsep ? 1.0f : (minDistance - dtest) / (dsep - dtest);
  return 4.0f * w;
}

bool approachesItself(const Streamline& line, int direction, float dtest, float h, float x, float y, float z) {
  const float skipped = std::trunc(dtest / h);
  const int n = static_cast<int>(line.points.size());
  // n <= k + 1: nothing older than the skipped points (also guards k against int overflow).
  if (!(skipped < static_cast<float>(n - 1)))
    return false;
  const int k = static_cast<int>(skipped);
  const int first = direction > 0 ? 0 : k + 1;
  const int last = direction > 0 ? n - k - 2 : n - 1;
  for (int i = first; i <= last; ++i) {
    if (pointDistance(x, y, z, line.points[i]) < dtest)
      return true;
  }
  return false;
}

bool isValidSeed(const StreamlineSet& set, const DomainBox& box, float x, float y, float z, float d,
                 std::size_t queueStart) {
  if (!box.containsOpen(x, y))
    return false;
  for (std::size_t i = queueStart; i < set.queue.size(); ++i) {
    for (const Point3& q : set.queue[i]->points) {
      if (pointDistance(x, y, z, q) < d)
        return false;
    }
  }
  return true;
}

namespace {

// One head of a line growing away from its seed: direction +1 appends, -1 prepends.
struct Head {
  Point3 position;
  int direction;
  bool active = true;
};

// Candidate next point of a head (midpoint rule in the plane); `step` is (0, 0) where the flow
// gives no direction.
Point3 nextPoint(StepFlow& flow, const Head& head, float h, float& stepX, float& stepY) {
  const float sign = static_cast<float>(head.direction);
  const Point3& p = head.position;
  Point3 u1 = unitVelocity(flow, p.x, p.y);
  const Point3 mid{p.x + 0.5f * h * sign * u1.x, p.y + 0.5f * h * sign * u1.y, p.z + 0.5f * h * sign * u1.z};
  Point3 u2 = unitVelocity(flow, mid.x, mid.y);
  stepX = h * sign * u2.x;
  stepY = h * sign * u2.y;
  return Point3{p.x + stepX, p.y + stepY, 0.0f};
}

// Extends the line by one step of `head`, or ends the head: outside the box, closer than dtest
// to another line (through the proximity grid), closer than dtest to an older part of itself,
// or no direction.
void advance(StreamlineSet& set, const DomainBox& box, Streamline& line, Head& head, const Point3& next, float stepX,
             float stepY, float h, float dtest, float dsep) {
  if (!box.containsClosed(next.x, next.y)) {
    head.active = false;
    return;
  }
  const int cell = cellIndexOf(next.x, next.y, box);
  const CellReach reach = cellReach(dtest, box);
  if (isNearExistingLine(set, cell, next.x, next.y, next.z, dtest, true, reach.x, reach.y) ||
      approachesItself(line, head.direction, dtest, h, next.x, next.y, next.z) || (stepX == 0.0f && stepY == 0.0f)) {
    head.active = false;
    return;
  }
  const float width = taperingWidth(set.minDistance, dtest, dsep);
  if (head.direction > 0) {
    line.points.push_back(next);
    line.cellIndices.push_back(cell);
    line.widths.push_back(width);
  } else {
    line.points.insert(line.points.begin(), next);
    line.cellIndices.insert(line.cellIndices.begin(), cell);
    line.widths.insert(line.widths.begin(), width);
  }
}

} // namespace

Streamline* traceBothWays(StreamlineSet& set, const DomainBox& box, const Point3& seed, float h, float dtest,
                          float dsep) {
  Streamline* line = set.newLine();
  line->points.push_back(seed);
  line->cellIndices.push_back(cellIndexOf(seed.x, seed.y, box));
  Head forward{seed, +1};
  Head backward{seed, -1};
  // Two steps per pass, one each way: at most 50 points on each side of the seed.
  for (int c = 0; (forward.active || backward.active) && c < 100; c += 2) {
    float fx = 0.0f, fy = 0.0f, bx = 0.0f, by = 0.0f;
    Point3 nextForward, nextBackward;
    if (forward.active)
      nextForward = nextPoint(set.flow, forward, h, fx, fy);
    if (backward.active)
      nextBackward = nextPoint(set.flow, backward, h, bx, by);
    if (forward.active)
      advance(set, box, *line, forward, nextForward, fx, fy, h, dtest, dsep);
    if (backward.active)
      advance(set, box, *line, backward, nextBackward, bx, by, h, dtest, dsep);
    // The heads move on whether or not the point was accepted; an ended head is never used again.
    forward.position = nextForward;
    backward.position = nextBackward;
  }
  // Only a finished line is an obstacle for later lines.
  for (std::size_t k = 0; k < line->points.size(); ++k)
    set.cells[line->cellIndices[k]].push_back(line->points[k]);
  return line;
}

PlacementResult placeEvenlySpaced(StreamlineSet& set, const Point3& seed, float dtest, float dsep, float h,
                                  const PlacementOptions& options) {
  PlacementResult result;
  const DomainBox box = domainBox(*set.flow.grid);
  // set.queue[queueHead ..] are the lines still waiting; taking the first one out moves the head.
  // The bins hold the points of the waiting lines, tagged with their place in the queue.
  std::size_t queueHead = 0;
  PointBins queued(box, dtest);
  auto enqueue = [&](Streamline* line) {
    queued.addLine(*line, static_cast<int>(set.queue.size()));
    set.queue.push_back(line);
  };
  auto validSeed = [&](const Point3& c) {
    if (options.directSeedTest)
      return isValidSeed(set, box, c.x, c.y, c.z, dtest, queueHead);
    float nearest = kNoDistance;
    return box.containsOpen(c.x, c.y) && !queued.anyCloserThan(c.x, c.y, c.z, nearest);
  };

  Streamline* first = traceBothWays(set, box, seed, h, dtest, dsep);
  result.points += static_cast<long>(first->points.size());
  set.lines.push_back(first);
  enqueue(first);
  Streamline* current = first;
  std::size_t k = 0;
  int failedTraces = 0;
  for (;;) {
    bool found = false;
    Point3 candidate;
    while (k < current->points.size() && !found) {
      const Point3 p = current->points[k];
      const Point3 u = unitVelocity(set.flow, p.x, p.y);
      ++k;
      // Without a direction in the plane there is no side to place a neighbour on.
      if (u.x == 0.0f && u.y == 0.0f)
        continue;
      const Point3 offset{dsep * u.y, -dsep * u.x, 0.0f};
      const Point3 left{p.x + offset.x, p.y + offset.y, p.z + offset.z};
      const Point3 right{p.x - offset.x, p.y - offset.y, p.z - offset.z};
      // When both sides are free the line starts on the right side (p - offset).
      if (validSeed(left)) {
        candidate = left;
        found = true;
      }
      if (validSeed(right)) {
        candidate = right;
        found = true;
      }
    }
    if (found) {
      if (options.cancel != nullptr && options.cancel->load(std::memory_order_relaxed))
        break;
      if (result.points >= options.maxPoints) {
        result.reachedPointLimit = true;
        break;
      }
      Streamline* line = traceBothWays(set, box, candidate, h, dtest, dsep);
      result.points += static_cast<long>(line->points.size());
      failedTraces = line->points.size() > 1 ? 0 : failedTraces + 1;
      enqueue(line);
      continue;
    }
    if (queueHead == set.queue.size() || failedTraces >= kMaxFailedTraces)
      break;
    queued.removeLine(*set.queue[queueHead], static_cast<int>(queueHead));
    current = set.queue[queueHead++];
    // The first line is in `lines` already.
    if (current != first && current->points.size() > 1)
      set.lines.push_back(current);
    k = 0;
  }
  set.queue.clear();
  return result;
}
