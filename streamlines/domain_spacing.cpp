/*
 * Turns a domain box into streamline lengths: one scale, 1 for a 10 x 10 box, multiplies the step
 * and both spacing distances, so their proportions hold.
 */
#include "streamlines/domain_spacing.h"

#include <algorithm>
#include <cmath>

#include "streamlines/tracer.h"

double domainLengthScale(const DomainBox& box) {
  const double w = std::fabs(static_cast<double>(box.width()));
  const double h = std::fabs(static_cast<double>(box.height()));
  // A box that is not finite gets the unscaled default lengths.
  if (!std::isfinite(w) || !std::isfinite(h))
    return 1.0;
  // A 100 x 1 box gives min(10, 4) = 4, so a scale of 0.4.
  double size = std::min(std::sqrt(w * h), 4.0 * std::min(w, h));
  if (!(size > 0.0))
    size = std::max(w, h);
  return size > 0.0 ? size / kReferenceDomainSize : 1.0;
}

float streamlineStep(const DomainBox& box) {
  const double scale = domainLengthScale(box);
  // A 10-unit domain keeps the step of 0.04 to the bit.
  return scale == 1.0 ? kStreamlineStep : static_cast<float>(kStreamlineStep * scale);
}

float roundToTwoDigits(double value) {
  if (!(value > 0.0) || !std::isfinite(value))
    return static_cast<float>(value);
  // For 0.8485 the logarithm floors to -1, unit is 0.01 and 84.85 rounds to 85, giving 0.85.
  const double unit = std::pow(10.0, std::floor(std::log10(value)) - 1.0);
  return static_cast<float>(std::round(value / unit) * unit);
}

DomainSpacing spacingForDomain(const DomainBox& box) {
  const double scale = domainLengthScale(box);
  DomainSpacing spacing;
  spacing.dsep = roundToTwoDigits(0.6 * scale);
  spacing.dtest = roundToTwoDigits(0.5 * scale);
  return spacing;
}
