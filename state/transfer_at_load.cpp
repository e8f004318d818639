/*
 * Fills the colour points from the named preset, or empties them when findColormap finds none,
 * before start points replace both lists.
 */
#include "state/transfer_at_load.h"

#include <vector>

#include "colormap/colormap_presets.h"
#include "state/framework.h"

void setLoadTransferPoints(Framework& fw) {
  const ColormapPreset* preset = findColormap(fw.colormap);
  fw.colorPoints = preset != nullptr ? colormapPoints(*preset) : std::vector<ControlPoint>();
  if (fw.hasStartTransfer) {
    fw.colorPoints = fw.startColorPoints;
    fw.alphaPoints = fw.startAlphaPoints;
  }
}
