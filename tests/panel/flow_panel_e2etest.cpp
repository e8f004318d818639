// The "Particles" column and the FTLE choice in the running program: live particles move once
// ticked and stand when unticked, a click into the display places a seed that "Clear clicked"
// takes away, and the FTLE background is chosen beside Pressure and Temperature.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "controls/control_conversions.h"
#include "controls/control_table.h"
#include "tests/support/e2e.h"
#include "tests/support/fixture.h"

namespace {

using e2e::Image;
using e2e::run;

void pause(int milliseconds) {
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

constexpr int kWidth = 480;
constexpr int kHeight = 320;

class FlowPanelE2eTest : public e2e::FlowProgramTest {
protected:
  // The program with its panel and `rotation` (solid-body rotation, three steps) loaded; the
  // display, small, below the panel so that it covers none of the panel's controls.
  void start(const std::vector<std::string>& extra = {}) {
    writeRotation(work_.file("dat/rotation"), 21, 10.0f, 3, "rotation");
    run("xdotool mousemove 0 0");
    std::vector<std::string> arguments = {"--load", "rotation",         "--set", "windowWidth=480",
                                          "--set",  "windowHeight=320", "--set", "animate=0"};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    startFlowProgram(arguments);
    panel_ = windowCalled("Tarnix");
    display_ = windowCalled("Display Window");
    ASSERT_FALSE(panel_.empty());
    ASSERT_FALSE(display_.empty());
    run("xdotool windowmove " + panel_ + " 0 0; xdotool windowmove " + display_ + " 0 690");
    pause(2000);
  }

  // Clicks control `id` of the panel: check boxes and radio buttons on their mark.
  void clickControl(int id, bool onMark = false) {
    const PixelRect r = dialogToPixels(findControl(id)->rect);
    const int x = onMark ? r.x + 8 : r.x + r.width / 2;
    run("xdotool mousemove --window " + panel_ + " " + std::to_string(x) + " " + std::to_string(r.y + r.height / 2) +
        " click 1");
    pause(300);
  }

  // Captures until `done` holds, for up to 10 s; the last capture.
  template <typename Check> Image captureUntil(const std::string& id, Check done) {
    Image image;
    for (int k = 0; k < 50; ++k) {
      image = capture(id, "frame");
      if (image.valid() && done(image))
        break;
      pause(200);
    }
    return image;
  }

  Image still() {
    // Two pictures 400 ms apart agree: the display stands still.
    Image last = capture(display_, "still");
    for (int k = 0; k < 20; ++k) {
      pause(400);
      Image next = capture(display_, "still");
      if (next.valid() && last.valid() && next.differenceIn(last, 0, 0, kWidth, kHeight) == 0.0)
        return next;
      last = next;
    }
    ADD_FAILURE() << "the display never stood still";
    return last;
  }

  // Dark pixels around a radio button's mark: a selected one holds a dark dot.
  int darkInMark(const Image& panel, int id) {
    const PixelRect r = dialogToPixels(findControl(id)->rect);
    int dark = 0;
    for (int y = r.y + r.height / 2 - 4; y <= r.y + r.height / 2 + 4; ++y)
      for (int x = r.x + 4; x <= r.x + 12; ++x)
        dark += panel.grey(x, y) < 80 ? 1 : 0;
    return dark;
  }

  std::string panel_;
  std::string display_;
};

TEST_F(FlowPanelE2eTest, ParticlesMoveOnceTickedAndTheDisplayStandsWhenUnticked) {
  start({"--set", "animate=1"});
  const Image before = still();
  clickControl(1101, true); // show particles
  const Image moving =
      captureUntil(display_, [&](const Image& i) { return i.differenceIn(before, 0, 0, kWidth, kHeight) > 1.0; });
  EXPECT_GT(moving.differenceIn(before, 0, 0, kWidth, kHeight), 1.0) << "no particles appeared";
  pause(500);
  const Image later = capture(display_, "later");
  EXPECT_GT(later.differenceIn(moving, 0, 0, kWidth, kHeight), 0.2) << "the particles do not move";
  clickControl(1101, true);
  const Image after = still();
  EXPECT_LT(after.differenceIn(before, 0, 0, kWidth, kHeight), 0.5) << "the particles did not go";
}

TEST_F(FlowPanelE2eTest, AClickPlacesASeedAndClearClickedTakesItAway) {
  start({"--set", "showBackground=0"}); // on black, a marker is the only white
  clickControl(1105, true);             // show pathlines
  clickControl(1108, true);             // seeds: clicked
  const Image empty = still();
  // A click right of the domain's centre (the rotation's centre is at the window's centre).
  const int x = kWidth / 2 + 40, y = kHeight / 2;
  run("xdotool mousemove --window " + display_ + " " + std::to_string(x) + " " + std::to_string(y) + " click 1");
  run("xdotool mousemove 0 0");
  const Image seeded = captureUntil(display_, [&](const Image& i) { return i.grey(x, y) > 200; });
  EXPECT_GT(seeded.grey(x, y), 200) << "no seed marker where the click was";
  EXPECT_GT(seeded.differenceIn(empty, 0, 0, kWidth, kHeight), 0.05) << "no pathline from the seed";
  clickControl(1114); // Clear clicked
  const Image cleared = captureUntil(display_, [&](const Image& i) { return i.grey(x, y) < 100; });
  EXPECT_LT(cleared.differenceIn(empty, 0, 0, kWidth, kHeight), 0.5);
}

TEST_F(FlowPanelE2eTest, TheFtleBackgroundIsChosenBesidePressureAndTemperature) {
  start({"--set", "showBackground=1", "--set", "ftleDuration=1"});
  const Image pressure = still();
  const Image panelBefore = capture(panel_, "panel");
  EXPECT_GT(darkInMark(panelBefore, 1048), darkInMark(panelBefore, 1125) + 3) << "Pressure is chosen at first";
  clickControl(1125, true); // FTLE
  const Image ftle =
      captureUntil(display_, [&](const Image& i) { return i.differenceIn(pressure, 0, 0, kWidth, kHeight) > 3.0; });
  EXPECT_GT(ftle.differenceIn(pressure, 0, 0, kWidth, kHeight), 3.0) << "the background did not change";
  const Image panelAfter = capture(panel_, "panel");
  EXPECT_GT(darkInMark(panelAfter, 1125), darkInMark(panelAfter, 1048) + 3) << "the panel shows FTLE chosen alone";
  clickControl(1048, true); // Pressure again
  const Image back =
      captureUntil(display_, [&](const Image& i) { return i.differenceIn(pressure, 0, 0, kWidth, kHeight) < 0.5; });
  EXPECT_LT(back.differenceIn(pressure, 0, 0, kWidth, kHeight), 0.5);
}

} // namespace
