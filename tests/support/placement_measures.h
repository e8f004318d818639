#pragma once

// Measures of an evenly spaced placement, for its tests and its benchmark. Header-only and free
// of GoogleTest so the benchmarks can use it too.

#include "streamlines/domain.h"
#include "streamlines/proximity_grid.h"
#include "streamlines/streamline_store.h"

// Share of sample positions (a lattice dsep / 4 apart, strictly inside the box) that lie within
// dsep of a point of a drawn line (set.lines).
inline double placementCoverage(const StreamlineSet& set, const DomainBox& box, float dsep) {
  PointBins drawn(box, dsep);
  for (const Streamline* line : set.lines)
    drawn.addLine(*line);
  const float spacing = dsep / 4;
  long inside = 0, covered = 0;
  for (float y = box.ymin + spacing / 2; y < box.ymax; y += spacing) {
    for (float x = box.xmin + spacing / 2; x < box.xmax; x += spacing) {
      float nearest = kNoDistance;
      ++inside;
      covered += drawn.anyCloserThan(x, y, 0, nearest) ? 1 : 0;
    }
  }
  return inside > 0 ? static_cast<double>(covered) / static_cast<double>(inside) : 0.0;
}
