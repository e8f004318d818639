/*
 * Turns a press and release into a seed: a chain of early refusals comes first, then the release
 * point is converted to data coordinates and appended to fw.clickedSeeds.
 */
#include "state/seed_clicks.h"

#include <algorithm>
#include <cstdlib>

#include "colormap/probe.h"
#include "dataset/dataset.h"
#include "dataset/domain_box.h"
#include "state/framework.h"
#include "state/interaction.h"

bool clickSeed(Framework& fw, int pressX, int pressY, int x, int y) {
  if (fw.seedSource != 1 || !(fw.showPathlines || fw.showStreaklines) || fw.dataset == nullptr ||
      !fw.dataset->grid.hasVertices())
    return false;
  if (std::abs(x - pressX) > kClickSlop || std::abs(y - pressY) > kClickSlop)
    return false; // a drag pans
  const EditorLayout layout = currentLayout(fw);
  // The press decides, not the release: a press in a bar belongs to the control points there, even
  // when the release slips just outside it.
  if (inColorBar(layout, pressX, pressY) || inAlphaBar(layout, pressX, pressY))
    return false;
  const DomainBox box = domainBox(fw.dataset->grid);
  ProbeView view;
  view.width = fw.windowWidth;
  view.height = fw.windowHeight;
  view.cameraX = fw.camera[0];
  view.cameraZ = fw.camera[2];
  view.eyeHeight = fw.camera[1] * fw.zoom;
  view.centerX = box.centerX();
  view.centerY = box.centerY();
  double dataX = 0.0, dataY = 0.0;
  screenToData(view, x, y, dataX, dataY);
  // Puts the ends of each axis in order before the containment test: xmin 4 and xmax -1 are tested
  // as -1 to 4.
  const DomainBox ordered{std::min(box.xmin, box.xmax), std::max(box.xmin, box.xmax), std::min(box.ymin, box.ymax),
                          std::max(box.ymin, box.ymax)};
  if (!ordered.containsClosed(static_cast<float>(dataX), static_cast<float>(dataY)))
    return false;
  fw.clickedSeeds.push_back(Point3{static_cast<float>(dataX), static_cast<float>(dataY), 0.0f});
  return true;
}
