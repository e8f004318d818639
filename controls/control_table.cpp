/*
 * Describes the panel as one table of controls and moves values between those controls and the
 * Framework. Each entry names an effect and, where it has one, the Framework field it stands for
 * as a pointer to member, so one switch reads all fields for display and another writes them back.
 * Entries whose effect is a ReadBy value are not written when they change: their values wait for a
 * button, and functions such as applyWindowSize, storeDistances and storeFixedRange check them
 * together. A refused input leaves the fields as they were and comes back as a message that names
 * the value still in force.
 */
#include "controls/control_table.h"

#include <cmath>
#include <cstdlib>

#include "colormap/colormap_presets.h"
#include "colormap/range_mode.h"
#include <string>

#include "compute/flow_view.h"
#include "controls/flow_controls.h"
#include "flow/particles.h"
#include "flow/seed_file.h"

#include "state/window_size.h"
#include "streamlines/evenly_spaced.h"

namespace {

using K = ControlKind;
using E = Effect;

// Starting point of the other builders: no effect, null field pointers, and kKeep for both choice
// values. A builder that sets an effect must also set the pointer that effect uses, because
// valueFromFramework and applyControl dereference it without a check.
ControlDef base(int id, ControlKind kind, const char* text, DialogRect rect, bool groupStart = false) {
  ControlDef item{};
  item.id = id;
  item.kind = kind;
  item.text = text;
  item.rect = rect;
  item.groupStart = groupStart;
  item.effect = E::None;
  item.flag = nullptr;
  item.intField = nullptr;
  item.floatField = nullptr;
  item.onValue = kKeep;
  item.offValue = kKeep;
  item.percent = false;
  item.low = 0;
  item.high = 0;
  item.limit = CountLimit::None;
  return item;
}

ControlDef frame(int id, const char* text, DialogRect rect) {
  return base(id, K::GroupBox, text, rect);
}

// The default id 0 marks a label that nobody looks up, since findControl refuses 0; a label that
// must be found later needs an id of its own.
ControlDef label(const char* text, DialogRect rect, int id = 0) {
  return base(id, K::Label, text, rect, true);
}

ControlDef button(int id, const char* text, DialogRect rect, Effect effect) {
  ControlDef item = base(id, K::PushButton, text, rect);
  item.effect = effect;
  return item;
}

// The flag is a pointer to member, not an address, so the table holds no Framework and works with
// whichever one is passed in later.
ControlDef checkBox(int id, const char* text, DialogRect rect, bool Framework::*flag, const char* initial) {
  ControlDef item = base(id, K::CheckBox, text, rect);
  item.effect = E::SetFlag;
  item.flag = flag;
  item.initial = initial;
  return item;
}

// applyControl writes onValue when the button goes on and offValue when it goes off. With kKeep as
// offValue, going off leaves the field alone, so the order in which a group's buttons report their
// change does not matter.
ControlDef radio(int id, const char* text, DialogRect rect, int group, int Framework::*field, int onValue, int offValue,
                 const char* initial, bool groupStart = false) {
  ControlDef item = base(id, K::RadioButton, text, rect, groupStart);
  item.radioGroup = group;
  item.effect = E::SetChoice;
  item.intField = field;
  item.onValue = onValue;
  item.offValue = offValue;
  item.initial = initial;
  return item;
}

// `percent` decides the scale: position 10 is stored as 0.1 with it and as 10 without it. The
// lowest position is 1, so a field holding 0 shows as 1.
ControlDef trackbar(int id, DialogRect rect, float Framework::*field, bool percent, int high, const char* initial) {
  ControlDef item = base(id, K::Trackbar, "", rect);
  item.effect = E::SetPosition;
  item.floatField = field;
  item.percent = percent;
  item.low = 1;
  item.high = high;
  item.initial = initial;
  return item;
}

// `limit` selects the upper bound and its wording in applyControl; the lower bound is chosen there
// as well.
ControlDef countEdit(int id, DialogRect rect, int Framework::*field, CountLimit limit, const char* initial) {
  ControlDef item = base(id, K::DigitsEdit, "", rect);
  item.effect = E::SetCount;
  item.intField = field;
  item.limit = limit;
  item.initial = initial;
  return item;
}

// A drop-down of two entries ("off|on") for a flag.
ControlDef optionChoice(int id, const char* entries, DialogRect rect, bool Framework::*flag, const char* initial) {
  // Both entries travel in the text, separated by a bar; the control is then read and written as a
  // flag, just like a check box.
  ControlDef item = base(id, K::OptionChoice, entries, rect);
  item.effect = E::SetFlag;
  item.flag = flag;
  item.initial = initial;
  return item;
}

ControlDef sizeEdit(int id, DialogRect rect, int Framework::*field, const char* initial) {
  // ReadByApply makes applyControl pass over the box, so a half-typed width cannot reach the
  // Framework; applyWindowSize takes both sizes at once.
  ControlDef item = base(id, K::DigitsEdit, "", rect);
  item.effect = E::ReadByApply;
  item.intField = field;
  item.initial = initial;
  return item;
}

// An edit box of the "Particles" group, read by its "Apply"; its text comes from flowTextsOf.
ControlDef flowEdit(int id, DialogRect rect) {
  ControlDef item = base(id, K::DecimalEdit, "", rect);
  // No field pointer is set: valueFromFramework finds the text for these boxes by their id, so a
  // new one needs a branch there too.
  item.effect = E::ReadByFlow;
  return item;
}

// The FTLE direction, read by the group's "Apply".
ControlDef flowRadio(int id, const char* text, DialogRect rect, bool first) {
  ControlDef item = base(id, K::RadioButton, text, rect, first);
  // The group number joins the two direction buttons; their state comes from the flow texts'
  // `backward`, not from a field of the entry.
  item.radioGroup = 7;
  item.effect = E::ReadByFlow;
  item.initial = first ? "1" : "0";
  return item;
}

// Ids are more than labels here: describeCount and the ReadByFlow branch of valueFromFramework
// switch on the literal numbers, so renumbering an entry means changing them as well. Entries that
// fit no builder are prepared first and then placed in the list by name.
std::vector<ControlDef> buildTable() {
  using F = Framework;
  ControlDef dsepEdit = base(1062, K::DecimalEdit, "", {323, 285, 30, 14});
  // The distance is stored by storeDistances together with dtest, since the trackbar's value has
  // no meaning without it.
  dsepEdit.effect = E::ReadByCalculate;
  dsepEdit.floatField = &F::dsep;
  dsepEdit.initial = "0.6";
  // The dtest trackbar holds dtest as a percentage of dsep.
  ControlDef dtestBar = trackbar(1063, {320, 301, 37, 12}, &F::dtest, true, 100, "83");
  // Replaces the builder's SetPosition. With that effect, position 83 would be stored as 0.83
  // itself, while dtest has to be 0.83 times dsep, or 0.498 for a dsep of 0.6.
  dtestBar.effect = E::ReadByCalculate;
  ControlDef progress = base(0, K::ProgressBar, "", {259, 346, 128, 13});
  ControlDef rangeMinEdit = base(1085, K::DecimalEdit, "", {492, 96, 60, 14});
  // Both range boxes wait for "Use range", because min and max can be judged only as a pair.
  rangeMinEdit.effect = E::ReadByRange;
  rangeMinEdit.floatField = &F::rangeMin;
  rangeMinEdit.initial = "0.0";
  ControlDef rangeMaxEdit = base(1086, K::DecimalEdit, "", {492, 113, 60, 14});
  rangeMaxEdit.effect = E::ReadByRange;
  rangeMaxEdit.floatField = &F::rangeMax;
  rangeMaxEdit.initial = "1.0";
  ControlDef colormapList = base(1088, K::Choice, "", {462, 168, 120, 14});
  // The list has no field pointer; valueFromFramework shows the stored map name, and
  // chooseColormap changes the name and the points together.
  colormapList.effect = E::ChooseColormap;
  colormapList.initial = "grey";

  // Buttons of one radio group share a field, and each stores its own number in it. Groups 3 and 8
  // both write backgroundChannel, so their entries use kKeep for going off: otherwise switching
  // Pressure off could overwrite the FTLE choice just made.
  return {
      button(2, "Close", {394, 367, 50, 16}, E::Close),
      frame(1007, "load dataset", {7, 6, 240, 94}),
      label("Datasets:", {14, 22, 37, 11}),
      button(1014, "Load", {99, 81, 52, 14}, E::Load),
      base(1017, K::DatasetList, "", {55, 21, 182, 77}),
      frame(1021, "Display Window", {7, 107, 240, 82}),
      label("width:", {20, 126, 43, 14}, 1022),
      label("height:", {20, 143, 43, 14}, 1023),
      sizeEdit(1024, {67, 123, 35, 15}, &F::windowWidth, "800"),
      sizeEdit(1025, {67, 140, 35, 15}, &F::windowHeight, "600"),
      button(1026, "Apply", {29, 161, 58, 15}, E::Apply),
      frame(1027, "Output", {7, 343, 240, 39}),
      base(1028, K::OutputBox, "", {13, 350, 226, 26}),
      checkBox(1016, "show frames per second", {123, 123, 93, 13}, &F::showFps, "1"),
      trackbar(1036, {121, 159, 120, 13}, &F::zoom, false, 100, "1"),
      label("Zoom:", {124, 147, 63, 11}),
      frame(0, "Arrow-Plot", {7, 196, 239, 66}),
      frame(0, "Animation", {7, 273, 239, 66}),
      label("Speed:", {15, 307, 36, 12}),
      trackbar(1045, {56, 307, 179, 13}, &F::animationSpeed, true, 100, "10"),
      frame(0, "Background", {258, 6, 186, 68}),
      checkBox(1046, "show background", {271, 20, 112, 13}, &F::showBackground, "0"),
      checkBox(1047, "Enable Animation", {15, 284, 67, 11}, &F::animate, "1"),
      frame(0, "Streamlines", {259, 76, 185, 264}),
      radio(1050, "Euler", {297, 108, 74, 15}, 1, &F::integrator, 10, 20, "1"),
      radio(1051, "Runge Kutta", {297, 124, 60, 15}, 1, &F::integrator, 20, 10, "0"),
      radio(1052, "Evenly Spaced", {297, 141, 87, 13}, 1, &F::integrator, 30, kKeep, "0"),
      trackbar(1059, {56, 236, 179, 13}, &F::arrowSize, false, 50, "20"),
      checkBox(1053, "Show Arrows", {15, 213, 67, 13}, &F::showArrows, "1"),
      checkBox(1054, "Show Streamlines", {271, 92, 108, 14}, &F::showStreamlines, "0"),
      label("Arrowsize:", {15, 237, 39, 12}),
      countEdit(1056, {212, 40, 25, 14}, &F::textureHeight, CountLimit::TextureSize, "250"),
      label("Texturesize of the backgroundimages:", {14, 43, 153, 12}),
      checkBox(1057, "Dataset contains an equidistant grid", {15, 58, 221, 14}, &F::equidistantGrid, "0"),
      countEdit(1058, {174, 40, 25, 14}, &F::textureWidth, CountLimit::TextureSize, "250"),
      label("X", {203, 43, 8, 10}),
      radio(1065, "f1", {337, 170, 29, 14}, 2, &F::styleFunction, 100, kKeep, "0"),
      radio(1067, "f2", {370, 170, 48, 13}, 2, &F::styleFunction, 101, kKeep, "1"),
      radio(1048, "Pressure", {291, 36, 78, 15}, 3, &F::backgroundChannel, 40, kKeep, "1", true),
      radio(1049, "Temperature", {291, 51, 78, 15}, 3, &F::backgroundChannel, 30, kKeep, "0"),
      countEdit(1060, {158, 210, 21, 15}, &F::arrowCountX, CountLimit::ArrowCount, "10"),
      label("Number of Arrows:", {91, 214, 65, 12}),
      countEdit(1061, {190, 210, 21, 15}, &F::arrowCountY, CountLimit::ArrowCount, "10"),
      label("X", {182, 212, 8, 13}),
      dsepEdit,
      dtestBar,
      label("dsep:", {276, 285, 29, 12}),
      label("dtest:", {276, 301, 29, 12}),
      button(1064, "Calculate", {286, 317, 53, 15}, E::Calculate),
      radio(1066, "texture generation", {312, 158, 77, 9}, 4, &F::streamlineStyle, 102, kKeep, "1"),
      radio(1068, "tapering", {312, 185, 70, 15}, 4, &F::streamlineStyle, 103, kKeep, "0"),
      radio(1069, "glyph mapping", {312, 207, 76, 9}, 4, &F::streamlineStyle, 104, kKeep, "0"),
      radio(1070, "normal Lines", {312, 226, 51, 9}, 4, &F::streamlineStyle, 105, kKeep, "0"),
      button(1071, "...", {373, 223, 22, 14}, E::ChooseColor),
      trackbar(1072, {271, 266, 118, 13}, &F::streamlineAlpha, true, 100, "100"),
      label("Properties for evenly spaced Streamlines:", {274, 249, 139, 11}),
      // Length of the evenly spaced lines, beside dsep: steps each side of a seed, used by the
      // next "Calculate" or load.
      label("steps:", {362, 285, 22, 12}),
      countEdit(1073, {386, 285, 30, 14}, &F::lineSteps, CountLimit::LineSteps, "50"),
      progress,
      button(1074, "Cancel", {390, 345, 50, 15}, E::Cancel),
      // Added in free places of the original groups: the memory the time steps of a load may take
      // and the background as texture or as the grid's cells (beside Load), fitting the view again (beside Apply), how
      // the evenly spaced lines meet the background (beside the line styles).
      label("Memory MB:", {14, 84, 44, 11}),
      countEdit(kMemoryBudgetId, {58, 81, 36, 14}, &F::memoryBudget, CountLimit::MemoryBudget, ""),
      label("Draw:", {158, 84, 22, 11}),
      optionChoice(kBackgroundMeshId, "texture|mesh", {181, 81, 59, 14}, &F::backgroundMesh, "0"),
      button(kFitId, "Fit", {89, 161, 30, 15}, E::Fit),
      label("Lines:", {395, 187, 47, 11}),
      optionChoice(kLineBlendId, "added|blended", {395, 199, 47, 14}, &F::lineBlend, "0"),
      // Added beside the original panel: the colour range, legend, maps and saved bars.
      frame(1080, "Colours", {452, 6, 140, 240}),
      checkBox(1081, "show legend", {462, 20, 120, 13}, &F::showLegend, "1"),
      label("Range of the colour bar:", {462, 38, 125, 11}),
      radio(1082, "per time step", {468, 50, 110, 13}, 5, &F::rangeMode, 0, kKeep, "1", true),
      radio(1083, "whole dataset", {468, 64, 110, 13}, 5, &F::rangeMode, 1, kKeep, "0"),
      radio(1084, "fixed", {468, 78, 110, 13}, 5, &F::rangeMode, 2, kKeep, "0"),
      label("min:", {468, 98, 22, 12}),
      rangeMinEdit,
      label("max:", {468, 115, 22, 12}),
      rangeMaxEdit,
      button(1087, "Use range", {492, 132, 60, 15}, E::ApplyRange),
      label("Colour map:", {462, 156, 100, 11}),
      colormapList,
      checkBox(1089, "show probe", {462, 190, 120, 13}, &F::showProbe, "1"),
      label("Transfer functions:", {462, 210, 120, 11}),
      button(1090, "Save...", {462, 223, 55, 15}, E::SaveTransfer),
      button(1091, "Load...", {527, 223, 55, 15}, E::LoadTransfer),
      // Below the colours: movies of what the display draws, at the frame rate given here.
      frame(1092, "Movie", {452, 250, 140, 88}),
      label("Frames per second:", {462, 266, 80, 12}),
      countEdit(kMovieFpsId, {546, 264, 36, 14}, &F::movieFps, CountLimit::MovieFps, "25"),
      button(kRecordMovieId, "Record...", {462, 283, 55, 15}, E::RecordMovie),
      button(kStopMovieId, "Stop", {527, 283, 55, 15}, E::StopMovie),
      label(kNotRecordingText, {462, 303, 120, 30}, kMovieStatusId),
      // The unsteady flow: live particles, pathlines and streaklines of a rake or of clicked
      // seeds, the FTLE background, the integration.
      frame(1100, "Particles", {600, 6, 160, 334}),
      checkBox(1101, "show particles", {608, 20, 80, 13}, &F::showParticles, "0"),
      label("count:", {608, 38, 26, 12}),
      countEdit(1102, {636, 35, 44, 14}, &F::particleCount, CountLimit::Particles, "10000"),
      label("age:", {608, 54, 26, 12}),
      countEdit(1103, {636, 51, 30, 14}, &F::particleAge, CountLimit::ParticleAge, "100"),
      label("trail:", {672, 54, 22, 12}),
      countEdit(1104, {696, 51, 22, 14}, &F::particleTrail, CountLimit::ParticleTrail, "8"),
      checkBox(1105, "show pathlines", {608, 70, 80, 13}, &F::showPathlines, "0"),
      checkBox(1106, "show streaklines", {608, 84, 80, 13}, &F::showStreaklines, "0"),
      label("seeds:", {608, 102, 26, 12}),
      radio(1107, "rake", {636, 100, 36, 13}, 6, &F::seedSource, 0, kKeep, "1", true),
      radio(1108, "clicked", {676, 100, 46, 13}, 6, &F::seedSource, 1, kKeep, "0"),
      label("from:", {608, 119, 24, 12}),
      flowEdit(1109, {636, 116, 38, 14}),
      flowEdit(1110, {678, 116, 38, 14}),
      label("to:", {608, 135, 24, 12}),
      flowEdit(1111, {636, 132, 38, 14}),
      flowEdit(1112, {678, 132, 38, 14}),
      label("count:", {608, 151, 26, 12}),
      countEdit(1113, {636, 148, 30, 14}, &F::rakeCount, CountLimit::RakeSeeds, "10"),
      button(1114, "Clear clicked", {672, 147, 62, 15}, E::ClearSeeds),
      label("start:", {608, 171, 24, 12}),
      flowEdit(1115, {636, 168, 38, 14}),
      label("end:", {678, 171, 18, 12}),
      flowEdit(1116, {698, 168, 38, 14}),
      label("release every:", {608, 187, 56, 12}),
      flowEdit(1117, {666, 184, 38, 14}),
      label("FTLE:", {608, 204, 24, 12}),
      flowRadio(1118, "forward", {636, 202, 44, 13}, true),
      flowRadio(1119, "backward", {682, 202, 52, 13}, false),
      label("duration:", {608, 221, 36, 12}),
      flowEdit(1120, {648, 218, 38, 14}),
      label("lattice:", {608, 237, 36, 12}),
      flowEdit(1121, {648, 234, 54, 14}),
      label("tolerance:", {608, 257, 40, 12}),
      flowEdit(1122, {650, 254, 44, 14}),
      label("RK4 step:", {608, 273, 40, 12}),
      flowEdit(1123, {650, 270, 44, 14}),
      button(1124, "Apply", {608, 290, 50, 15}, E::ApplyFlow),
      // In the "Background" group beside Pressure and Temperature; a group of its own, so the
      // dialog shows the choice again on all three when one changes it.
      radio(1125, "FTLE", {372, 36, 60, 15}, 8, &F::backgroundChannel, kFtleBackground, kKeep, "0", true),
  };
}

// A complete decimal number and nothing else (blanks around it allowed); finite.
bool readStrictDecimal(const std::string& text, float& out) {
  // Unlike readDecimal, which takes the leading number of "1.5abc", this refuses such a text, so a
  // mistyped range is reported instead of being cut short.
  const char* start = text.c_str();
  char* end = nullptr;
  const float v = std::strtof(start, &end);
  // strtof leaves `end` at the start when it finds no number, which covers an empty text too.
  if (end == start)
    return false;
  // strtof skips blanks before the number itself; those after it are skipped here, so that
  // anything else left over counts as an error.
  while (*end == ' ' || *end == '\t')
    ++end;
  // A number too large for a float comes back as infinity and is refused here along with leftover
  // characters.
  if (*end != '\0' || !std::isfinite(v))
    return false;
  // `out` is written on success alone; on a refusal the caller's value stays.
  out = v;
  return true;
}

// Gives the subject of applyControl's refusal message, which goes on with the number typed. A
// count box without a case here is reported as plain "Value".
std::string describeCount(const ControlDef& item) {
  switch (item.id) {
  case 1058:
    return "Texture width";
  case 1056:
    return "Texture height";
  case 1060:
    return "Number of arrow columns";
  case 1061:
    return "Number of arrow rows";
  case 1073:
    return "Steps each side of an evenly spaced seed";
  case kMovieFpsId:
    return "Movie frame rate";
  case 1102:
    return "Number of particles";
  case 1103:
    return "Particle age";
  case 1104:
    return "Trail length";
  case 1113:
    return "Seeds on the rake";
  case kMemoryBudgetId:
    return "Memory budget (MB)";
  default:
    return "Value";
  }
}

} // namespace

