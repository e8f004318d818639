#pragma once

#include "dataset/domain_box.h"

// Streamline lengths that suit a domain of any size. The defaults (dsep 0.6, dtest 0.5, a step of
// 0.04) were chosen on the demo datasets, whose domains are some 10 units across; on a domain a
// thousand times smaller a step leaves it at once, on one a thousand times larger the lines are
// dots and too many. A domain's length scale is its size against those 10 units, and every
// length of the streamline methods follows it.

constexpr float kReferenceDomainSize = 10.0f;

// The domain's size over kReferenceDomainSize. The size is the side of a square of the box's area,
// but at most four times the box's shorter side (a long narrow channel is measured nearer its
// width); a box without area is measured by its longer side, one without extent counts as 1.
double domainLengthScale(const DomainBox& box);

// The step length of all three methods on `box`: kStreamlineStep times the length scale (0.04 on
// a 10 x 10 box). Euler and Runge-Kutta lines end within lineProximity(step) of an earlier line.
float streamlineStep(const DomainBox& box);

// The evenly spaced lines' distances for a domain whose user has not chosen them: 0.6 and 0.5
// times the length scale, each rounded to two significant digits (0.6 and 0.5 on a 10 x 10 box,
// 0.85 and 0.71 on the 20 x 10 double gyre).
struct DomainSpacing {
  float dsep = 0.6f;
  float dtest = 0.5f;
};
DomainSpacing spacingForDomain(const DomainBox& box);

// A positive value rounded to two significant digits; others unchanged.
float roundToTwoDigits(double value);
