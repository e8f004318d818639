#pragma once

// panel/: the FLTK control panel: the dialog built from controls/, the Colours group, the about
// box and the panel's start.
// May include: display/, controls/, render/, gpu/, compute/, state/, colormap/, streamlines/,
// flow/, dataset/, movie/, base/.

#include <FL/Fl_Double_Window.H>

#include <string>
#include <vector>

#include "controls/control_table.h"
#include "panel/colour_group.h"
#include "state/framework.h"

class Fl_Choice;
class Fl_Progress;
class Fl_Text_Buffer;
class Fl_Text_Display;
class Fl_Widget;

// The control panel: every control of panelControls() at its place, bound to the Framework.
class CTarnixDlg : public Fl_Double_Window, public LogView {
public:
  CTarnixDlg();
  ~CTarnixDlg() override;

  // Fills the dataset list, sets every control from the Framework and makes this panel the
  // Framework's log view. Runs once, when the panel first appears; later calls do nothing, so
  // settings typed before the first load are kept.
  void applyControlDefaults();

  void showLog(const std::string& text) override;
  int handle(int event) override;

  // Selects the entry called `name` and loads it; an unknown name gets a line in the Output box
  // and on standard error.
  void loadByName(const std::string& name);

  // Progress of long work in the panel's progress bar; lets the panel redraw and answer.
  void showProgress(const char* stage, int done, int total);
  // Progress of the time steps computed on the workers, with the Cancel button beside it while
  // they run; hidden when they end. Does not dispatch events.
  void showStepProgress(const char* stage, int done, int total, bool running);

  // The widget of dialog id `id`; nullptr when there is none.
  Fl_Widget* control(int id) const;

  // Between two frames of the display: the first call after the first load ends its busy state.
  void betweenFrames();

  void OnLoad();
  void OnClose();
  void OnApply();
  void OnCalculate();
  // A change of dsep, dtest or the line steps (`stepsChanged`: the steps box took a new value):
  // stores them as "Calculate" does and recomputes the streamlines of the step on screen before the
  // next frame, the others on the workers.
  void OnSpacingChanged(bool stepsChanged);
  // The background drawn as texture or mesh: its textures are built again.
  void OnBackgroundKindChanged();
  // "Pressure" or "Temperature" chosen: one line when the dataset has no such scalar.
  void OnScalarChosen();
  void OnChooseColor();
  void OnCancel();
  void OnContextMenu();
  // "Record...": a file chooser, then every frame the display draws goes into that movie; "Stop"
  // completes it. The progress bar shows the frames recorded meanwhile.
  void OnRecordMovie();
  void OnStopMovie();
  // The "Particles" group's "Apply": its edit boxes and FTLE direction (controls/flow_controls.h).
  void OnApplyFlow();

private:
  struct Bound {
    const ControlDef* item;
    Fl_Widget* widget;
  };

  void build();
  // Starts the streamlines of every step again (with waitForShownStep, returns once the step on
  // screen is there).
  void recomputeStreamlines(bool waitForShownStep);
  void onControlChanged(const ControlDef& item, Fl_Widget* widget);
  ControlValue readControl(const ControlDef& item, Fl_Widget* widget) const;
  void showValue(const ControlDef& item, Fl_Widget* widget, const ControlValue& value);
  void showFrameworkValue(int id);
  // Checks the count boxes whose text changed since their last check, as leaving them would.
  void commitEdits();
  DisplayLimits currentLimits() const;
  void beginBusy();
  void endBusy();
  // Carries out what a handler of the Colours group left to the dialog.
  void applyColourEffect(const ColourEffect& effect);
  // The Movie group as the recording stands: "Record..." and the frame rate while none runs,
  // "Stop" while one does, the line saying which; the progress bar with the frames recorded.
  void showMovieState();

  static void controlCallback(Fl_Widget* widget, void* item);
  static void windowCallback(Fl_Widget* widget, void*);

  std::vector<Bound> bound_;
  Fl_Choice* datasetList_ = nullptr;
  Fl_Text_Display* output_ = nullptr;
  Fl_Text_Buffer* outputBuffer_ = nullptr;
  Fl_Progress* progress_ = nullptr;
  Fl_Widget* cancel_ = nullptr;
  std::string progressLabel_;
  bool defaultsApplied_ = false;
  bool busy_ = false;
  bool firstLoadRunning_ = false;
  ColourGroup colours_;
  std::string lastMovie_ = "movie.mp4"; // the file "Record..." proposes: the one last recorded
  std::string movieStatus_;             // the Movie group's line while a recording runs
  bool movieShown_ = false;             // the group shows a recording running
};
