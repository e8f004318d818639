#include "streamlines/evenly_spaced.h"

#include <algorithm>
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
  } else if (dtest < kMinDtestShare * dsep) {
    std::snprintf(text, sizeof text,
                  "Evenly spaced streamlines not placed: dtest (%g) must be at least %g of dsep (%g), %g.", dtest,
                  static_cast<double>(kMinDtestShare), dsep, static_cast<double>(kMinDtestShare * dsep));
  } else if (!std::isfinite(box.width()) || !std::isfinite(box.height())) {
    std::snprintf(text, sizeof text, "Evenly spaced streamlines not placed: the domain box is not finite.");
  } else {
    reason.clear();
    return true;
  }
  reason = text;
  return false;
}

float taperingWidth(float minDistance, float dtest, float dsep) {
  const float w = minDistance >= dsep ? 1.0f : (minDistance - dtest) / (dsep - dtest);
  return 4.0f * w;
}

namespace {

// approachesItself over the n points from `points` on.
bool approachesItself(const Point3* points, int n, int direction, float dtest, float h, float x, float y, float z) {
  const float skipped = std::trunc(dtest / h);
  // n <= k + 1: nothing older than the skipped points (also guards k against int overflow).
  if (!(skipped < static_cast<float>(n - 1)))
    return false;
  const int k = static_cast<int>(skipped);
  const int first = direction > 0 ? 0 : k + 1;
  const int last = direction > 0 ? n - k - 2 : n - 1;
  // Neighbouring points of a line are at most one step h apart, so a point at distance d leaves
  // the next (d - dtest) / h points at least dtest away: they need no visit (one fewer is skipped,
  // a margin for rounding). Long lines stay linear in their length this way, with the answer of a
  // visit of every point.
  for (int i = first; i <= last;) {
    const float d = pointDistance(x, y, z, points[i]);
    if (d < dtest)
      return true;
    const float skip = (d - dtest) / h - 1.0f;
    i += skip < 1.0f ? 1 : (skip < static_cast<float>(last - i + 1) ? static_cast<int>(skip) : last - i + 1);
  }
  return false;
}

} // namespace

bool approachesItself(const Streamline& line, int direction, float dtest, float h, float x, float y, float z) {
  return approachesItself(line.points.data(), static_cast<int>(line.points.size()), direction, dtest, h, x, y, z);
}

bool isValidSeed(const StreamlineSet& set, const DomainBox& box, float x, float y, float z, float d) {
  if (!box.containsOpen(x, y))
    return false;
  for (const std::vector<Point3>& cell : set.cells) {
    for (const Point3& q : cell) {
      if (pointDistance(x, y, z, q) < d)
        return false;
    }
  }
  return true;
}

namespace {

// One head of a line growing away from its seed: direction +1 appends, -1 prepends. `direction`
// at `position` is known once the point was accepted (it was asked whether it has data).
struct Head {
  Point3 position;
  int direction;
  bool active = true;
  bool known = false;
  Point3 unit{};
};

// Candidate next point of a head (midpoint rule in the plane); `step` is (0, 0) where the flow
// gives no direction.
Point3 nextPoint(StepFlow& flow, const Head& head, float h, float& stepX, float& stepY) {
  const float sign = static_cast<float>(head.direction);
  const Point3& p = head.position;
  Point3 u1 = head.known ? head.unit : unitVelocity(flow, p.x, p.y);
  const Point3 mid{p.x + 0.5f * h * sign * u1.x, p.y + 0.5f * h * sign * u1.y, p.z + 0.5f * h * sign * u1.z};
  Point3 u2 = unitVelocity(flow, mid.x, mid.y);
  stepX = h * sign * u2.x;
  stepY = h * sign * u2.y;
  return Point3{p.x + stepX, p.y + stepY, 0.0f};
}

// A line while it grows: its points, their cells and widths in the buffers of a PlacementScratch,
// the seed in the middle, so a step at either end costs the same. Entries first..last are the
// line (widths[seed] is unused: the seed has no width).
struct GrowingLine {
  PlacementScratch& buffers;
  int first;
  int last;

