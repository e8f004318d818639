// The probe and saved transfer functions in the running program: the probe's text follows the
// mouse over the data; transfer functions saved from the panel load back into a second run.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "colormap/bar_geometry.h"
#include "colormap/transfer_file.h"
#include "controls/control_conversions.h"
#include "controls/control_table.h"
#include "tests/support/e2e.h"
#include "tests/support/fixture.h"

namespace {

namespace fs = std::filesystem;
using e2e::Image;
using e2e::quoted;
using e2e::readImage;
using e2e::run;

constexpr int kWidth = 800;
constexpr int kHeight = 600;

void pause(int milliseconds) {
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

// Pixels brighter than mid-grey in a rectangle.
int litPixels(const Image& image, int x0, int y0, int x1, int y1) {
  int lit = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x)
      lit += image.grey(x, y) > 128 ? 1 : 0;
  return lit;
}

class OverlaysE2eTest : public e2e::FlowProgramTest {
protected:
  // The program with its panel, `flow` loaded, the background on and nothing else drawn.
  void start() {
    run("xdotool mousemove 0 0"); // out of the display window's way
    startFlowProgram();
  }

  std::string displayWindow() {
    const std::string id = windowCalled("Display Window");
    if (!id.empty()) {
      run("xdotool windowmove " + id + " 400 300; xdotool windowraise " + id);
      pause(2000);
    }
    return id;
  }

  // Captures until `done` holds for the picture, for up to 10 s; the last capture.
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

