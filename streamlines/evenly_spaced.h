#pragma once

#include <atomic>

#include <string>

#include "framework/point3.h"
#include "streamlines/domain.h"
#include "streamlines/streamline_store.h"

// Evenly spaced streamlines after Jobard and Lefer (1997): one line is traced both ways from a
// seed; seed candidates are taken dsep beside the points of lines already placed, and every line
// grows until it comes closer than dtest to another line or to itself, or leaves the domain box.
// Distances are in world units.

// Upper bound on the points traced into one evenly spaced set. Placement stops there (and says
// so), so no spacing and no domain can make it run without end.
constexpr long kMaxPointsPerSet = 200000;

// A placement gives up after this many consecutive traces that could not grow a line.
constexpr int kMaxFailedTraces = 5000;

// Checks dsep and dtest before a placement on `box`: both must be finite and above 0, dtest must
// not exceed dsep, the box must be finite, and dsep must not be so small against the box that
// the lines would need more than kMaxPointsPerSet points (estimated as box area / (dsep * step
// length)). On false `reason` is one line saying why, the text the program logs.
bool checkSpacing(float dsep, float dtest, const DomainBox& box, std::string& reason);

// Drawing width (0..4) of a new point whose nearest neighbour on other lines is `minDistance`
// away: 4 from dsep on, falling linearly to 0 at dtest.
float taperingWidth(float minDistance, float dtest, float dsep);

// True when (x, y, z) comes closer than dtest (strictly) to the line itself, leaving out the
// newest dtest / h + 1 points on the side being extended (direction +1: the end of `points`,
// -1: the front).
bool approachesItself(const Streamline& line, int direction, float dtest, float h, float x, float y, float z);

// True when (x, y, z) lies strictly inside the box and no point of a line waiting in the set's
// queue (from index `queueStart` on) is closer than d.
bool isValidSeed(const StreamlineSet& set, const DomainBox& box, float x, float y, float z, float d,
                 std::size_t queueStart = 0);

// Traces a new line of the set from `seed` forwards and backwards (midpoint rule, at most 50
// steps each way), records a width for every point but the seed and the cell of every point,
// and then enters its points into the set's proximity grid.
Streamline* traceBothWays(StreamlineSet& set, const DomainBox& box, const Point3& seed, float h, float dtest,
                          float dsep);

struct PlacementResult {
  long points = 0;                // points traced into the set
  bool reachedPointLimit = false; // stopped at the point limit
};

struct PlacementOptions {
  long maxPoints = kMaxPointsPerSet; // no new line is traced once the set holds this many points
  // The seed test visits every point of the queued lines (isValidSeed) instead of asking bins
  // of them; both give the same answer, the bins at a fraction of the cost.
  bool directSeedTest = false;
  // Raised by another thread: no new line is traced (the set is then incomplete).
  const std::atomic<bool>* cancel = nullptr;
};

// Fills a new set with evenly spaced lines from `seed`. set.lines holds the first line, then
// the lines in the order they were taken up as the source of new seeds; each line stands once.
// Expects values that checkSpacing accepts; `options.maxPoints` bounds the work whatever they are.
PlacementResult placeEvenlySpaced(StreamlineSet& set, const Point3& seed, float dtest, float dsep, float h,
                                  const PlacementOptions& options = PlacementOptions());
