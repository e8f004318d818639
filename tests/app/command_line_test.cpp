/*
 * Checks two stages that turn text into settings: parseCommandLine, which fills a CommandLine from
 * the arguments, and setFrameworkField, which converts one value and stores it in the named field
 * of the shared `framework`. The parser keeps each --set as a pair of strings, so the field tests
 * are where values such as "0.4" or "201x101" become numbers. Refusals come in tables: each row
 * must return false with a message, and the field tests then look at the fields again to see that
 * they kept their earlier values.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "state/framework.h"
#include "state/settings_table.h"
#include "tests/support/fixture.h"

namespace {

// Calls the parser the way main would, with the program name in front of the arguments. The list
// is taken by value, so inserting the name leaves a test table's row as it was. The pointers are
// to string literals, which outlive the call.
bool parse(std::vector<const char*> args, CommandLine& out, std::string& error) {
  args.insert(args.begin(), "tarnix");
  return parseCommandLine(static_cast<int>(args.size()), args.data(), out, error);
}

TEST(CommandLine, AcceptsTheDocumentedForms) {
  // The same object goes through every parse of this test, so a value left over from an earlier
  // call would show up in a later check.
  CommandLine cl;
  std::string error;
  ASSERT_TRUE(parse({}, cl, error)) << error;
  EXPECT_FALSE(cl.batch);
  EXPECT_TRUE(cl.load.empty());

  ASSERT_TRUE(parse({"--load", "vortex"}, cl, error)) << error;
  EXPECT_EQ(cl.load, "vortex");

  ASSERT_TRUE(parse({"--batch", "--load", "vortex", "--frames", "30", "--screenshot", "a.png", "--set",
                     "showBackground=1", "--set", "dsep=0.4"},
                    cl, error))
      << error;
  EXPECT_TRUE(cl.batch);
  EXPECT_EQ(cl.frames, 30);
  EXPECT_EQ(cl.screenshot, "a.png");
  // An ASSERT, because the next lines read sets[1] and a shorter list would be read past its end.
  // The pairs keep the order of the command line, so index 1 is dsep and index 0 is
  // showBackground.
  ASSERT_EQ(cl.sets.size(), 2u);
  EXPECT_EQ(cl.sets[1].first, "dsep");
  EXPECT_EQ(cl.sets[1].second, "0.4");

  ASSERT_TRUE(parse({"--load", "gyre", "--export-streamlines", "out.vtk"}, cl, error)) << error;
  EXPECT_EQ(cl.exportStreamlines, "out.vtk");

  ASSERT_TRUE(parse({"--help"}, cl, error));
  EXPECT_TRUE(cl.help);

  // The size must arrive as two numbers in width, height order: "3840x2160" gives sizeWidth 3840
  // and sizeHeight 2160.
  ASSERT_TRUE(parse({"--batch", "--load", "v", "--size", "3840x2160", "--transfer", "bars.tf"}, cl, error)) << error;
  EXPECT_EQ(cl.sizeWidth, 3840);
  EXPECT_EQ(cl.sizeHeight, 2160);
  EXPECT_EQ(cl.transfer, "bars.tf");
  ASSERT_TRUE(parse({"--load", "v", "--transfer", "bars.tf"}, cl, error)) << error; // with the panel too
  // The previous parse stored 3840 here and this one has no --size, so 0 shows that parsing starts
  // from fresh values and that 0 stands for no size given.
  EXPECT_EQ(cl.sizeWidth, 0);
  EXPECT_TRUE(cl.movie.empty());

  // A folder in the name is accepted, and "Gyre.GIF" shows that the extension is compared without
  // regard to case. The name itself must come back with its spelling unchanged.
  for (const char* movie : {"talk/gyre.mp4", "gyre.webm", "Gyre.GIF"}) {
    SCOPED_TRACE(movie);
    ASSERT_TRUE(parse({"--batch", "--load", "v", "--frames", "100", "--movie", movie}, cl, error)) << error;
    EXPECT_EQ(cl.movie, movie);
  }

  // pathEnd=4 only has to pass as a FIELD=VALUE pair here; SetsTheFlowSettings covers what such a
  // value does to the field.
  ASSERT_TRUE(
      parse({"--load", "gyre", "--export-pathlines", "p.vtk", "--seeds", "s.txt", "--set", "pathEnd=4"}, cl, error))
      << error;
  EXPECT_EQ(cl.exportPathlines, "p.vtk");
  EXPECT_EQ(cl.seeds, "s.txt");
  // --seeds comes before the export it belongs to and --load comes last. Rules between options,
  // such as "needs --seeds", therefore have to be judged on the whole command line and not as each
  // option is read.
  ASSERT_TRUE(parse({"--seeds", "s.txt", "--export-streaklines", "s.vtk", "--load", "gyre"}, cl, error)) << error;
  EXPECT_EQ(cl.exportStreaklines, "s.vtk");
  ASSERT_TRUE(parse({"--load", "gyre", "--export-ftle", "f.vts", "--set", "ftleResolution=201x101"}, cl, error))
      << error;
  EXPECT_EQ(cl.exportFtle, "f.vts");
}

// Pins the exact grammar of a size: two positive decimal numbers joined by a lower-case x, with
// nothing before, between or after them.
TEST(CommandLine, SizeIsWidthByHeight) {
  struct Case {
    const char* text;
    bool ok;
    int width, height;
  };
  // 65535 is the largest side accepted and 65536 is refused; 0 is refused as well, which makes 1x1
  // the smallest size. 99999999999 does not fit a 32-bit int, so the range has to be checked
  // without first wrapping the number. The zeros in the refused rows are placeholders.
  const Case cases[] = {
      {"3840x2160", true, 3840, 2160}, {"1x1", true, 1, 1},   {"65535x2", true, 65535, 2}, {"65536x2", false, 0, 0},
      {"0x100", false, 0, 0},          {"800", false, 0, 0},  {"x600", false, 0, 0},       {"800x", false, 0, 0},
      {"800X600", false, 0, 0},        {"-8x6", false, 0, 0}, {"8x6x2", false, 0, 0},      {" 8x6", false, 0, 0},
      {"99999999999x1", false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    int w = 0, h = 0;
    EXPECT_EQ(parseSize(c.text, w, h), c.ok);
    // A refused text is judged by the return value alone; what parseSize leaves in w and h in that
    // case is not fixed by this test.
    if (c.ok) {
      EXPECT_EQ(w, c.width);
      EXPECT_EQ(h, c.height);
    }
  }
}

// Every row must be refused with a message that contains its `mentions` text. Only that fragment
// is pinned, so the rest of a message can be reworded without touching the table.
TEST(CommandLine, RefusesWithAOneLineReason) {
  struct Case {
    const char* name;
    std::vector<const char*> args;
    const char* mentions;
  };
  // Most rows break a single rule and otherwise hold a command line that would pass, so that the
  // expected reason is the one reported. When a new rule is added to the parser, check that these
  // rows still reach the rule they are named after.
  const Case cases[] = {
      {"unknown option", {"--fast"}, "unknown option '--fast'"},
      {"missing value", {"--load"}, "needs a value"},
      {"batch without load", {"--batch"}, "needs --load"},
      {"export without load", {"--export-streamlines", "a.vtk"}, "needs --load"},
      {"batch and export", {"--batch", "--load", "v", "--export-streamlines", "a.vtk"}, "do not go together"},
      {"frames zero", {"--batch", "--load", "v", "--frames", "0"}, "--frames"},
      {"frames not a number", {"--batch", "--load", "v", "--frames", "3x"}, "--frames"},
      {"screenshot not png", {"--batch", "--load", "v", "--screenshot", "a.jpg"}, ".png"},
      {"screenshot without batch", {"--load", "v", "--screenshot", "a.png"}, "go with --batch"},
      {"set without equals", {"--set", "dsep"}, "FIELD=VALUE"},
      {"load outside dat", {"--load", "../etc"}, "below dat"},
      {"load with slash", {"--load", "a/b"}, "below dat"},
      {"size without batch", {"--load", "v", "--size", "800x600"}, "go with --batch"},
      {"size malformed", {"--batch", "--load", "v", "--size", "800*600"}, "WIDTHxHEIGHT"},
      {"transfer without file", {"--transfer"}, "needs a value"},
      {"movie of another format", {"--batch", "--load", "v", "--movie", "gyre.avi"},
       "--movie takes a file name ending in .mp4, .webm or .gif, not 'gyre.avi'"},
      {"movie without extension", {"--batch", "--load", "v", "--movie", "mp4"}, "ending in .mp4, .webm or .gif"},
      {"movie without batch", {"--load", "v", "--movie", "gyre.mp4"}, "go with --batch"},
      {"movie without name", {"--batch", "--load", "v", "--movie"}, "needs a value"},
      {"pathlines without seeds", {"--load", "v", "--export-pathlines", "p.vtk"}, "needs --seeds"},
      {"streaklines without seeds", {"--load", "v", "--export-streaklines", "s.vtk"}, "needs --seeds"},
      {"pathlines without load", {"--export-pathlines", "p.vtk", "--seeds", "s.txt"}, "needs --load"},
      {"pathlines not vtk", {"--load", "v", "--export-pathlines", "p.vtp", "--seeds", "s"}, "ending in .vtk"},
      {"ftle not vts", {"--load", "v", "--export-ftle", "f.vtk"}, "ending in .vts"},
      {"two flow exports",
       {"--load", "v", "--export-ftle", "f.vts", "--export-pathlines", "p.vtk", "--seeds", "s"},
       "do not go together"},
      {"flow export and batch", {"--batch", "--load", "v", "--export-ftle", "f.vts"}, "do not go together"},
      {"seeds alone", {"--load", "v", "--seeds", "s.txt"}, "--seeds goes with"},
      {"seeds with ftle", {"--load", "v", "--export-ftle", "f.vts", "--seeds", "s.txt"}, "--seeds goes with"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new object and an empty message for each row, so that neither can carry over from the row
    // before.
    CommandLine cl;
    std::string error;
    EXPECT_FALSE(parse(c.args, cl, error));
    EXPECT_NE(error.find(c.mentions), std::string::npos) << error;
    // The reason has to fit on one line of standard error, so even a trailing line break counts as
    // a failure.
    EXPECT_EQ(error.find('\n'), std::string::npos);
  }
}

using FieldTableTest = FrameworkTest;

// Takes one value of each kind through the conversion: booleans as "1" and "false", integers, a
// float, and a colour as three numbers separated by commas.
TEST_F(FieldTableTest, SetsFieldsByTheirCodeNames) {
  std::string error;
  ASSERT_TRUE(setFrameworkField(framework, "showBackground", "1", error)) << error;
  ASSERT_TRUE(setFrameworkField(framework, "integrator", "30", error)) << error;
  ASSERT_TRUE(setFrameworkField(framework, "dsep", "0.4", error)) << error;
  ASSERT_TRUE(setFrameworkField(framework, "windowWidth", "640", error)) << error;
  ASSERT_TRUE(setFrameworkField(framework, "animate", "false", error)) << error;
  ASSERT_TRUE(setFrameworkField(framework, "streamlineColor", "1,0.5,0", error)) << error;
  ASSERT_TRUE(setFrameworkField(framework, "lineSteps", "1000", error)) << error;
  EXPECT_TRUE(framework.showBackground);
  // 1000 is the upper end of the accepted range; the next test has 1001 refused.
  EXPECT_EQ(framework.lineSteps, 1000);
  EXPECT_EQ(framework.integrator, 30);
  EXPECT_FLOAT_EQ(framework.dsep, 0.4f);
  EXPECT_EQ(framework.windowWidth, 640);
  EXPECT_FALSE(framework.animate);
  // In "1,0.5,0" the middle number differs from both its neighbours, so reading it back catches
  // components that were shifted by one place.
  EXPECT_FLOAT_EQ(framework.streamlineColor[1], 0.5f);
}

// Runs all the refused values first and compares the fields afterwards. The numbers expected after
// the loop are the ones the fields hold before it, so a value stored before its check would still
// be there to be seen.
TEST_F(FieldTableTest, RefusesUnknownFieldsAndBadValuesWithoutChangingAnything) {
  struct Case {
    const char* field;
    const char* value;
  };
  // Covers text that is no number, numbers with trailing text, fractions for whole-number fields,
  // nan and inf, and values just outside a range, such as 0 and 1001 for lineSteps or 0 and 61 for
  // movieFps. "0.5,0.5,2" has its fault in the last component only, so all three must be checked
  // before any is stored.
  const Case cases[] = {{"noSuchField", "1"},
                        {"integrator", "30.5"},
                        {"integrator", ""},
                        {"integrator", "99999999999"},
                        {"dsep", "abc"},
                        {"dsep", "nan"},
                        {"showArrows", "yes"},
                        {"streamlineColor", "1,2"},
                        {"dataset", "x"},
                        {"lineSteps", "0"},
                        {"lineSteps", "1001"},
                        {"lineSteps", "-5"},
                        {"colormap", "jet"},
                        {"rangeMode", "3"},
                        {"rangeMode", "-1"},
                        {"rangeMax", "inf"},
                        {"noDataColor", "1,0"},
                        {"noDataColor", "0.5,0.5,2"},
                        {"noDataColor", "-0.1,0,0"},
                        {"fitView", "2"},
                        {"movieFps", "0"},
                        {"movieFps", "61"},
                        {"movieFps", "2.5"},
                        {"stepTime", "0"},
                        {"stepTime", "-1"},
                        {"particleTolerance", "0"},
                        {"releaseInterval", "-0.5"},
                        {"particleTrail", "1"},
                        {"particleTrail", "33"},
                        {"particleCount", "0"},
                        {"seedSource", "2"},
                        {"ftleResolution", "1x5"},
                        {"ftleResolution", "5x1"},
                        {"ftleResolution", "201"},
                        {"ftleResolution", "8193x2"},
                        {"ftleResolution", "5000x5000"},
                        {"ftleResolution", "20 x 10"},
                        {"ftleResolution", "-2x3"}};
  for (const Case& c : cases) {
    // Several rows share a field, so the trace gives the value too, for example "lineSteps=1001".
    SCOPED_TRACE(std::string(c.field) + "=" + c.value);
    std::string error;
    EXPECT_FALSE(setFrameworkField(framework, c.field, c.value, error));
    EXPECT_FALSE(error.empty());
  }
  EXPECT_EQ(framework.integrator, 10);
  EXPECT_FLOAT_EQ(framework.dsep, 0.6f);
  EXPECT_TRUE(framework.showArrows);
  EXPECT_FLOAT_EQ(framework.streamlineColor[0], 1.0f);
  EXPECT_EQ(framework.lineSteps, 50);
  std::string error;
  setFrameworkField(framework, "lineSteps", "100000", error);
  // The complete wording is compared here, with the field, both ends of the range and the refused
  // value. The return value is not needed, since the table already covers the refusal.
  EXPECT_EQ(error, "lineSteps must be between 1 and 1000, not 100000");
  EXPECT_EQ(framework.colormap, "grey");
  EXPECT_EQ(framework.rangeMode, 0);
  EXPECT_EQ(framework.movieFps, 25);
  // 60 is the highest rate accepted, next to the refused 61. This comes after the check for 25
  // because it changes the field.
  ASSERT_TRUE(setFrameworkField(framework, "movieFps", "60", error)) << error;
  EXPECT_EQ(framework.movieFps, 60);
  // The last component is the one that would read 2 if "0.5,0.5,2" had been stored before its
  // range check.
  EXPECT_FLOAT_EQ(framework.noDataColor[2], 0.5f);
  EXPECT_TRUE(framework.fitView);
  EXPECT_FLOAT_EQ(framework.stepTime, 1.0f);
  // Stays 0 although "201" and "5x1" begin with a usable number: the first half must not be stored
  // until the whole text has been accepted.
  EXPECT_EQ(framework.ftleResolutionX, 0);
  EXPECT_EQ(framework.particleTrail, 8);
  EXPECT_FALSE(framework.dsepChosen) << "a refused dsep is not the user's";
}

// The display's settings of the exact pictures, and a spacing given on the command line, which
// every load then keeps.
TEST_F(FieldTableTest, SetsTheDisplaySettingsAndKeepsAGivenSpacing) {
  std::string error;
  // The vector type is written out because a nested braced list has no type that the loop could
  // deduce. The temporary vector lives until the loop ends.
  for (const auto& [field, value] : std::vector<std::pair<const char*, const char*>>{{"backgroundMesh", "1"},
                                                                                     {"fitView", "0"},
                                                                                     {"lineBlend", "true"},
                                                                                     {"noDataColor", "1,0,0.25"},
                                                                                     {"dtest", "0.2"}}) {
    ASSERT_TRUE(setFrameworkField(framework, field, value, error)) << error;
  }
  EXPECT_TRUE(framework.backgroundMesh);
  EXPECT_FALSE(framework.fitView);
  EXPECT_TRUE(framework.lineBlend);
  EXPECT_FLOAT_EQ(framework.noDataColor[0], 1.0f);
  EXPECT_FLOAT_EQ(framework.noDataColor[2], 0.25f);
  // dtest was set in the loop and dsep was not, so the two flags must be independent. The check
  // has to stand before dsep is set below, which turns its flag on.
  EXPECT_TRUE(framework.dtestChosen);
  EXPECT_FALSE(framework.dsepChosen);
  ASSERT_TRUE(setFrameworkField(framework, "dsep", "0.3", error)) << error;
  EXPECT_TRUE(framework.dsepChosen);
  // The names come back as one text, so this looks for each as a substring of it.
  for (const char* name : {"backgroundMesh", "fitView", "lineBlend", "noDataColor"})
    EXPECT_NE(settableFieldNames().find(name), std::string::npos) << name;
}

// pathEnd and ftleDuration accept negative numbers, unlike stepTime and releaseInterval, whose
// negative values are refused in the table above.
TEST_F(FieldTableTest, SetsTheFlowSettings) {
  std::string error;
  for (const auto& [field, value] : std::vector<std::pair<const char*, const char*>>{{"stepTime", "0.25"},
                                                                                     {"pathStart", "1.5"},
                                                                                     {"pathEnd", "-2"},
                                                                                     {"releaseInterval", "0.1"},
                                                                                     {"ftleStart", "3"},
                                                                                     {"ftleDuration", "-4"},
                                                                                     {"ftleResolution", "201x101"},
                                                                                     {"particleStep", "0.01"},
                                                                                     {"particleTolerance", "1e-7"},
                                                                                     {"rakeStartX", "1"},
                                                                                     {"rakeEndY", "9"},
                                                                                     {"seedSource", "1"}}) {
    ASSERT_TRUE(setFrameworkField(framework, field, value, error)) << field << ": " << error;
  }
  EXPECT_FLOAT_EQ(framework.stepTime, 0.25f);
  EXPECT_FLOAT_EQ(framework.pathEnd, -2.0f);
  EXPECT_FLOAT_EQ(framework.ftleDuration, -4.0f);
  // One text fills two fields: "201x101" gives 201 in ftleResolutionX and 101 in ftleResolutionY.
  EXPECT_EQ(framework.ftleResolutionX, 201);
  EXPECT_EQ(framework.ftleResolutionY, 101);
  // EXPECT_FLOAT_EQ allows a few units in the last place, not a fixed distance, so a tolerance
  // rounded to 0 would fail even at 1e-7.
  EXPECT_FLOAT_EQ(framework.particleTolerance, 1e-7f);
  // Only rakeStartX and rakeEndY were given, and NaN marks a coordinate that was not. It needs
  // isnan, because NaN compares unequal even to itself.
  EXPECT_TRUE(std::isnan(framework.rakeStartY)) << "the other end stays the domain's";
  EXPECT_NE(settableFieldNames().find("ftleResolution"), std::string::npos);
}

// rangeMode 2 is the highest mode accepted, since 3 is refused above. The colormap is stored by
// name, and an unknown name such as "jet" is refused when it is set.
TEST_F(FieldTableTest, SetsTheColourSettings) {
  std::string error;
  for (const auto& [field, value] : std::vector<std::pair<const char*, const char*>>{{"rangeMode", "2"},
                                                                                     {"rangeMin", "-1.5"},
                                                                                     {"rangeMax", "40"},
                                                                                     {"colormap", "viridis"},
                                                                                     {"showLegend", "0"},
                                                                                     {"showProbe", "false"}}) {
    ASSERT_TRUE(setFrameworkField(framework, field, value, error)) << error;
  }
  EXPECT_EQ(framework.rangeMode, 2);
  EXPECT_FLOAT_EQ(framework.rangeMin, -1.5f);
  EXPECT_FLOAT_EQ(framework.rangeMax, 40.0f);
  EXPECT_EQ(framework.colormap, "viridis");
  EXPECT_FALSE(framework.showLegend);
  EXPECT_FALSE(framework.showProbe);
  EXPECT_NE(settableFieldNames().find("colormap"), std::string::npos);
}

} // namespace