  GrowingLine(PlacementScratch& scratch, int steps, const Point3& seed, int seedCell) : buffers(scratch) {
    const std::size_t size = 2 * static_cast<std::size_t>(steps) + 1;
    if (buffers.points.size() < size) {
      buffers.points.resize(size);
      buffers.cells.resize(size);
      buffers.widths.resize(size);
    }
    first = last = steps;
    buffers.points[static_cast<std::size_t>(steps)] = seed;
    buffers.cells[static_cast<std::size_t>(steps)] = seedCell;
  }
  int size() const { return last - first + 1; }
  const Point3* points() const { return buffers.points.data() + first; }
  void add(int direction, const Point3& p, int cell, float width) {
    const std::size_t at = static_cast<std::size_t>(direction > 0 ? ++last : --first);
    buffers.points[at] = p;
    buffers.cells[at] = cell;
    buffers.widths[at] = width;
  }
  // The finished line, in order from the backward end; the seed has no width.
  void storeInto(Streamline& line, int seedAt) const {
    const auto from = static_cast<std::ptrdiff_t>(first);
    const auto to = static_cast<std::ptrdiff_t>(last) + 1;
    line.points.assign(buffers.points.begin() + from, buffers.points.begin() + to);
    line.cellIndices.assign(buffers.cells.begin() + from, buffers.cells.begin() + to);
    line.widths.reserve(static_cast<std::size_t>(last - first));
    line.widths.assign(buffers.widths.begin() + from, buffers.widths.begin() + seedAt);
    line.widths.insert(line.widths.end(), buffers.widths.begin() + seedAt + 1, buffers.widths.begin() + to);
  }
};

// Extends the line by one step of `head`, or ends the head: outside the box, closer than dtest
// to another line (through the proximity grid), closer than dtest to an older part of itself,
// no direction, or no data at the new point (a line stops where the data end).
void advance(StreamlineSet& set, const DomainBox& box, const PointBins* placed, GrowingLine& line, Head& head,
             const Point3& next, float stepX, float stepY, float h, float dtest, float dsep) {
  if (!box.containsClosed(next.x, next.y)) {
    head.active = false;
    return;
  }
  const int cell = cellIndexOf(next.x, next.y, box);
  bool nearOtherLine = false;
  if (placed != nullptr) {
    // Every point within dsep is looked at: the width needs the exact free space up to dsep.
    nearOtherLine = placed->anyCloserThan(next.x, next.y, next.z, dtest, dsep, set.minDistance);
  } else {
    const CellReach reach = cellReach(dtest, box);
    nearOtherLine = isNearExistingLine(set, cell, next.x, next.y, next.z, dtest, true, reach.x, reach.y);
  }
  if (nearOtherLine || approachesItself(line.points(), line.size(), head.direction, dtest, h, next.x, next.y, next.z) ||
      (stepX == 0.0f && stepY == 0.0f)) {
    head.active = false;
    return;
  }
  // The direction at the new point is the next step's first need: asked here, it also tells
  // whether the point has data.
  const FlowDirection there = flowDirection(set.flow, next.x, next.y);
  if (there.noData) {
    head.active = false;
    return;
  }
  head.known = true;
  head.unit = there.unit;
  line.add(head.direction, next, cell, taperingWidth(set.minDistance, dtest, dsep));
}

Streamline* traceLine(StreamlineSet& set, const DomainBox& box, const Point3& seed, float h, float dtest, float dsep,
                      int steps, PointBins* placed, const std::atomic<bool>* cancel, PlacementScratch& buffers) {
  Streamline* line = set.newLine();
  GrowingLine growing(buffers, steps, seed, cellIndexOf(seed.x, seed.y, box));
  Head forward{seed, +1};
  Head backward{seed, -1};
  // One step each way per pass: at most `steps` points on each side of the seed.
  for (int c = 0; (forward.active || backward.active) && c < steps; ++c) {
    if (cancel != nullptr && cancel->load(std::memory_order_relaxed))
      break;
    float fx = 0.0f, fy = 0.0f, bx = 0.0f, by = 0.0f;
    Point3 nextForward, nextBackward;
    if (forward.active)
      nextForward = nextPoint(set.flow, forward, h, fx, fy);
    if (backward.active)
      nextBackward = nextPoint(set.flow, backward, h, bx, by);
    if (forward.active)
      advance(set, box, placed, growing, forward, nextForward, fx, fy, h, dtest, dsep);
    if (backward.active)
      advance(set, box, placed, growing, backward, nextBackward, bx, by, h, dtest, dsep);
    // The heads move on whether or not the point was accepted; an ended head is never used again.
    forward.position = nextForward;
    backward.position = nextBackward;
  }
  growing.storeInto(*line, steps);
  // Only a finished line is an obstacle for later lines, and only one that grew.
  if (line->points.size() > 1) {
    for (std::size_t k = 0; k < line->points.size(); ++k) {
      set.cells[line->cellIndices[k]].push_back(line->points[k]);
      if (placed != nullptr)
        placed->add(line->points[k]);
    }
  }
  return line;
}

} // namespace

