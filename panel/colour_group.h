#pragma once

#include <string>
#include <vector>

class Fl_Widget;

// Dialog ids of the "Colours" group's range controls: the three range-mode buttons (per time
// step, whole dataset, fixed) and the fixed range's two boxes.
constexpr int kRangeModeIds[3] = {1082, 1083, 1084};
constexpr int kRangeMinId = 1085;
constexpr int kRangeMaxId = 1086;

// What the dialog does after a handler of the "Colours" group: show the values in force of some
// controls, and build the backgrounds again (with the panel busy meanwhile).
struct ColourEffect {
  std::vector<int> shownIds;
  bool rebuildBackgrounds = false;
};

// The "Colours" group of the control panel (panel/colour_group.cpp): the range of the colour bar,
// the colour-map presets and the transfer functions saved to and loaded from files. Its handlers
// write the Framework and rebuild the transfer-function textures; what else the dialog must do
// they return. The group knows nothing of the dialog.
class ColourGroup {
public:
  // The range mode changed: the backgrounds are built again when the display shows them.
  ColourEffect rangeChanged() const;
  // "Apply" of the fixed range with the texts of its two boxes: takes both, or logs why not and
  // keeps the range in force.
  ColourEffect applyRange(const std::string& minText, const std::string& maxText) const;
  // A preset picked in the colour-map list: the colour bar takes its points.
  void chooseColormap(Fl_Widget* list);
  // "Save..." and "Load..." of the transfer functions, through the toolkit's file chooser.
  void saveTransfer();
  void loadTransfer();

  // The colour-map list: an Fl_Choice of the presets' names; its value as a name, and showing a
  // name.
  static Fl_Widget* makeColormapChoice(int x, int y, int w, int h);
  static std::string colormapChoiceValue(Fl_Widget* list);
  static void showColormapChoice(Fl_Widget* list, const std::string& name);

private:
  // The file the user picks in the toolkit's own chooser (the same on every desktop, as the
  // colour chooser), or "" when it is cancelled. It proposes the file last used, at first
  // "transfer.tf" in the working directory.
  std::string chooseFile(const char* title);

  std::string lastFile_ = "transfer.tf";
};
