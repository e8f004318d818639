#include "state/camera.h"

#include <cmath>

float cameraHeight(const DomainBox& box) {
  float larger = std::fmax(std::fabs(box.width()), std::fabs(box.height()));
  float height = 2.0f * std::trunc(larger);
  return height >= 2.0f ? height : 2.0f;
}

float minimumZoom(float height) {
  constexpr float kLowestEye = static_cast<float>(1.1 * kNearPlane);
  return height > 0.0f ? kLowestEye / height : 1.0f;
}
