// The "Particles" group's edit boxes: what they show for the Framework's values, all of them
// stored by "Apply" or none, blank boxes for the data's defaults.

#include <gtest/gtest.h>

#include <cmath>

#include "controls/control_table.h"
#include "controls/flow_controls.h"
#include "state/framework.h"
#include "tests/support/fixture.h"

namespace {

using FlowControls = FrameworkTest;

// The framework is read twice, first as the fixture leaves it and then with fields set by hand, so
// both the blank and the filled form of a box come from the same conversion.
TEST_F(FlowControls, TheBoxesShowBlankForTheDatasDefaultsAndTheValuesOtherwise) {
  FlowTexts texts = flowTextsOf(framework);
  EXPECT_EQ(texts.rakeStartX, "");
  EXPECT_EQ(texts.pathEnd, "");
  EXPECT_EQ(texts.ftleDuration, "");
  EXPECT_FALSE(texts.backward);
  EXPECT_EQ(texts.ftleLattice, "");
  // Unlike the unset values around it, the default tolerance has a text of its own, written in
  // plain decimals and not as 1e-05.
  EXPECT_EQ(texts.tolerance, "0.00001");
  EXPECT_EQ(texts.step, "");
  // The sign holds the direction: -2.5 is shown as "backward" switched on and a duration of "2.5"
  // without the minus.
  framework.ftleDuration = -2.5f;
  framework.ftleResolutionX = 201;
  framework.ftleResolutionY = 101;
  framework.pathStart = 0.5f;
  texts = flowTextsOf(framework);
  EXPECT_TRUE(texts.backward);
  EXPECT_EQ(texts.ftleDuration, "2.5");
  EXPECT_EQ(texts.ftleLattice, "201x101");
  EXPECT_EQ(texts.pathStart, "0.5");
  // The table's rows show the same.
  EXPECT_TRUE(valueFromFramework(framework, *findControl(1119)).on);
  EXPECT_FALSE(valueFromFramework(framework, *findControl(1118)).on);
  EXPECT_EQ(valueFromFramework(framework, *findControl(1121)).text, "201x101");
  EXPECT_EQ(valueFromFramework(framework, *findControl(1115)).text, "0.5");
}

TEST_F(FlowControls, ApplyStoresEveryBox) {
  FlowTexts texts;
  texts.rakeStartX = "1";
  // Spaces around a number are accepted, and so is an exponent, as in "4e1" for 40 below.
  texts.rakeStartY = " 2.5 ";
  texts.rakeEndX = "-3";
  texts.rakeEndY = "4e1";
  texts.pathStart = "0.25";
  texts.pathEnd = "";
  texts.releaseInterval = "0.1";
  texts.backward = true;
  texts.ftleDuration = "5";
  texts.ftleLattice = "64x32";
  texts.tolerance = "1e-6";
  texts.step = "0.02";
  std::string message;
  ASSERT_TRUE(storeFlowSettings(framework, texts, message)) << message;
  EXPECT_FLOAT_EQ(framework.rakeStartY, 2.5f);
  EXPECT_FLOAT_EQ(framework.rakeEndY, 40.0f);
  EXPECT_FLOAT_EQ(framework.pathStart, 0.25f);
  EXPECT_TRUE(std::isnan(framework.pathEnd));
  // The box held 5 and "backward" was on, so the two are stored together as one negative duration.
  EXPECT_FLOAT_EQ(framework.ftleDuration, -5.0f);
  EXPECT_EQ(framework.ftleResolutionX, 64);
  EXPECT_EQ(framework.ftleResolutionY, 32);
  EXPECT_FLOAT_EQ(framework.particleTolerance, 1e-6f);
  EXPECT_FLOAT_EQ(framework.particleStep, 0.02f);
  // Blank boxes go back to the data's values and the adaptive integrator.
  ASSERT_TRUE(storeFlowSettings(framework, FlowTexts{}, message)) << message;
  // A blank box is stored as NaN, which compares unequal even to itself, so isnan is needed here
  // and an equality check would fail.
  EXPECT_TRUE(std::isnan(framework.rakeStartX));
  EXPECT_TRUE(std::isnan(framework.ftleDuration));
  EXPECT_EQ(framework.ftleResolutionX, 0);
  EXPECT_FLOAT_EQ(framework.particleTolerance, 1e-5f);
  EXPECT_EQ(framework.particleStep, 0.0f);
}

TEST_F(FlowControls, ABadBoxChangesNothingAndSaysWhichAndWhatStays) {
  // A set start time exposes a partial store: most cases leave its box blank, which would turn
  // this 1 into NaN. It is also the "1" quoted in the first case's message.
  framework.pathStart = 1.0f;
  const struct {
    const char* name;
    FlowTexts texts;
    const char* message;
  } cases[] = {
      {"a word",
       [] {
         FlowTexts t;
         t.pathStart = "soon";
         return t;
       }(),
       "The start time 'soon' is not a number; it stays 1."},
      {"text after a number",
       [] {
         FlowTexts t;
         // The text begins with a valid number, so this case fails only if the whole text has to
         // be one.
         t.rakeEndX = "3 m";
         return t;
       }(),
       "The rake's last x '3 m' is not a number; it stays blank (the data's)."},
      {"a zero interval",
       [] {
         FlowTexts t;
         t.releaseInterval = "0";
         return t;
       }(),
       "The release interval 0 must be above 0"},
      {"a negative step",
       [] {
         FlowTexts t;
         t.step = "-0.1";
         return t;
       }(),
       "The RK4 step -0.1 must be above 0"},
      {"a lattice of one",
       [] {
         FlowTexts t;
         t.ftleLattice = "1x40";
         return t;
       }(),
       "The FTLE lattice '1x40' is not NIxNJ with 2 to 8192 points each way; it stays the grid's."},
      {"backward without a duration",
       [] {
         FlowTexts t;
         // A blank duration alone is accepted, as the blank texts in the test above show; it
         // becomes an error once "backward" is on.
         t.backward = true;
         return t;
       }(),
       "A backward FTLE needs a duration"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string message;
    EXPECT_FALSE(storeFlowSettings(framework, c.texts, message));
    // The expected text only has to occur somewhere in the message, so wording around it may
    // change.
    EXPECT_NE(message.find(c.message), std::string::npos) << message;
    EXPECT_FLOAT_EQ(framework.pathStart, 1.0f);
    EXPECT_FLOAT_EQ(framework.particleTolerance, 1e-5f);
  }
}

} // namespace
