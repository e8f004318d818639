#pragma once

#include <string>

class Fl_Widget;

// What the "Colours" group needs of the dialog it sits in, and nothing more.
class ColourGroupHost {
public:
  virtual ~ColourGroupHost() = default;
  // The widget of dialog id `id`; nullptr when there is none.
  virtual Fl_Widget* control(int id) const = 0;
  // Shows the Framework's value of the control with dialog id `id`.
  virtual void showFrameworkValue(int id) = 0;
  // The panel's controls are inactive between these two while long work runs.
  virtual void beginBusy() = 0;
  virtual void endBusy() = 0;
};

// The "Colours" group of the control panel (panel/colour_group.cpp): the range of the colour bar,
// the colour-map presets and the transfer functions saved to and loaded from files. Its handlers
// write the Framework and rebuild what the display shows of it.
class ColourGroup {
public:
  explicit ColourGroup(ColourGroupHost& host) : host_(host) {}

  // The range mode or the fixed range changed: the backgrounds are built again.
  void rangeChanged();
  // "Apply" of the fixed range: takes both boxes, or logs why not and keeps the range in force.
  void applyRange();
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
  ColourGroupHost& host_;
};
