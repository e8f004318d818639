#pragma once

// controls/: the control panel without a toolkit: the table of its controls and their bindings,
// the text conversions, the dataset list, the panel's load, the spacing check.
// May include: compute/, state/, colormap/, streamlines/, flow/, dataset/, movie/, base/.

#include <string>
#include <vector>

#include "controls/control_conversions.h"
#include "movie/movie_format.h"
#include "state/framework.h"

// The control panel's controls, in tab order, with their dialog-unit positions and what each one
// does to the Framework. The FLTK panel is built from this table, and the tests read it to check
// every binding.

enum class ControlKind {
  PushButton,
  GroupBox, // a frame with a caption, not interactive
  Label,
  DatasetList, // drop-down list of the datasets
  DigitsEdit,  // edit box that takes digits only
  DecimalEdit, // edit box for a decimal number
  OutputBox,   // multi-line, read-only, scrolls vertically
  CheckBox,
  RadioButton,
  Trackbar,
  ProgressBar,  // progress of loading and computing (an addition of this panel)
  Choice,       // drop-down list of fixed entries (the colour maps)
  OptionChoice, // drop-down list of two entries bound to a flag: the text holds them as "off|on"
};

enum class Effect {
  None,            // nothing of its own: labels, frames, the list, the Output box
  SetFlag,         // check box: flag := ticked
  SetChoice,       // radio button: field := onValue when selected, else offValue (kKeep: unchanged)
  SetPosition,     // trackbar, on release: field := position, or position / 100 (percent)
  SetCount,        // digits edit, once its text is complete: field := the number if positive and allowed
  ReadByApply,     // edit box read by "Apply" (intField shows its current value)
  ReadByCalculate, // dsep edit (floatField) and dtest trackbar (floatField, as a share of dsep)
  Load,
  Close,
  Apply,
  Calculate,
  ChooseColor,
  Cancel,         // stops the time steps being computed (shown only while they are)
  ReadByRange,    // fixed-range edit (floatField), read by "Use range"
  ApplyRange,     // "Use range": the fixed range from the two edits
  ChooseColormap, // colour-map list: fills the colour bar from the chosen map
  SaveTransfer,   // file chooser, then both bars to a file
  LoadTransfer,   // file chooser, then both bars from a file
  RecordMovie,    // file chooser, then every frame the display draws into that movie
  StopMovie,      // ends the recording: the movie takes its name
  Fit,            // fits the domain into the display window again (requestFit)
  ReadByFlow,     // an edit box or FTLE direction of the "Particles" group, read by its "Apply"
  ApplyFlow,      // the "Particles" group's "Apply": every ReadByFlow control (storeFlowSettings)
  ClearSeeds,     // forgets the seeds clicked into the display
};

// Ids the dialog's handlers name.
constexpr int kDsepId = 1062;
constexpr int kDtestId = 1063;
constexpr int kLineStepsId = 1073;
constexpr int kFitId = 1097;
constexpr int kBackgroundMeshId = 1098; // "texture" or "mesh" beside Load
constexpr int kLineBlendId = 1099;      // "added" or "blended" lines
constexpr int kMemoryBudgetId = 1018;   // MB a load's time steps may take, beside Load

// Which display limit bounds a SetCount field.
enum class CountLimit {
  None,
  TextureSize,
  ArrowCount,
  LineSteps,
  MovieFps,
  Particles,
  ParticleAge,
  ParticleTrail,
  RakeSeeds,
  MemoryBudget
};

constexpr int kKeep = -1; // SetChoice: leave the field when the button is not selected