// The table is built on the first call and kept until the program ends, so the pointers
// findControl hands out stay valid. The language guarantees that a first call from several threads
// builds it once.
const std::vector<ControlDef>& panelControls() {
  static const std::vector<ControlDef> table = buildTable();
  return table;
}

// Id 0 is shared by several frames, labels and the progress bar, so it identifies nothing and is
// refused. Callers have to expect null for an unknown id as well.
const ControlDef* findControl(int id) {
  if (id == 0)
    return nullptr;
  for (const ControlDef& item : panelControls()) {
    if (item.id == id)
      return &item;
  }
  return nullptr;
}

// The way from the Framework to the panel. Only the member of ControlValue that suits the control
// is filled (on, position or text); the others keep their defaults, so the caller must read the
// one that fits the kind.
ControlValue valueFromFramework(const Framework& fw, const ControlDef& item) {
  ControlValue value;
  switch (item.effect) {
  case E::SetFlag:
    value.on = fw.*item.flag;
    break;
  case E::SetChoice:
    // A button is on when the field holds its number; a field holding none of a group's numbers
    // shows the whole group as off.
    value.on = fw.*item.intField == item.onValue;
    break;
  case E::SetPosition:
    // fractionAsPosition multiplies by 100, so a field that holds the position itself is divided
    // by 100 first: a zoom of 25 becomes 0.25 and then 25 again. The result is kept within the
    // entry's low and high.
    value.position = item.percent ? fractionAsPosition(fw.*item.floatField, item.low, item.high)
                                  : fractionAsPosition(fw.*item.floatField / 100.0f, item.low, item.high);
    break;
  case E::SetCount:
  case E::ReadByApply:
    value.text = std::to_string(fw.*item.intField);
    break;
  case E::ReadByCalculate:
    if (item.kind == K::Trackbar) {
      // The bar shows dtest as a share of dsep: 0.498 / 0.6 gives 0.83 and position 83. A dsep of
      // 0 would divide by zero, so the share becomes 0 and the bar stands at its lowest position.
      float share = fw.dsep != 0.0f ? fw.dtest / fw.dsep : 0.0f;
      value.position = fractionAsPosition(share, item.low, item.high);
    } else {
      value.text = formatDecimal(fw.*item.floatField);
    }
    break;
  case E::ReadByRange:
    value.text = formatDecimal(fw.*item.floatField);
    break;
  case E::ChooseColormap:
    value.text = fw.colormap;
    break;
  case E::ReadByFlow: {
    const FlowTexts texts = flowTextsOf(fw);
    // The order of the pointers must follow the ids: 1109 to 1112 use slots 0 to 3, and 1115 to
    // 1117 use slots 5 to 7. Id 1116, for example, gives 1116 - 1115 + 5 = 6, the path's end. The
    // null in slot 4 is skipped by both ranges.
    const std::string* boxes[] = {&texts.rakeStartX, &texts.rakeStartY, &texts.rakeEndX, &texts.rakeEndY,
                                  nullptr,           &texts.pathStart,  &texts.pathEnd,  &texts.releaseInterval};
    if (item.id >= 1109 && item.id <= 1112)
      value.text = *boxes[item.id - 1109];
    else if (item.id >= 1115 && item.id <= 1117)
      value.text = *boxes[item.id - 1115 + 5];
    else if (item.id == 1118 || item.id == 1119)
      value.on = texts.backward == (item.id == 1119);
    else if (item.id == 1120)
      value.text = texts.ftleDuration;
    else if (item.id == 1121)
      value.text = texts.ftleLattice;
    else if (item.id == 1122)
      value.text = texts.tolerance;
    else if (item.id == 1123)
      value.text = texts.step;
    break;
  }
  // Controls that hold no value of the Framework, such as buttons, frames and labels, end here
  // with the default value.
  default:
    break;
  }
  return value;
}

