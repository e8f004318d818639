#pragma once

#include "dataset/domain_box.h"

// The display's camera looks straight down on the data plane from `cameraHeight` times `zoom`
// above the domain's centre, through a perspective whose near plane lies this far from the eye
// (world units; the reshape handler sets the same).
constexpr double kNearPlane = 1.0;

// Twice the whole part of the domain box's larger extent, world units. A domain smaller than one
// unit would put the eye on the plane itself (a degenerate view); it is seen from a height of 2.
float cameraHeight(const DomainBox& box);

// The smallest zoom that keeps the data plane beyond the near plane for an eye `height` world
// units above it at zoom 1, with a tenth of the near distance to spare: closer than that the
// plane is clipped away and the window shows nothing of the data.
float minimumZoom(float height);