Streamline* traceBothWays(StreamlineSet& set, const DomainBox& box, const Point3& seed, float h, float dtest,
                          float dsep, int steps, PointBins* placed, const std::atomic<bool>* cancel) {
  PlacementScratch buffers;
  return traceLine(set, box, seed, h, dtest, dsep, steps, placed, cancel, buffers);
}

namespace {

// Seeds for a first line when the given one lies where nothing flows: the centres of lattices of
// 5, 15 and 45 cells per axis over the box, each lattice nearest to `seed` first. The odd counts
// keep the lattices from repeating each other's points.
std::vector<Point3> startSeeds(const DomainBox& box, const Point3& seed) {
  std::vector<Point3> seeds;
  for (int n : {5, 15, 45}) {
    const std::size_t begin = seeds.size();
    for (int i = 0; i < n; ++i) {
      for (int j = 0; j < n; ++j) {
        seeds.push_back(Point3{box.xmin + box.width() * (static_cast<float>(j) + 0.5f) / static_cast<float>(n),
                               box.ymin + box.height() * (static_cast<float>(i) + 0.5f) / static_cast<float>(n), 0.0f});
      }
    }
    auto fromSeed = [&seed](const Point3& p) { return pointDistance(p.x, p.y, p.z, seed); };
    std::stable_sort(seeds.begin() + static_cast<std::ptrdiff_t>(begin), seeds.end(),
                     [&](const Point3& a, const Point3& b) { return fromSeed(a) < fromSeed(b); });
  }
  return seeds;
}

} // namespace