// The way from the panel to the Framework, for controls that act at once. An empty answer means
// there is nothing to report, either because the value was stored or because it was passed over; a
// text means the input was refused and the field is unchanged. Effects that wait for a button fall
// to the default and change nothing.
std::string applyControl(Framework& fw, const ControlDef& item, const ControlValue& value,
                         const DisplayLimits& limits) {
  switch (item.effect) {
  case E::SetFlag:
    fw.*item.flag = value.on;
    return "";
  case E::SetChoice: {
    // The Runge Kutta button gives 20 when it goes on and 10 when it goes off; the FTLE button
    // going off gives kKeep, and the field is not touched.
    int chosen = value.on ? item.onValue : item.offValue;
    if (chosen != kKeep)
      fw.*item.intField = chosen;
    return "";
  }
  case E::SetPosition:
    fw.*item.floatField = item.percent ? positionAsFraction(value.position) : positionAsValue(value.position);
    return "";
  case E::SetCount: {
    // A box left empty (or holding no number) keeps the value; the caller shows it again.
    if (value.text.find_first_of("0123456789") == std::string::npos)
      return "";
    // Having a digit somewhere is not enough: "12abc" reads as 12, but "abc5" reads as 0 and is
    // refused below.
    int n = readInteger(value.text);
    // 0 stands for no upper bound. A limit without a branch below, such as the memory budget,
    // keeps it and is checked against the lower bound alone; so is a display limit that is itself
    // 0.
    int cap = 0;
    const char* what = "";
    if (item.limit == CountLimit::TextureSize) {
      cap = limits.maxTextureSize;
      what = "the largest texture the display can hold";
    } else if (item.limit == CountLimit::ArrowCount) {
      cap = limits.maxArrowCount;
      what = "the arrow plot's limit";
    } else if (item.limit == CountLimit::LineSteps) {
      cap = kMaxLineSteps;
      what = "the longest evenly spaced line";
    } else if (item.limit == CountLimit::MovieFps) {
      cap = kMaxMovieFps;
      what = "the fastest movie";
    } else if (item.limit == CountLimit::Particles) {
      cap = kMaxParticles;
      what = "the most particles";
    } else if (item.limit == CountLimit::ParticleAge) {
      cap = kMaxParticleAge;
      what = "the longest age";
    } else if (item.limit == CountLimit::ParticleTrail) {
      cap = kMaxTrail;
      what = "the longest trail";
    } else if (item.limit == CountLimit::RakeSeeds) {
      cap = kMaxRakeSeeds;
      what = "the most seeds on a rake";
    }
    // A trail needs at least 2, the other counts at least 1.
    const int least = item.limit == CountLimit::ParticleTrail ? 2 : 1;
    if (n < least || (cap > 0 && n > cap)) {
      // The parts join into one sentence: a trail of 1 while 8 is stored gives "Trail length 1 is
      // below 2; it stays 8."
      std::string reason = n < least ? (least == 1 ? "is not a positive number" : "is below " + std::to_string(least))
                                     : "is above " + std::string(what) + " (" + std::to_string(cap) + ")";
      return describeCount(item) + " " + std::to_string(n) + " " + reason + "; it stays " +
             std::to_string(fw.*item.intField) + ".";
    }
    fw.*item.intField = n;
    return "";
  }
  default:
    return "";
  }
}