  static void clickAt(const std::string& id, int x, int y, int button = 1) {
    run("xdotool mousemove --window " + id + " " + std::to_string(x) + " " + std::to_string(y) + " click " +
        std::to_string(button));
  }
};

// The probe's corner: its five lines of text in the top-left of the window, left of and above
// the domain's picture.
constexpr int kCornerRight = 210;
constexpr int kCornerBottom = 112;

TEST_F(OverlaysE2eTest, ProbeTextFollowsTheMouseOverTheData) {
  // The camera above the domain's centre leaves the probe's corner clear of the picture (a fitted
  // view reaches into it).
  run("xdotool mousemove 0 0");
  startFlowProgram({"--set", "fitView=0"});
  const std::string display = displayWindow();
  ASSERT_FALSE(display.empty());
  const Image away = capture(display, "away");
  ASSERT_TRUE(away.valid());
  ASSERT_EQ(away.width, kWidth);
  EXPECT_EQ(litPixels(away, 0, 0, kCornerRight, kCornerBottom), 0) << "no probe while the mouse is elsewhere";

  // Over the data: the probe's text appears in the corner.
  run("xdotool mousemove --window " + display + " 400 300");
  const Image centre =
      captureUntil(display, [](const Image& i) { return litPixels(i, 0, 0, kCornerRight, kCornerBottom) > 150; });
  EXPECT_GT(litPixels(centre, 0, 0, kCornerRight, kCornerBottom), 150);

  // Elsewhere on the data the numbers change: pressure is x.
  run("xdotool mousemove --window " + display + " 250 300");
  const Image left = captureUntil(display, [&](const Image& i) {
    return i.differenceIn(centre, 0, 0, kCornerRight, kCornerBottom) > 2.0 &&
           litPixels(i, 0, 0, kCornerRight, kCornerBottom) > 150;
  });
  EXPECT_GT(left.differenceIn(centre, 0, 0, kCornerRight, kCornerBottom), 2.0);
  EXPECT_GT(litPixels(left, 0, 0, kCornerRight, kCornerBottom), 150);

  // Off the data (above the domain) the probe goes away.
  run("xdotool mousemove --window " + display + " 400 40");
  const Image off =
      captureUntil(display, [](const Image& i) { return litPixels(i, 0, 0, kCornerRight, kCornerBottom) == 0; });
  EXPECT_EQ(litPixels(off, 0, 0, kCornerRight, kCornerBottom), 0);
}

TEST_F(OverlaysE2eTest, SavedTransferFunctionsLoadBackIntoASecondRun) {
  start();
  const std::string display = displayWindow();
  ASSERT_FALSE(display.empty());
  const EditorLayout layout = editorLayout(kWidth, kHeight);
  // A colour point at 50 (white) and an alpha point at about 25.
  clickAt(display, 319, (layout.colorTop + layout.colorBottom) / 2);
  clickAt(display, 199, (layout.alphaTop + layout.alphaBottom) / 2);
  run("xdotool mousemove 0 0"); // no hover outline, no probe
  const int markerRow = static_cast<int>(projectedPixelY(kColorMarkerTop - 0.04f, kWidth, kHeight));
  ASSERT_GT(captureUntil(display, [&](const Image& i) { return i.grey(319, markerRow) > 200; }).grey(319, markerRow),
            200)
      << "the click added no colour point";

  // "Save..." in the panel, then OK in the file chooser.
  const std::string panel = windowCalled("Tarnix");
  ASSERT_FALSE(panel.empty());
  run("xdotool windowraise " + panel); // the display window lies over its right part
  pause(500);
  const PixelRect save = dialogToPixels(findControl(1090)->rect);
  clickAt(panel, save.x + save.width / 2, save.y + save.height / 2);
  const std::string chooser = windowCalled("Save transfer functions");
  ASSERT_FALSE(chooser.empty());
  // It proposes transfer.tf in the working directory; Return takes it.
  const std::string file = work_.file("transfer.tf");
  run("xdotool key --window " + chooser + " Return");
  for (int k = 0; k < 100 && !fs::exists(file); ++k)
    pause(100);
  ASSERT_TRUE(fs::exists(file)) << "nothing saved";
  pause(300);
  TransferFunctions saved;
  std::string error;
  ASSERT_TRUE(readTransferFile(file, saved, error)) << error;
  ASSERT_EQ(saved.color.size(), 1u);
  EXPECT_EQ(saved.color[0].position, 50);
  EXPECT_EQ(saved.color[0].red, 255);
  ASSERT_EQ(saved.alpha.size(), 1u);
  EXPECT_EQ(saved.alpha[0].position, 25);

  // The window's picture of what was saved: the file shows that both clicks had taken effect, so
  // every frame since holds both points (a capture right after the clicks may precede the second).
  run("xdotool windowraise " + display + "; xdotool mousemove 0 0");
  pause(500);
  const Image edited = captureUntil(display, [&](const Image& i) { return i.grey(319, markerRow) > 200; });
  ASSERT_GT(edited.grey(319, markerRow), 200) << "the colour point is not in the window";

  // A second run, without a panel, starts from the file: the same picture as the edited window.
  const std::string shot = work_.file("second.png");
  const std::string command = "cd " + quoted(work_.path()) + " && " + quoted(TARNIX_BINARY) +
                              " --batch --load flow --transfer " + quoted(file) +
                              " --set showBackground=1 --set showFps=0 --set showArrows=0 --screenshot " +
                              quoted(shot) + " > second.txt 2>&1; echo $?";
  EXPECT_EQ(run(command), "0\n") << readWholeFile(work_.file("second.txt"));
  const Image second = readImage(shot);
  ASSERT_TRUE(second.valid());
  EXPECT_GT(second.grey(319, markerRow), 200) << "the colour point is not in the second run";
  EXPECT_LT(second.differenceIn(edited, 0, 0, kWidth, kHeight), 2.0) << "the second run shows another picture";
}

TEST_F(OverlaysE2eTest, AMalformedTransferFileIsRefusedInOneLine) {
  const std::string file = work_.file("broken.tf");
  {
    std::ofstream out(file);
    out << "tarnix-transfer 1\ncolor 50 255 0 0\n";
  }
  const std::string command = "cd " + quoted(work_.path()) + " && " + quoted(TARNIX_BINARY) +
                              " --batch --load flow --transfer " + quoted(file) + " 2>&1 >/dev/null; echo $?";
  EXPECT_EQ(run(command),
            "tarnix: " + file + ":2: missing alpha (a point is: color position red green blue alpha)\n2\n");
}

} // namespace
