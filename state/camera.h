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

// Eye height at zoom 1 while the view is fitted (fitView): the data are scaled into the window
// instead of the eye moving, so the eye, the near plane and the editor's plane keep their
// distances whatever the size of the domain.
constexpr float kFitEyeHeight = 20.0f;

// What a fit sets: the world units per data unit and the eye's place over the domain's centre.
struct ViewFit {
  float scale = 1.0f;
  float cameraX = 0.0f;
  float cameraZ = 0.0f;
};

// The view that shows `box` whole in a window of width x height pixels, as large as it goes with
// its aspect kept, centred in the part of the window above the transfer-function editor (rows
// above `editorTop`), with a margin of 4 percent of the window's smaller side all round. The eye
// stands kFitEyeHeight above the plane (at zoom 1). A domain without extent in one direction is
// fitted by the other; one without any extent keeps scale 1.
ViewFit fitDomain(const DomainBox& box, int width, int height, int editorTop);