// Stores both sizes or neither: a good width beside a bad height is not kept. True means the
// fields hold the new size; on false, `message` says why and names the old one.
bool applyWindowSize(Framework& fw, const std::string& widthText, const std::string& heightText,
                     const DisplayLimits& limits, std::string& message) {
  message.clear();
  // A text without leading digits reads as 0 and is passed on to the size check like any other
  // number.
  int w = readInteger(widthText);
  int h = readInteger(heightText);
  // An empty answer means the size is accepted; any other text becomes the first half of the
  // message, so it must read on into "; the window stays".
  const std::string problem = windowSizeProblem(w, h, limits.maxWindowWidth, limits.maxWindowHeight);
  if (!problem.empty()) {
    message = problem + "; the window stays " + std::to_string(fw.windowWidth) + " x " +
              std::to_string(fw.windowHeight) + ".";
    return false;
  }
  fw.windowWidth = w;
  fw.windowHeight = h;
  return true;
}

// Works out both distances, lets `check` judge them, and stores them after that, so a refusal
// leaves the old pair and the chosen flags as they were.
bool storeDistances(Framework& fw, const std::string& dsepText, int dtestPosition, SpacingCheck check,
                    std::string& message) {
  message.clear();
  float dsep = readDecimal(dsepText);
  // The position is a share of the dsep just typed: 83 with "0.6" gives 0.83 * 0.6 = 0.498.
  float dtest = positionAsFraction(dtestPosition) * dsep;
  // The controls as they stand show the values in force (a load may have derived them): those
  // stay exactly, and stay the load's to derive.
  const ControlDef* dtestBar = findControl(kDtestId);
  // The texts are compared, not the numbers, so typing "0.60" over a shown "0.6" counts as a
  // choice by the user.
  const bool dsepKept = dsepText == formatDecimal(fw.dsep);
  // The same position means another dtest once dsep changes (83 gives 0.498 at 0.6 but 0.996 at
  // 1.2), so dtest can be kept only together with dsep.
  const bool dtestKept = dsepKept && dtestBar != nullptr && dtestPosition == valueFromFramework(fw, *dtestBar).position;
  if (dsepKept)
    dsep = fw.dsep;
  // The bar has whole percents, so a dtest of 0.5 at dsep 0.6 shows as 83; computing it back would
  // turn 0.5 into 0.498 on each "Calculate" with untouched controls.
  if (dtestKept)
    dtest = fw.dtest;
  // A null check accepts any pair. The check receives the new values as arguments, while the
  // Framework still holds the old ones.
  if (check != nullptr) {
    message = check(fw, dsep, dtest);
    if (!message.empty())
      return false;
  }
  fw.dsep = dsep;
  fw.dtest = dtest;
  // From here on loads keep the spacing the user chose.
  fw.dsepChosen = fw.dsepChosen || !dsepKept;
  // Once raised, neither flag is lowered here, even when a later call finds the controls
  // untouched.
  fw.dtestChosen = fw.dtestChosen || !dtestKept;
  return true;
}