struct ControlDef {
  int id; // dialog id; 0 for controls that have none
  ControlKind kind;
  const char* text;    // caption or label text; "" for none
  DialogRect rect;     // dialog units
  bool groupStart;     // starts a group for keyboard navigation
  int radioGroup;      // radio buttons: 1..4, the buttons of one group follow each other; else 0
  std::string initial; // state at start with the Framework defaults: "1"/"0" ticked or selected,
                       // a trackbar position, an edit text; "" for none
  Effect effect;
  bool Framework::*flag;        // SetFlag (a check box, or an OptionChoice: entry 1 sets it)
  int Framework::*intField;     // SetChoice, SetCount, ReadByApply
  float Framework::*floatField; // SetPosition, ReadByCalculate
  int onValue;                  // SetChoice
  int offValue;                 // SetChoice
  bool percent;                 // SetPosition: the field is position / 100, else the position itself
  int low;                      // trackbar range
  int high;
  CountLimit limit; // SetCount
};

const std::vector<ControlDef>& panelControls();

// The row of dialog id `id`; nullptr when there is none.
const ControlDef* findControl(int id);

// Dialog ids of the "Movie" group: the frame rate, "Record...", "Stop" and the line that says
// what is being recorded.
constexpr int kMovieFpsId = 1093;
constexpr int kRecordMovieId = 1094;
constexpr int kStopMovieId = 1095;
constexpr int kMovieStatusId = 1096;
constexpr const char* kNotRecordingText = "No movie is being recorded.";

// Panel size in dialog units.
// The "Colours" group right of the original 454 units and the "Particles" column right of it
// widen the panel; nothing else moved.
constexpr int kPanelWidthUnits = 770;
constexpr int kPanelHeightUnits = 390;

// A drop-down list is laid out with the height of its open list; closed it is one line high.
constexpr int kClosedListHeightUnits = 13;

// The state of one control as the toolkit reports it.
struct ControlValue {
  bool on = false;  // check box ticked, radio button selected
  int position = 0; // trackbar
  std::string text; // edit box
};

// What the display can honour; 0 means not known yet (no check is made).
struct DisplayLimits {
  int maxWindowWidth = 0; // pixels: the screen, and the GL viewport once the display exists
  int maxWindowHeight = 0;
  int maxTextureSize = 0; // texels along one side
  int maxArrowCount = 0;  // arrow intervals along one axis
};

// The control's state that shows the Framework's current value of its field.
ControlValue valueFromFramework(const Framework& fw, const ControlDef& item);

// A handler of a SetFlag, SetChoice, SetPosition or SetCount control: writes the field from the
// control's state. Returns a one-line message when the value is refused (the field is then
// unchanged), else "". Other effects do nothing here.
std::string applyControl(Framework& fw, const ControlDef& item, const ControlValue& value, const DisplayLimits& limits);

// "Apply": both texts positive and within the limits set windowWidth and windowHeight and return
// true (the caller then resizes an existing display window). Otherwise false, and `message`
// tells why (windowSizeProblem) and which size stays.
bool applyWindowSize(Framework& fw, const std::string& widthText, const std::string& heightText,
                     const DisplayLimits& limits, std::string& message);

// Checks a pair of evenly spaced streamline distances; "" when they can be used, else the reason.
using SpacingCheck = std::string (*)(const Framework& fw, float dsep, float dtest);

// "Calculate", first part: dsep from the text, dtest = dtestPosition / 100 * dsep. Refused pairs
// leave both fields and give the reason in `message`. Returns true when the fields were stored.
bool storeDistances(Framework& fw, const std::string& dsepText, int dtestPosition, SpacingCheck check,
                    std::string& message);

// The colour chooser's answer as the streamline colour.
void applyChosenColor(Framework& fw, unsigned char red, unsigned char green, unsigned char blue);

// "Use range": both texts complete decimal numbers with min below max set rangeMin, rangeMax and
// the fixed mode, and return true. Otherwise nothing changes and `message` says why.
bool storeFixedRange(Framework& fw, const std::string& minText, const std::string& maxText, std::string& message);

// The colour-map list: fw.colormap becomes `name` and the colour bar's points are sampled from the
// map (the caller rebuilds the texture). False for an unknown name, with nothing changed.
bool chooseColormap(Framework& fw, const std::string& name);
