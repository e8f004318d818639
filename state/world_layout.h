#pragma once

#include "base/point3.h"

// Where a data point (x, y) is drawn: on the world plane Y = 0, around the domain centre
// (cx, cy), `scale` world units per data unit (the fit's framework.viewScale; 1 with fitView
// off). The camera looks straight down with world +Z up on the screen and world +X to the left,
// so x is mirrored here: data x then grows to the right of the screen and y upwards.
// The background, the arrow plot and the streamlines all place their points through this.
inline Point3 worldPosition(float x, float y, float cx, float cy, float scale = 1.0f) {
  return Point3{(cx - x) * scale, 0.0f, (y - cy) * scale};
}
