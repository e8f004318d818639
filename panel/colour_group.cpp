#include "panel/colour_group.h"

#include <FL/Fl_Choice.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_File_Chooser.H>

#include <string>

#include "colormap/colormap_presets.h"
#include "colormap/transfer_file.h"
#include "controls/control_table.h"
#include "dataset/dataset.h"
#include "display/background_rebuild.h"
#include "gpu/transfer_textures.h"
#include "state/framework.h"

namespace {

// The file the user picks in the toolkit's own chooser (the same on every desktop, as the colour
// chooser), or "" when it is cancelled. It proposes the file last used, at first "transfer.tf" in
// the working directory.
std::string chooseFile(const char* title) {
  static std::string last = "transfer.tf";
  const char* chosen = fl_file_chooser(title, "Transfer functions (*.tf)\tAll files (*)", last.c_str(), 0);
  if (chosen == nullptr)
    return "";
  last = chosen;
  return last;
}

bool backgroundsShown() {
  return framework.displayReady && framework.dataset != nullptr && framework.timeStepCount > 0;
}

// Rebuilds the colour and alpha textures from the lists, once the display exists.
void rebuildTransferTextures() {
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
  for (const ColormapPreset& preset : colormapPresets())
    list->add(preset.name);
  list->value(0);
  return list;
}

std::string ColourGroup::colormapChoiceValue(Fl_Widget* widget) {
  auto* list = static_cast<Fl_Choice*>(widget);
  const int index = list->value();
  const auto& presets = colormapPresets();
  return index >= 0 && index < static_cast<int>(presets.size()) ? presets[index].name : "";
}

void ColourGroup::showColormapChoice(Fl_Widget* widget, const std::string& name) {
  const auto& presets = colormapPresets();
  for (std::size_t k = 0; k < presets.size(); ++k) {
    if (name == presets[k].name)
      static_cast<Fl_Choice*>(widget)->value(static_cast<int>(k));
  }
}

void ColourGroup::rangeChanged() {
  // The background textures hold values placed on the range: they are built again.
  if (backgroundsShown()) {
    host_.beginBusy();
    rebuildBackgrounds();
    host_.endBusy();
  }
}

void ColourGroup::applyRange() {
  auto text = [this](int id) { return std::string(static_cast<Fl_Input*>(host_.control(id))->value()); };
  std::string message;
  if (!storeFixedRange(framework, text(1085), text(1086), message)) {
    framework.log(message.c_str());
    return;
  }
  for (int id : {1082, 1083, 1084, 1085, 1086})
    host_.showFrameworkValue(id);
  rangeChanged();
}

void ColourGroup::chooseColormap(Fl_Widget* list) {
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