PlacementResult placeEvenlySpaced(StreamlineSet& set, const Point3& seed, float dtest, float dsep, float h,
                                  const PlacementOptions& options) {
  PlacementResult result;
  const DomainBox box = domainBox(*set.flow.grid);
  const int steps = std::min(std::max(options.lineSteps, 1), kMaxLineSteps);
  // Every point of every line that grew, in bins half dsep wide: a step's test looks at the bins
  // within dsep (the free space a width needs), a seed's at those within dtest.
  PlacementScratch own;
  PlacementScratch& scratch = options.scratch != nullptr ? *options.scratch : own;
  PointBins& placed = scratch.placed;
  placed.reset(box, 0.5f * dsep);
  // A seed is valid at least dtest from every line traced so far, and where the flow has a
  // direction in the plane: a seed without one (a still region, a wall where the flow is 0) could
  // only give a line of its seed alone.
  auto validSeed = [&](const Point3& c) {
    bool free = false;
    if (options.directSeedTest) {
      free = isValidSeed(set, box, c.x, c.y, c.z, dtest);
    } else {
      float nearest = kNoDistance;
      free = box.containsOpen(c.x, c.y) && !placed.anyCloserThan(c.x, c.y, c.z, dtest, dtest, nearest);
    }
    if (!free)
      return false;
    const Point3 u = unitVelocity(set.flow, c.x, c.y);
    return u.x != 0.0f || u.y != 0.0f;
  };
  // A trace that never left its seed is dropped at once: it is neither drawn nor an obstacle.
  auto trace = [&](const Point3& from) -> Streamline* {
    Streamline* line = traceLine(set, box, from, h, dtest, dsep, steps, &placed, options.cancel, scratch);
    result.points += static_cast<long>(line->points.size());
    if (line->points.size() > 1)
      return line;
    ++result.loneTraces;
    set.owned.pop_back();
    return nullptr;
  };

  Streamline* first = validSeed(seed) ? trace(seed) : nullptr;
  if (first == nullptr) {
    for (const Point3& start : startSeeds(box, seed)) {
      first = validSeed(start) ? trace(start) : nullptr;
      if (first != nullptr)
        break;
    }
  }
  if (first == nullptr) {
    result.end = PlacementEnd::NoFlow;
    return result;
  }
  set.lines.push_back(first);
  set.queue.push_back(first);
  // set.queue[queueHead ..] are the lines still waiting; taking the first one out moves the head.
  std::size_t queueHead = 0;
  Streamline* current = first;
  std::size_t k = 0;
  int failedTraces = 0;
  auto stopped = [&options] { return options.cancel != nullptr && options.cancel->load(std::memory_order_relaxed); };
  for (;;) {
    bool found = false;
    Point3 candidate;
    if (stopped())
      break;
    while (k < current->points.size() && !found && placed.visits() < options.maxVisits) {
      const Point3 p = current->points[k];
      const Point3 u = unitVelocity(set.flow, p.x, p.y);
      ++k;
      // Without a direction in the plane there is no side to place a neighbour on.
      if (u.x == 0.0f && u.y == 0.0f)
        continue;
      Point3 offset{dsep * u.y, -dsep * u.x, 0.0f};
      Point3 left{p.x + offset.x, p.y + offset.y, p.z + offset.z};
      Point3 right{p.x - offset.x, p.y - offset.y, p.z - offset.z};
      // Rounding in the coordinates can put a candidate a little closer than dsep to p, and with
      // dtest = dsep the seed test would then refuse it: lengthen the offset until both are dsep
      // away (a few units in the last place of the coordinates; in-plane flow only).
      for (int tries = 0;
           tries < 8 && u.z == 0.0f &&
           (pointDistance(left.x, left.y, left.z, p) < dsep || pointDistance(right.x, right.y, right.z, p) < dsep);
           ++tries) {
        offset = Point3{offset.x * 1.0001f, offset.y * 1.0001f, 0.0f};
        left = Point3{p.x + offset.x, p.y + offset.y, p.z + offset.z};
        right = Point3{p.x - offset.x, p.y - offset.y, p.z - offset.z};
      }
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
      if (stopped())
        break;
      if (result.points >= options.maxPoints) {
        result.reachedPointLimit = true;
        result.end = PlacementEnd::PointLimit;
        break;
      }
      Streamline* line = trace(candidate);
      if (line != nullptr) {
        failedTraces = 0;
        set.queue.push_back(line);
      } else {
        ++failedTraces;
      }
      continue;
    }
    if (placed.visits() >= options.maxVisits) {
      result.end = PlacementEnd::WorkLimit;
      break;
    }
    if (failedTraces >= kMaxFailedTraces) {
      result.end = PlacementEnd::FailureLimit;
      break;
    }
    if (queueHead == set.queue.size())
      break;
    current = set.queue[queueHead++];
    // The first line is in `lines` already.
    if (current != first)
      set.lines.push_back(current);
    k = 0;
  }
  result.visits = placed.visits();
  // Lines still waiting when a limit ends the placement are whole lines: they are drawn too.
  for (std::size_t q = queueHead; q < set.queue.size(); ++q)
    set.lines.push_back(set.queue[q]);
  set.queue.clear();
  return result;
}
