// The transfer-function editor in the running program: a click into the colour bar of the display
// window adds a marker and changes the colour-coded background; Ctrl+G saves the same picture.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "colormap/bar_geometry.h"
#include "tests/support/e2e.h"
#include "tests/support/fixture.h"

namespace {

namespace fs = std::filesystem;
using e2e::Image;
using e2e::readImage;
using e2e::run;

constexpr int kWidth = 800;
constexpr int kHeight = 600;

class EditorE2eTest : public e2e::FlowProgramTest {
protected:
  // Starts the program with its control panel and the dataset loaded at once.
  void start() { startFlowProgram({"--set", "windowWidth=800", "--set", "windowHeight=600"}); }

  std::string displayWindow() { return windowCalled("Display Window"); }
};

TEST_F(EditorE2eTest, ClickInTheColourBarAddsAMarkerAndRecoloursTheBackgroundCtrlGSavesIt) {
  start();
  const std::string window = displayWindow();
  ASSERT_FALSE(window.empty());
  // Out of the control panel's way, so the captures show the display window alone.
  run("xdotool windowmove " + window + " 400 300; xdotool windowraise " + window);
  std::this_thread::sleep_for(std::chrono::seconds(2));

  const Image before = capture(window, "before");
  ASSERT_TRUE(before.valid());
  ASSERT_EQ(before.width, kWidth);
  ASSERT_EQ(before.height, kHeight);

  const EditorLayout layout = editorLayout(kWidth, kHeight);
  const int x = 319; // position 50
  const int y = (layout.colorTop + layout.colorBottom) / 2;
  // The marker of a point at 50 hangs above the gradient, where nothing was drawn before.
  const int markerRow = static_cast<int>(projectedPixelY(kColorMarkerTop - 0.04f, kWidth, kHeight));
  EXPECT_LT(before.grey(x, markerRow), 60) << "no marker before the click";

  run("xdotool mousemove --window " + window + " " + std::to_string(x) + " " + std::to_string(y) + " click 1");
  // Move away again so no hover outline remains, then let a few frames pass.
  run("xdotool mousemove --window " + window + " 400 100");
  Image after;
  for (int k = 0; k < 50; ++k) {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    after = capture(window, "after");
    if (after.valid() && after.grey(x, markerRow) > 200)
      break;
  }
  ASSERT_TRUE(after.valid());
  EXPECT_GT(after.grey(x, markerRow), 200) << "a white marker at the click";
  EXPECT_LT(after.grey(x - 12, markerRow), 60) << "the marker is narrow";
  EXPECT_LT(after.grey(x + 12, markerRow), 60);

  // The domain is drawn in the middle of the window; a white point at 50 turns the first half of
  // the colour map white, so the background changes there.
  const double change = before.differenceIn(after, 250, 150, 550, 450);
  EXPECT_GT(change, 10.0) << "the colour-coded background did not change";

  // Ctrl+G: the next free numbered screenshot, with the same picture.
  const std::string shot = work_.file("MevraFramework0000.png");
  run("xdotool windowfocus --sync " + window + " 2>/dev/null; xdotool key --window " + window + " ctrl+g");
  for (int k = 0; k < 100 && !fs::exists(shot); ++k)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  ASSERT_TRUE(fs::exists(shot)) << "Ctrl+G wrote no MevraFramework0000.png";
  std::this_thread::sleep_for(std::chrono::milliseconds(500)); // let the writer finish
  const Image saved = readImage(shot);
  ASSERT_TRUE(saved.valid());
  EXPECT_EQ(saved.width, kWidth);
  EXPECT_EQ(saved.height, kHeight);
  EXPECT_GT(saved.grey(x, markerRow), 200);
  EXPECT_LT(saved.differenceIn(after, 0, 0, kWidth, kHeight), 2.0) << "the screenshot differs from the window";
  EXPECT_FALSE(fs::exists(work_.file("MevraFramework0001.png")));
}

} // namespace
