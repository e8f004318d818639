/*
 * Carries out the colour controls' actions on the shared framework: it parses a fixed range, picks
 * a preset, and moves colour and alpha points to and from files. Handlers that change points
 * rebuild the textures here, while range handlers return a ColourEffect so the caller can refresh
 * controls and rebuild backgrounds. Refused input is logged and leaves the points or range in
 * force.
 */
#include "panel/colour_group.h"

#include <FL/Fl_Choice.H>
#include <FL/Fl_File_Chooser.H>

#include <string>

#include "colormap/colormap_presets.h"
#include "colormap/transfer_file.h"
#include "controls/control_table.h"
#include "dataset/dataset.h"
#include "gpu/transfer_textures.h"
#include "state/framework.h"

namespace {

bool backgroundsShown() {
  return framework.displayReady && framework.dataset != nullptr && framework.timeStepCount > 0;
}

// Rebuilds the colour and alpha textures from the lists, once the display exists.
void rebuildTransferTextures() {
  // Points stored before the display exists stay in the framework without touching any texture.
  if (!framework.displayReady)
    return;
  sortColorPoints();
  if (!framework.alphaPoints.empty())
    sortAlphaPoints();
}

} // namespace

Fl_Widget* ColourGroup::makeColormapChoice(int x, int y, int w, int h) {
  auto* list = new Fl_Choice(x, y, w, h);
  list->down_box(FL_BORDER_BOX);
  // Entries go in preset order, because colormapChoiceValue uses the list position as an index
  // into the same presets. Fl_Choice reads '/' in an added name as a submenu, which would shift
  // those positions.
  for (const ColormapPreset& preset : colormapPresets())
    list->add(preset.name);
  list->value(0);
  return list;
}

std::string ColourGroup::colormapChoiceValue(Fl_Widget* widget) {
  auto* list = static_cast<Fl_Choice*>(widget);
  const int index = list->value();
  const auto& presets = colormapPresets();
  // Fl_Choice gives -1 when nothing is selected, and that becomes an empty name instead of an
  // index out of bounds.
  return index >= 0 && index < static_cast<int>(presets.size()) ? presets[index].name : "";
}

void ColourGroup::showColormapChoice(Fl_Widget* widget, const std::string& name) {
  const auto& presets = colormapPresets();
  for (std::size_t k = 0; k < presets.size(); ++k) {
    // A name that matches no preset leaves the current selection as it was.
    if (name == presets[k].name)
      static_cast<Fl_Choice*>(widget)->value(static_cast<int>(k));
  }
}

std::string ColourGroup::chooseFile(const char* title) {
  const char* chosen = fl_file_chooser(title, "Transfer functions (*.tf)\tAll files (*)", lastFile_.c_str(), 0);
  if (chosen == nullptr)
    return "";
  // The chooser's result lies in a buffer it reuses, so the path is copied. A cancel returns
  // earlier and keeps the previous proposal.
  lastFile_ = chosen;
  return lastFile_;
}

ColourEffect ColourGroup::rangeChanged() const {
  // The background textures hold values placed on the range: they are built again.
  ColourEffect effect;
  effect.rebuildBackgrounds = backgroundsShown();
  return effect;
}

ColourEffect ColourGroup::applyRange(const std::string& minText, const std::string& maxText) const {
  std::string message;
  if (!storeFixedRange(framework, minText, maxText, message)) {
    framework.log(message.c_str());
    // The empty effect refreshes no control, so the boxes keep the refused text for correction.
    return ColourEffect{};
  }
  ColourEffect effect = rangeChanged();
  effect.shownIds = {kRangeModeIds[0], kRangeModeIds[1], kRangeModeIds[2], kRangeMinId, kRangeMaxId};
  return effect;
}

void ColourGroup::chooseColormap(Fl_Widget* list) {
  // The leading :: selects the free function, since the member of the same name would otherwise
  // hide it.
  if (::chooseColormap(framework, colormapChoiceValue(list)))
    rebuildTransferTextures();
}

void ColourGroup::saveTransfer() {
  const std::string path = chooseFile("Save transfer functions");
  if (path.empty())
    return;
  std::string error;
  if (writeTransferFile(path, {framework.colorPoints, framework.alphaPoints}, error)) {
    framework.log(("Transfer functions saved to " + path).c_str());
  } else {
    framework.log(("Transfer functions not saved: " + error).c_str());
  }
}

void ColourGroup::loadTransfer() {
  const std::string path = chooseFile("Load transfer functions");
  if (path.empty())
    return;
  TransferFunctions functions;
  std::string error;
  // The file is read into a local, so a failed read cannot leave the framework half changed.
  if (!readTransferFile(path, functions, error)) {
    // The current functions stay.
    framework.log(("Transfer functions not loaded: " + error).c_str());
    return;
  }
  if (!framework.displayReady) {
    // A load empties the bars: these take their place at the first load.
    framework.startColorPoints = functions.color;
    framework.startAlphaPoints = functions.alpha;
    framework.hasStartTransfer = true;
  }
  framework.colorPoints = functions.color;
  framework.alphaPoints = functions.alpha;
  rebuildTransferTextures();
  framework.log(("Transfer functions loaded from " + path).c_str());
}
