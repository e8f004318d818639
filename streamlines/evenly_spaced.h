#pragma once

#include <atomic>

#include <string>
#include <vector>

#include "base/point3.h"
#include "streamlines/domain.h"
#include "streamlines/proximity_grid.h"
#include "streamlines/streamline_store.h"

// Evenly spaced streamlines after Jobard and Lefer (1997): one line is traced both ways from a
// seed; seed candidates are taken dsep beside the points of lines already placed, and every line
// grows until it comes closer than dtest to another line or to itself, or leaves the domain box.
// Distances are in world units.

// Steps each side of the seed of an evenly spaced line: 50 by default (short lines that give the
// tapering style its strokes); the placement takes up to kMaxLineSteps, long continuous lines.
constexpr int kDefaultLineSteps = 50;
constexpr int kMaxLineSteps = 1000;

// A placement gives up after this many consecutive traces that could not grow a line.
constexpr int kMaxFailedTraces = 5000;

// The smallest dtest, as a share of dsep: the panel's slider goes down to 1 %. Seeds are taken
// dtest from other lines, so the lines may crowd to dtest apart, and the points the proximity
// test visits grow as dsep / dtest; below this share a placement would do that work for lines
// no picture can tell apart.
constexpr float kMinDtestShare = 0.01f;

// Checks dsep and dtest before a placement on `box`: both must be finite and above 0, dtest must
// not exceed dsep nor fall below kMinDtestShare of it, and the box must be finite. On false `reason` is one line saying
// why, the text the program logs. (The memory the lines of a whole dataset need is checked by checkStreamlineBudget,
// compute_streamlines.h.)
bool checkSpacing(float dsep, float dtest, const DomainBox& box, std::string& reason);

// Drawing width (0..4) of a new point whose nearest neighbour on other lines is `minDistance`
// away: 4 from dsep on, falling linearly to 0 at dtest.
float taperingWidth(float minDistance, float dtest, float dsep);

// True when (x, y, z) comes closer than dtest (strictly) to the line itself, leaving out the
// newest dtest / h + 1 points on the side being extended (direction +1: the end of `points`,
// -1: the front).
bool approachesItself(const Streamline& line, int direction, float dtest, float h, float x, float y, float z);

// True when (x, y, z) lies strictly inside the box and no point of the set's proximity grid (the
// lines traced so far, whether drawn or still waiting in the queue) is closer than d. Visits every
// stored point: the reference for the binned test the placement uses.
bool isValidSeed(const StreamlineSet& set, const DomainBox& box, float x, float y, float z, float d);

// What a placement keeps besides its set, and may keep for the next one: the bins of the points
// placed and the buffers a line grows in before it is stored. A thread that places line after
// line (a worker computing time steps) keeps one and hands it to each placement, which then
// allocates them only as they outgrow what earlier placements needed. Never shared by threads.
struct PlacementScratch {
  PointBins placed;
  std::vector<Point3> points; // a growing line, its seed in the middle
  std::vector<int> cells;
  std::vector<float> widths;
};

// Traces a new line of the set from `seed` forwards and backwards (midpoint rule, at most `steps`
// steps each way), records a width for every point but the seed and the cell of every point.
// A line that grew is then entered into the set's proximity grid (and into `placed`, when given,
// which then also answers the test of every step); a line of its seed alone is never drawn and is
// no obstacle, so it is left out of both.
// A raised `cancel` flag ends both heads at once (the line is then shorter).
Streamline* traceBothWays(StreamlineSet& set, const DomainBox& box, const Point3& seed, float h, float dtest,
                          float dsep, int steps = kDefaultLineSteps, PointBins* placed = nullptr,
                          const std::atomic<bool>* cancel = nullptr);

// Why a placement ended. Complete: no line had a point left to offer a seed; FailureLimit:
// kMaxFailedTraces traces in a row did not grow; PointLimit: options.maxPoints was reached;
// NoFlow: no seed, from the given one through the lattices around it, could grow a line;
// WorkLimit: the proximity tests had visited options.maxVisits stored points.
enum class PlacementEnd { Complete, FailureLimit, PointLimit, NoFlow, WorkLimit };

struct PlacementResult {
  long points = 0;                // points traced into the set (drawn lines and lone seeds)
  long loneTraces = 0;            // traces that never left their seed
  long long visits = 0;           // stored points the proximity tests visited
  bool reachedPointLimit = false; // stopped at options.maxPoints
  PlacementEnd end = PlacementEnd::Complete;
};

struct PlacementOptions {
  long maxPoints = 0x7fffffffL; // no new line is traced once the set holds this many points
  // No new line is traced once the proximity tests have visited this many stored points: what
  // keeps the time of a placement bounded whatever the spacing and the field.
  long long maxVisits = 0x7fffffffffffffffLL;
  int lineSteps = kDefaultLineSteps; // steps each side of a seed, 1..kMaxLineSteps
  // The seed test visits every stored point (isValidSeed) instead of asking bins of them; both
  // give the same answer, the bins at a fraction of the cost.
  bool directSeedTest = false;
  // Raised by another thread: no new line is traced, the one being traced ends (the set is then
  // incomplete).
  const std::atomic<bool>* cancel = nullptr;
  // Storage to reuse (one per thread, see PlacementScratch); nullptr: the placement's own.
  PlacementScratch* scratch = nullptr;
};

// Fills a new set with evenly spaced lines. The first line starts at `seed`; when it cannot grow
// (a stagnation point), seeds on lattices of 5, 15 and 45 per axis over the box are tried, nearest
// to `seed` first, until one grows. set.lines holds the first line, then the lines in the order
// they were taken up as the source of new seeds; each line stands once, and only lines that grew
// are in it. Expects values that checkSpacing accepts. A pure function of the set's dataset and
// its arguments: it reads no global state and prints nothing.
PlacementResult placeEvenlySpaced(StreamlineSet& set, const Point3& seed, float dtest, float dsep, float h,
                                  const PlacementOptions& options = PlacementOptions());
