#pragma once

// colormap/: from values to colours, without GL: transfer functions and their files, colour-map
// presets, background images, range modes, legend ticks, the probe's values, the arrow glyph,
// the bars' geometry, the shader sources.
// May include: dataset/, base/.

#include <vector>

#include "colormap/control_point.h"

// The two transfer functions: lists of user control points on a 0..100 scale, framed while they
// are sampled by fixed end points, sampled into 100-entry RGBA tables (0..1).

// Fixed end points framing the colour list (white opaque at 0, black opaque at 100) and the alpha
// list (black transparent at 0 and 100). They are never stored in the lists.
constexpr ControlPoint kColorFrontPoint{255, 255, 255, 255, 0};
constexpr ControlPoint kColorBackPoint{0, 0, 0, 255, 100};
constexpr ControlPoint kAlphaFrontPoint{0, 0, 0, 0, 0};
constexpr ControlPoint kAlphaBackPoint{0, 0, 0, 0, 100};

// Orders points by position with the pairwise exchange of the editor (i against every later k,
// swap when i lies further right); equal positions are not swapped with each other.
void sortControlPoints(std::vector<ControlPoint>& points);

// Samples the list framed by `front` and `back` into `table`: every neighbour pair with rising
// positions writes entries p0 .. p1 - 1 by linear interpolation; other pairs write nothing, and
// entries no segment covers keep their values. Positions outside 0..100 are clipped to the table.
void fillTransferTable(const std::vector<ControlPoint>& points, const ControlPoint& front, const ControlPoint& back,
                       float (&table)[kTransferEntries][4]);
