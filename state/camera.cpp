#include "state/camera.h"

#include <algorithm>
#include <cmath>

#include "colormap/bar_geometry.h"

float cameraHeight(const DomainBox& box) {
  float larger = std::fmax(std::fabs(box.width()), std::fabs(box.height()));
  float height = 2.0f * std::trunc(larger);
  return height >= 2.0f ? height : 2.0f;
}

float minimumZoom(float height) {
  constexpr float kLowestEye = static_cast<float>(1.1 * kNearPlane);
  return height > 0.0f ? kLowestEye / height : 1.0f;
}

ViewFit fitDomain(const DomainBox& box, int width, int height, int editorTop) {
  width = std::max(width, 1);
  height = std::max(height, 1);
  const double margin = 0.04 * std::min(width, height);
  // The region the domain is fitted into; a window too low for it above the editor takes the
  // whole height.
  double top = margin;
  double bottom = std::min(static_cast<double>(editorTop), static_cast<double>(height)) - margin;
  if (bottom - top < 0.25 * height)
    bottom = height - margin;
  const double left = margin;
  const double right = width - margin;
  // Pixels per world unit on the data plane, kFitEyeHeight below the eye.
  const double halfFov = kFieldOfViewDegrees * 0.5 * M_PI / 180.0;
  const double pixels = 0.5 * height / (kFitEyeHeight * std::tan(halfFov));
  const double w = std::fabs(static_cast<double>(box.width()));
  const double h = std::fabs(static_cast<double>(box.height()));
  double scale = HUGE_VAL;
  if (w > 0.0 && std::isfinite(w))
    scale = std::min(scale, (right - left) / (w * pixels));
  if (h > 0.0 && std::isfinite(h))
    scale = std::min(scale, (bottom - top) / (h * pixels));
  ViewFit fit;
  if (std::isfinite(scale) && scale > 0.0 && static_cast<float>(scale) < 3.0e38f)
    fit.scale = static_cast<float>(scale);
  // The domain's centre is world (0, 0, 0); the eye moves so that it lands on the region's centre
  // (world +X is the screen's left, +Z its top).
  fit.cameraX = static_cast<float>((0.5 * (left + right) - 0.5 * width) / pixels);
  fit.cameraZ = static_cast<float>((0.5 * (top + bottom) - 0.5 * height) / pixels);
  return fit;
}