// Each byte is scaled to 0..1, so 255 gives 1.0 and 128 about 0.502. Opacity is not touched; it
// has a trackbar of its own.
void applyChosenColor(Framework& fw, unsigned char red, unsigned char green, unsigned char blue) {
  fw.streamlineColor[0] = colorByteToFloat(red);
  fw.streamlineColor[1] = colorByteToFloat(green);
  fw.streamlineColor[2] = colorByteToFloat(blue);
}

// Takes both texts or neither. Each refusal names the range that stays, and on success the colour
// bar's mode changes along with the numbers.
bool storeFixedRange(Framework& fw, const std::string& minText, const std::string& maxText, std::string& message) {
  message.clear();
  float low = 0.0f, high = 0.0f;
  // Reading goes into locals, so a good min beside an unreadable max does not reach the Framework.
  if (!readStrictDecimal(minText, low) || !readStrictDecimal(maxText, high)) {
    message = "The fixed range needs two numbers (min and max); it stays " + formatDecimal(fw.rangeMin) + " to " +
              formatDecimal(fw.rangeMax) + ".";
    return false;
  }
  // Equal values are refused too, since a range from 1 to 1 has no width to spread colours over.
  if (!(low < high)) {
    message = "The fixed range's min " + formatDecimal(low) + " must be below its max " + formatDecimal(high) +
              "; it stays " + formatDecimal(fw.rangeMin) + " to " + formatDecimal(fw.rangeMax) + ".";
    return false;
  }
  fw.rangeMin = low;
  fw.rangeMax = high;
  // Storing the numbers also selects the fixed mode, so the range applies without a click on
  // "fixed"; the radio buttons have to be shown again to match.
  fw.rangeMode = kRangeFixed;
  return true;
}

// An unknown name gives false and leaves the current map in place. Otherwise the name and its
// points change together, and any points set before are replaced by those of the preset.
bool chooseColormap(Framework& fw, const std::string& name) {
  const ColormapPreset* preset = findColormap(name);
  if (preset == nullptr)
    return false;
  fw.colormap = name;
  fw.colorPoints = colormapPoints(*preset);
  return true;
}
