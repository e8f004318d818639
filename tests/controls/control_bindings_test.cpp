/*
 * Plays user actions on the panel straight into its handlers: a test looks a control up by id,
 * passes applyControl the value the user would have entered, and compares the Framework's fields
 * before and after. An accepted value gives an empty message, while a refused one gives a reason
 * and leaves the fields alone. Other tests call the functions behind buttons and lists, follow the
 * way back in which valueFromFramework turns fields into control states, and check the layout
 * rules of the control table. Cases inside one test share a Framework, so loops put fields back
 * wherever an earlier case would disturb the next.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>

#include "compute/arrow_lattice.h"
#include "controls/control_table.h"
#include "controls/spacing_check.h"
#include "state/framework.h"
#include "tests/support/fixture.h"

namespace {

// Every setting the panel writes, by name, so a test sees which ones a handler changed.
std::map<std::string, double> settings(const Framework& fw) {
  // Flags, integers and floats all become double so that one map can hold them. A field without an
  // entry here is invisible to changed(), so a new panel setting needs a line of its own or a
  // stray write to it goes unnoticed.
  return {
      {"windowWidth", fw.windowWidth},
      {"windowHeight", fw.windowHeight},
      {"memoryBudget", fw.memoryBudget},
      {"showFps", fw.showFps},
      {"zoom", fw.zoom},
      {"animationSpeed", fw.animationSpeed},
      {"showBackground", fw.showBackground},
      {"animate", fw.animate},
      {"showArrows", fw.showArrows},
      {"showStreamlines", fw.showStreamlines},
      {"integrator", fw.integrator},
      {"arrowSize", fw.arrowSize},
      {"equidistantGrid", fw.equidistantGrid},
      {"textureWidth", fw.textureWidth},
      {"textureHeight", fw.textureHeight},
      {"arrowCountX", fw.arrowCountX},
      {"arrowCountY", fw.arrowCountY},
      {"lineSteps", fw.lineSteps},
      {"backgroundChannel", fw.backgroundChannel},
      {"dsep", fw.dsep},
      {"dtest", fw.dtest},
      {"styleFunction", fw.styleFunction},
      {"streamlineStyle", fw.streamlineStyle},
      {"streamlineColor.r", fw.streamlineColor[0]},
      {"streamlineColor.g", fw.streamlineColor[1]},
      {"streamlineColor.b", fw.streamlineColor[2]},
      {"streamlineAlpha", fw.streamlineAlpha},
      {"showLegend", fw.showLegend},
      {"rangeMode", fw.rangeMode},
      {"rangeMin", fw.rangeMin},
      {"rangeMax", fw.rangeMax},
      {"showProbe", fw.showProbe},
      {"movieFps", fw.movieFps},
      {"backgroundMesh", fw.backgroundMesh},
      {"lineBlend", fw.lineBlend},
      {"showParticles", fw.showParticles},
      {"particleCount", fw.particleCount},
      {"particleAge", fw.particleAge},
      {"particleTrail", fw.particleTrail},
      {"showPathlines", fw.showPathlines},
      {"showStreaklines", fw.showStreaklines},
      {"seedSource", fw.seedSource},
      {"rakeCount", fw.rakeCount},
  };
}

// The fields that differ between two snapshots.
std::set<std::string> changed(const std::map<std::string, double>& before, const std::map<std::string, double>& after) {
  // Both maps must come from settings(), which gives them the same keys; at() throws if a name is
  // absent from the second one. The comparison is exact, so even a change in the last bit of a
  // float counts as a write.
  std::set<std::string> names;
  for (const auto& [name, value] : before) {
    if (after.at(name) != value)
      names.insert(name);
  }
  return names;
}

// These three builders fill the one member that a kind of control reads and leave the others at
// the defaults of ControlValue.
ControlValue ticked(bool on) {
  ControlValue v;
  v.on = on;
  return v;
}
ControlValue at(int position) {
  ControlValue v;
  v.position = position;
  return v;
}
ControlValue typed(const char* text) {
  ControlValue v;
  v.text = text;
  return v;
}

// The refusal tests are written against these numbers: a texture size of 4097 is one too many, and
// so is a window height of 1025. Raising a limit here means moving those inputs as well.
DisplayLimits generousLimits() {
  DisplayLimits limits;
  limits.maxWindowWidth = 1280;
  limits.maxWindowHeight = 1024;
  limits.maxTextureSize = 4096;
  limits.maxArrowCount = kMaxArrowsPerAxis;
  return limits;
}

// Adds nothing to the base fixture, which supplies `framework`; the class exists to group the
// tests under this name. GoogleTest builds a new fixture object for each test, so changes to the
// member don't carry over between tests.
class ControlBindings : public FrameworkTest {};

// One user action per bound control: the field it must change and the value it must reach.
// `prepare` moves the field away from that value first, so the change is seen.
struct BindingCase {
  // Key for findControl; the coverage test also collects these ids to find bound controls without
  // a case.
  int id;
  ControlValue value;
  // Must be spelled exactly like a key of settings(), because the expected set of changes is built
  // from it and after.at() throws on an unknown name.
  const char* field;
  double expected;
  // Empty when the default already differs from `expected`. It runs before the first snapshot, so
  // its own write is not counted as the handler's.
  std::function<void(Framework&)> prepare;
};

// The table is built on the first call and lives until the program ends, so the returned reference
// stays valid for both tests that walk it. A case whose expected value equals the default needs a
// `prepare`: control 1050 writes 10 to the integrator, which is moved to 30 beforehand so that the
// write shows up as a difference.
const std::vector<BindingCase>& bindingCases() {
  static const std::vector<BindingCase> cases = {
      {1016, ticked(false), "showFps", 0, nullptr},
      {1036, at(37), "zoom", 37, nullptr},
      {1045, at(25), "animationSpeed", 0.25f, nullptr},
      {1046, ticked(true), "showBackground", 1, nullptr},
      {1047, ticked(false), "animate", 0, nullptr},
      {1053, ticked(false), "showArrows", 0, nullptr},
      {1054, ticked(true), "showStreamlines", 1, nullptr},
      {1050, ticked(true), "integrator", 10, [](Framework& fw) { fw.integrator = 30; }},
      {1051, ticked(true), "integrator", 20, nullptr},
      {1052, ticked(true), "integrator", 30, nullptr},
      {1059, at(50), "arrowSize", 50, nullptr},
      {1057, ticked(true), "equidistantGrid", 1, nullptr},
      {1058, typed("500"), "textureWidth", 500, nullptr},
      {1056, typed("300"), "textureHeight", 300, nullptr},
      {1060, typed("12"), "arrowCountX", 12, nullptr},
      {1061, typed("7"), "arrowCountY", 7, nullptr},
      {1073, typed("400"), "lineSteps", 400, nullptr},
      {1048, ticked(true), "backgroundChannel", 40, [](Framework& fw) { fw.backgroundChannel = 30; }},
      {1049, ticked(true), "backgroundChannel", 30, nullptr},
      {1065, ticked(true), "styleFunction", 100, nullptr},
      {1067, ticked(true), "styleFunction", 101, [](Framework& fw) { fw.styleFunction = 100; }},
      {1066, ticked(true), "streamlineStyle", 102, [](Framework& fw) { fw.streamlineStyle = 105; }},
      {1068, ticked(true), "streamlineStyle", 103, nullptr},
      {1069, ticked(true), "streamlineStyle", 104, nullptr},
      {1070, ticked(true), "streamlineStyle", 105, nullptr},
      {1072, at(40), "streamlineAlpha", 0.4f, nullptr},
      {1081, ticked(false), "showLegend", 0, nullptr},
      {1083, ticked(true), "rangeMode", 1, nullptr},
      {1084, ticked(true), "rangeMode", 2, nullptr},
      {1082, ticked(true), "rangeMode", 0, [](Framework& fw) { fw.rangeMode = 2; }},
      {1089, ticked(false), "showProbe", 0, nullptr},
      {1093, typed("30"), "movieFps", 30, nullptr},
      {kBackgroundMeshId, ticked(true), "backgroundMesh", 1, nullptr},
      {kLineBlendId, ticked(true), "lineBlend", 1, nullptr},
      {1101, ticked(true), "showParticles", 1, nullptr},
      {1102, typed("250000"), "particleCount", 250000, nullptr},
      {1103, typed("40"), "particleAge", 40, nullptr},
      {1104, typed("16"), "particleTrail", 16, nullptr},
      {1105, ticked(true), "showPathlines", 1, nullptr},
      {1106, ticked(true), "showStreaklines", 1, nullptr},
      {1108, ticked(true), "seedSource", 1, nullptr},
      {1107, ticked(true), "seedSource", 0, [](Framework& fw) { fw.seedSource = 1; }},
      {1113, typed("25"), "rakeCount", 25, nullptr},
      {1125, ticked(true), "backgroundChannel", 50, nullptr},
      {kMemoryBudgetId, typed("3000"), "memoryBudget", 3000, nullptr},
  };
  return cases;
}

// Checks two things per case, that the named field reaches its value and that no other field in
// the snapshot moves.
TEST_F(ControlBindings, EachControlWritesItsOwnFieldAndNoOther) {
  for (const BindingCase& c : bindingCases()) {
    SCOPED_TRACE("control " + std::to_string(c.id));
    // Without this reset a value left by an earlier case could equal the one being written.
    // Control 1052 leaves the integrator at 30, for example, and a repeat of that action would
    // then show no change.
    framework.restoreDefaults();
    if (c.prepare)
      c.prepare(framework);
    // A missing id ends the whole test here, since the pointer is dereferenced below.
    const ControlDef* item = findControl(c.id);
    ASSERT_NE(item, nullptr);
    auto before = settings(framework);
    EXPECT_EQ(applyControl(framework, *item, c.value, generousLimits()), "");
    auto after = settings(framework);
    // Comparing whole sets catches both failures at once: an empty set means the handler wrote
    // nothing new, and a second name means it touched a field belonging to another control.
    EXPECT_EQ(changed(before, after), std::set<std::string>{c.field});
    // The tolerance absorbs float rounding in a position turned into a fraction, such as 40 into
    // 0.4, and is far smaller than one step of a trackbar, which is 0.01.
    EXPECT_NEAR(after.at(c.field), c.expected, 1e-6);
  }
}

// Guards the case table against falling behind the panel: a newly bound control without a case
// fails here, even though the test above would still pass.
TEST_F(ControlBindings, EveryBoundControlOfThePanelIsCovered) {
  std::set<int> covered;
  for (const BindingCase& c : bindingCases())
    covered.insert(c.id);
  for (const ControlDef& item : panelControls()) {
    // These four effects need a case in the table. A control with another effect, such as one that
    // starts an action, is not demanded here, so adding a new field-writing effect means extending
    // this condition.
    bool bound = item.effect == Effect::SetFlag || item.effect == Effect::SetChoice ||
                 item.effect == Effect::SetPosition || item.effect == Effect::SetCount;
    if (bound) {
      // A non-fatal check, so one run reports all the ids that lack a case.
      EXPECT_TRUE(covered.count(item.id)) << "control " << item.id << " has no binding case";
    }
  }
}

// Walks through one continuous session, so the order counts: each step starts from the integrator
// the previous one left, and the defaults are not restored in between.
TEST_F(ControlBindings, RadioSequenceFromThePanel) {
  // "Runge Kutta", then "Evenly Spaced", then "Euler".
  const std::pair<int, int> steps[] = {{1051, 20}, {1052, 30}, {1050, 10}};
  // The ids do not run in the order of their values, so each pair states its own result: 1051
  // gives 20, 1052 gives 30 and 1050 gives 10.
  for (const auto& [id, integrator] : steps) {
    applyControl(framework, *findControl(id), ticked(true), generousLimits());
    EXPECT_EQ(framework.integrator, integrator) << "after control " << id;
  }
  // A radio handler seeing its button cleared: "Evenly Spaced" keeps the method, "Euler" flips it.
  applyControl(framework, *findControl(1052), ticked(false), generousLimits());
  // The last tick left 10, so this shows that clearing 1052 does not write its own value 30 back.
  EXPECT_EQ(framework.integrator, 10);
  applyControl(framework, *findControl(1050), ticked(false), generousLimits());
  // Clearing 1050 does write: the method goes from 10 to 20. A caller that passes on the clearing
  // of a button therefore changes the integrator.
  EXPECT_EQ(framework.integrator, 20);
}

// The text decides between silence and a message, not just the number read from it: readInteger
// gives 0 for "", "abc" and "0" alike, yet only the entries made of digits are reported. "00"
// appears in the message as 0, which shows that the text is built from the number and not from
// what was typed.
TEST_F(ControlBindings, CountsThatAreZeroOrNotNumbersChangeNothing) {
  // A box left empty keeps its value without a word; a complete 0 is refused and says so.
  struct Case {
    const char* text;
    std::string message;
  } cases[] = {
      {"", ""},
      {"abc", ""},
      {"0", "Texture width 0 is not a positive number; it stays 250."},
      {"00", "Texture width 0 is not a positive number; it stays 250."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Taken anew for each case, so a write by one input is charged to that input and not to the
    // next.
    auto before = settings(framework);
    EXPECT_EQ(applyControl(framework, *findControl(1058), typed(c.text), generousLimits()), c.message);
    EXPECT_TRUE(changed(before, settings(framework)).empty());
  }
}

TEST_F(ControlBindings, CountsTheDisplayCannotHonourAreRefusedWithAMessage) {
  // Derived from the constant, as is the first refused count below (cap plus one), so both follow
  // if the cap moves.
  const std::string arrowCap = std::to_string(kMaxArrowsPerAxis);
  // Most values lie just past a limit, where an off-by-one comparison would show: 1001 against
  // 1000, 61 against 60, 33 against 32, and 1 against a lower bound of 2. The texture and arrow
  // limits come from generousLimits(); the others are not set there.
  struct Case {
    int id;
    std::string text;
    std::string mentions;
  } cases[] = {
      {1058, "4097", "4096"},   {1056, "100000", "4096"}, {1060, std::to_string(kMaxArrowsPerAxis + 1), arrowCap},
      {1061, "5000", arrowCap}, {1073, "1001", "1000"},   {1073, "-3", "is not a positive number"},
      {1093, "61", "Movie frame rate 61 is above the fastest movie (60)"},
      {1058, "4097", "4096"},       {1056, "100000", "4096"}, {1060, std::to_string(kMaxArrowsPerAxis + 1), arrowCap},
      {1061, "5000", arrowCap},     {1073, "1001", "1000"},   {1073, "-3", "is not a positive number"},
      {1102, "1000001", "1000000"}, {1104, "33", "32"},       {1104, "1", "is below 2"},
      {1113, "10001", "10000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.id) + " " + c.text);
    auto before = settings(framework);
    std::string message = applyControl(framework, *findControl(c.id), typed(c.text.c_str()), generousLimits());
    // Looks for the part that helps the user, usually the limit itself, so the rest of the
    // sentence may be reworded without breaking the test.
    EXPECT_NE(message.find(c.mentions), std::string::npos) << message;
    // The message has to fit on one line, whichever limit was hit.
    EXPECT_EQ(message.find('\n'), std::string::npos);
    EXPECT_TRUE(changed(before, settings(framework)).empty());
  }
  // At the limit the value is taken.
  EXPECT_EQ(applyControl(framework, *findControl(1060), typed(arrowCap.c_str()), generousLimits()), "");
  // Together with the refusal of cap plus one above, this pins the limit as inclusive. The same
  // pairing holds for 1000 line steps and 60 movie frames per second.
  EXPECT_EQ(framework.arrowCountX, kMaxArrowsPerAxis);
  EXPECT_EQ(applyControl(framework, *findControl(1073), typed("1000"), generousLimits()), "");
  EXPECT_EQ(framework.lineSteps, 1000);
  EXPECT_EQ(applyControl(framework, *findControl(1093), typed("60"), generousLimits()), "");
  EXPECT_EQ(framework.movieFps, 60);
}

// The two boxes are applied as a pair: one unusable number refuses both, so the window can't end
// up with a new width and an old height. The steps build on each other, as each refusal quotes the
// size then in force.
TEST_F(ControlBindings, ApplySetsTheWindowSizeOnlyWhenBothAreGivenAndFit) {
  std::string message;
  EXPECT_FALSE(applyWindowSize(framework, "1024", "", generousLimits(), message));
  // The empty height is reported as 0, and a valid width of 1024 is not stored on its own.
  EXPECT_EQ(message, "Window size 1024 x 0 is not a size; the window stays 800 x 600.");
  EXPECT_EQ(framework.windowWidth, 800);
  EXPECT_EQ(framework.windowHeight, 600);

  // Besides showing the accepted case, this moves the size away from 800 x 600, so the refusals
  // below prove that the current size is kept and not the default.
  EXPECT_TRUE(applyWindowSize(framework, "640", "480", generousLimits(), message));
  EXPECT_EQ(framework.windowWidth, 640);
  EXPECT_EQ(framework.windowHeight, 480);

  EXPECT_FALSE(applyWindowSize(framework, "2000", "480", generousLimits(), message));
  EXPECT_EQ(message,
            "Window size 2000 x 480 is larger than the display allows (1280 x 1024); the window stays 640 x 480.");
  EXPECT_EQ(framework.windowWidth, 640);
  // Only the height is too large here, by one against 1024, so each dimension is shown to be
  // checked by itself.
  EXPECT_FALSE(applyWindowSize(framework, "640", "1025", generousLimits(), message));
  EXPECT_EQ(framework.windowHeight, 480);
}

// The second number is a percentage of the first: 50 percent of 0.8 gives a dtest of 0.4.
TEST_F(ControlBindings, CalculateStoresDsepAndDtestAsAShareOfIt) {
  std::string message;
  EXPECT_TRUE(storeDistances(framework, "0.8", 50, panelSpacingCheck, message)) << message;
  EXPECT_FLOAT_EQ(framework.dsep, 0.8f);
  EXPECT_FLOAT_EQ(framework.dtest, 0.4f);
}

TEST_F(ControlBindings, CalculateRefusesDistancesThePlacementCannotUse) {
  // Covers text without a number, zero and a negative. The distances expected afterwards, 0.6 and
  // 0.5, are the defaults, so neither field may be written before the check has passed.
  for (const char* text : {"abc", "0", "-1"}) {
    SCOPED_TRACE(text);
    std::string message;
    EXPECT_FALSE(storeDistances(framework, text, 50, panelSpacingCheck, message));
    EXPECT_FALSE(message.empty());
    EXPECT_FLOAT_EQ(framework.dsep, 0.6f);
    EXPECT_FLOAT_EQ(framework.dtest, 0.5f);
  }
}

// The same text can be fine or refused depending on the dataset, because the spacing is judged
// against the size of the loaded domain.
TEST_F(ControlBindings, CalculateChecksTheSpacingAgainstTheLoadedDomain) {
  TempDir dir;
  std::filesystem::create_directories(dir.file("dat/flow"));
  writeUniformFlow(dir.file("dat/flow"), 10, 10, 100.0f, 100.0f, 1.0f, 0.0f);
  // Makes the relative path "dat/flow/" resolve inside the temporary directory. Being declared
  // after `dir`, it is destroyed first, while that directory object still exists.
  ScopedWorkingDirectory cwd(dir.path());
  ASSERT_TRUE(framework.loadDataset("dat/flow/"));
  // The load set the spacing for the 100 x 100 box: ten times the defaults.
  EXPECT_FLOAT_EQ(framework.dsep, 6.0f);
  EXPECT_FLOAT_EQ(framework.dtest, 5.0f);
  std::string message;
  // Far too many points on a 100 x 100 box, though fine without a dataset.
  EXPECT_FALSE(storeDistances(framework, "0.0001", 50, panelSpacingCheck, message));
  // Along one side of the box, 100 / 0.0001 would mean a million spacings.
  EXPECT_FALSE(message.empty());
  EXPECT_FLOAT_EQ(framework.dsep, 6.0f);
  EXPECT_FALSE(framework.dsepChosen) << "a refused spacing is not the user's";
  EXPECT_TRUE(storeDistances(framework, "5", 50, panelSpacingCheck, message)) << message;
  // Half of the accepted 5, so dtest is derived from the new spacing and not from the 6.0 set by
  // the load.
  EXPECT_FLOAT_EQ(framework.dtest, 2.5f);
}

// A spacing the user changes in the panel stays through later loads; controls that still show
// what the load derived leave it the next load's to derive.
TEST_F(ControlBindings, CalculateMarksOnlyChangedDistancesAsTheUsers) {
  // The ratio 0.71 / 0.85 is about 0.835, which no whole trackbar position can express: 83 percent
  // would give 0.7055 and 84 percent 0.714. If an untouched panel were simply written back, dtest
  // would drift away from 0.71, and the first case would fail.
  framework.dsep = 0.85f;
  framework.dtest = 0.71f;
  // Position and text are read from the framework before the loop, so they are exactly what the
  // panel would show for these two distances.
  const int share = valueFromFramework(framework, *findControl(kDtestId)).position;
  const std::string shown = valueFromFramework(framework, *findControl(kDsepId)).text;
  struct Case {
    const char* name;
    std::string dsepText;
    int dtestPosition;
    float dsep, dtest;
    bool dsepChosen, dtestChosen;
  };
  // Moving the share alone gives 0.85 * 0.5 = 0.425 and marks dtest, while dsep stays unmarked.
  // Typing a new dsep marks both, even with the share where it was, because dtest is computed
  // afresh from the new spacing.
  const Case cases[] = {
      {"as shown", shown, share, 0.85f, 0.71f, false, false},
      {"dtest moved", shown, 50, 0.85f, 0.425f, false, true},
      {"dsep typed", "1", share, 1.0f, share / 100.0f, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case writes the distances and may set the marks, so all four fields go back to the
    // state the panel was read from.
    framework.dsep = 0.85f;
    framework.dtest = 0.71f;
    framework.dsepChosen = false;
    framework.dtestChosen = false;
    std::string message;
    ASSERT_TRUE(storeDistances(framework, c.dsepText, c.dtestPosition, panelSpacingCheck, message)) << message;
    EXPECT_FLOAT_EQ(framework.dsep, c.dsep);
    EXPECT_FLOAT_EQ(framework.dtest, c.dtest);
    EXPECT_EQ(framework.dsepChosen, c.dsepChosen);
    EXPECT_EQ(framework.dtestChosen, c.dtestChosen);
  }
}

// Bytes are divided by 255, not 256: 255 must give exactly 1, and 128 gives 128 / 255, about
// 0.502.
TEST_F(ControlBindings, ChosenColourBecomesTheStreamlineColour) {
  applyChosenColor(framework, 255, 0, 0);
  EXPECT_FLOAT_EQ(framework.streamlineColor[0], 1.0f);
  EXPECT_FLOAT_EQ(framework.streamlineColor[1], 0.0f);
  EXPECT_FLOAT_EQ(framework.streamlineColor[2], 0.0f);
  applyChosenColor(framework, 128, 128, 128);
  for (float c : framework.streamlineColor)
    EXPECT_NEAR(c, 0.502f, 0.0005f);
}

// Ties the two places that hold a start value together: the initial text in the control table and
// the field default in the Framework. Changing one without the other fails here.
TEST_F(ControlBindings, ControlsStartAtTheFrameworkDefaults) {
  for (const ControlDef& item : panelControls()) {
    // Controls without an initial text have nothing to compare and are skipped.
    if (item.initial.empty())
      continue;
    SCOPED_TRACE("control " + std::to_string(item.id));
    ControlValue value = valueFromFramework(framework, item);
    // The initial text is read according to the kind of control: "1" means ticked, a trackbar
    // holds its position as a number, and the remaining kinds show the text itself.
    switch (item.kind) {
    case ControlKind::CheckBox:
    case ControlKind::RadioButton:
    case ControlKind::OptionChoice:
      EXPECT_EQ(value.on, item.initial == "1");
      break;
    case ControlKind::Trackbar:
      EXPECT_EQ(std::to_string(value.position), item.initial);
      break;
    default:
      EXPECT_EQ(value.text, item.initial);
      break;
    }
  }
  // The five controls whose first state used to differ from the field they edit.
  EXPECT_TRUE(valueFromFramework(framework, *findControl(1067)).on);  // "f2"
  EXPECT_FALSE(valueFromFramework(framework, *findControl(1065)).on); // "f1"
  EXPECT_EQ(valueFromFramework(framework, *findControl(1045)).position, 10);
  EXPECT_EQ(valueFromFramework(framework, *findControl(1059)).position, 20);
  EXPECT_EQ(valueFromFramework(framework, *findControl(1072)).position, 100);
  // The share of dtest in dsep, 0.5 / 0.6, is 83.3 percent and shows as 83.
  EXPECT_EQ(valueFromFramework(framework, *findControl(1063)).position, 83);
}

// Checks the direction from field to control: the state has to come from the current field and not
// from the initial text in the table.
TEST_F(ControlBindings, ControlsShowSettingsChangedBeforeThePanelAppears) {
  // As after --set on the command line.
  framework.integrator = 30;
  framework.animationSpeed = 0.5f;
  framework.textureWidth = 128;
  framework.dsep = 1.25f;
  EXPECT_TRUE(valueFromFramework(framework, *findControl(1052)).on);
  EXPECT_FALSE(valueFromFramework(framework, *findControl(1050)).on);
  EXPECT_EQ(valueFromFramework(framework, *findControl(1045)).position, 50);
  EXPECT_EQ(valueFromFramework(framework, *findControl(1058)).text, "128");
  EXPECT_EQ(valueFromFramework(framework, *findControl(1062)).text, "1.25");
  // dtest was not touched, so this position moves from 83 to 40 purely because dsep grew.
  EXPECT_EQ(valueFromFramework(framework, *findControl(1063)).position, 40); // 0.5 of 1.25
}

// Minimum, maximum and mode are stored together or not at all. Blanks around a number are
// accepted, but the whole text must be a finite number: "1x" is refused here, whereas readDecimal
// would stop at the letter and return 1. Equal ends are refused too, since min has to be strictly
// below max.
TEST_F(ControlBindings, UseRangeStoresACompleteFixedRangeOnly) {
  struct Case {
    const char* name;
    const char* minText;
    const char* maxText;
    bool stored;
    const char* message;
  };
  const Case cases[] = {
      {"numbers", "-2.5", " 40 ", true, ""},
      {"incomplete", "-", "40", false, "The fixed range needs two numbers (min and max); it stays 0.0 to 1.0."},
      {"trailing text", "1x", "4", false, "The fixed range needs two numbers (min and max); it stays 0.0 to 1.0."},
      {"reversed", "5", "4", false, "The fixed range's min 5.0 must be below its max 4.0; it stays 0.0 to 1.0."},
      {"empty range", "4", "4", false, "The fixed range's min 4.0 must be below its max 4.0; it stays 0.0 to 1.0."},
      {"infinite", "inf", "4", false, "The fixed range needs two numbers (min and max); it stays 0.0 to 1.0."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The first case stores a range, and the later messages promise that it stays 0.0 to 1.0,
    // which holds only from the defaults.
    framework.restoreDefaults();
    std::string message;
    EXPECT_EQ(storeFixedRange(framework, c.minText, c.maxText, message), c.stored);
    EXPECT_EQ(message, c.message);
    // Storing a range also switches to mode 2, the value that control 1084 writes; a refusal
    // leaves mode 0. Exact comparison works below because -2.5 and 40 have exact float forms.
    EXPECT_EQ(framework.rangeMode, c.stored ? 2 : 0);
    EXPECT_EQ(framework.rangeMin, c.stored ? -2.5f : 0.0f);
    EXPECT_EQ(framework.rangeMax, c.stored ? 40.0f : 1.0f);
  }
}

// Choosing a map replaces both the name and the control points. An unknown name returns false and
// keeps the current map, and "grey" is represented by having no points at all.
TEST_F(ControlBindings, ColourMapListFillsTheColourBar) {
  EXPECT_EQ(valueFromFramework(framework, *findControl(1088)).text, "grey");
  ASSERT_TRUE(chooseColormap(framework, "coolwarm"));
  EXPECT_EQ(framework.colormap, "coolwarm");
  EXPECT_EQ(framework.colorPoints.size(), 21u);
  EXPECT_EQ(valueFromFramework(framework, *findControl(1088)).text, "coolwarm");
  EXPECT_FALSE(chooseColormap(framework, "rainbow"));
  EXPECT_EQ(framework.colormap, "coolwarm");
  ASSERT_TRUE(chooseColormap(framework, "grey"));
  EXPECT_TRUE(framework.colorPoints.empty());
}

// Needs no Framework, since it reads nothing but the static table.
TEST(ControlTable, LaysOutAPanelTheToolkitCanBuild) {
  std::set<int> ids;
  int lastRadioGroup = 0;
  std::set<int> closedRadioGroups;
  for (const ControlDef& item : panelControls()) {
    SCOPED_TRACE(std::string("control ") + std::to_string(item.id) + " " + item.text);
    // Id 0 may be shared by several controls, so it is left out of the uniqueness check.
    if (item.id != 0) {
      EXPECT_TRUE(ids.insert(item.id).second) << "duplicate id";
    }
    EXPECT_LE(item.rect.x + item.rect.width, kPanelWidthUnits);
    EXPECT_LE(item.rect.y + item.rect.height, kPanelHeightUnits);
    if (item.kind == ControlKind::Trackbar) {
      EXPECT_LT(item.low, item.high);
      // std::stoi throws on text without a number, so each trackbar needs a numeric initial value,
      // and it must lie within the bar's own range.
      int initial = std::stoi(item.initial);
      EXPECT_TRUE(initial >= item.low && initial <= item.high);
    }
    // The panel puts each radio group into one toolkit group, so its buttons must follow each other.
    if (item.radioGroup != lastRadioGroup) {
      // A group counts as closed once a control of another group follows. With groups 1, 1, 0, 1
      // the third control closes group 1, and the fourth is then reported as a split. Group 0,
      // meaning no group, is never closed and may return freely.
      if (lastRadioGroup != 0)
        closedRadioGroups.insert(lastRadioGroup);
      EXPECT_EQ(closedRadioGroups.count(item.radioGroup), 0u) << "radio group split";
      lastRadioGroup = item.radioGroup;
    }
    // Holds both ways: a radio button needs a group, and no other kind may have one.
    EXPECT_EQ(item.kind == ControlKind::RadioButton, item.radioGroup != 0);
  }
}

} // namespace
