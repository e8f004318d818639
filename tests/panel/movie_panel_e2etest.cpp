// Recording from the panel, as a user does it: "Record...", the file chooser, the display drawing
// on, "Stop"; the movie holds one frame per frame the log says was recorded, at the panel's rate.
// Closing the program while it records saves the movie first.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <regex>
#include <string>
#include <thread>

#include "controls/control_conversions.h"
#include "controls/control_table.h"
#include "tests/support/e2e.h"
#include "tests/support/fixture.h"
#include "tests/support/movie_probe.h"

namespace {

namespace fs = std::filesystem;
using e2e::run;

void pause(int milliseconds) {
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

class MoviePanelE2eTest : public e2e::FlowProgramTest {
protected:
  void clickControl(const std::string& panel, int id) {
    const PixelRect r = dialogToPixels(findControl(id)->rect);
    run("xdotool windowraise " + panel); // the display window may lie over the panel's right part
    pause(300);
    run("xdotool mousemove --window " + panel + " " + std::to_string(r.x + r.width / 2) + " " +
        std::to_string(r.y + r.height / 2) + " click 1");
  }

  // What the Output box holds, copied out as a user would.
  std::string outputText(const std::string& panel) {
    clickControl(panel, 1028);
    run("xdotool key --window " + panel + " ctrl+a ctrl+c");
    pause(300);
    return run("timeout 5 xclip -o -selection clipboard");
  }

  // "Record..." and Return in the chooser, which proposes the file last recorded (at first
  // movie.mp4 in the working directory); true once the movie is being written aside.
  bool record(const std::string& panel) {
    clickControl(panel, kRecordMovieId);
    const std::string chooser = windowCalled("Record a movie");
    if (chooser.empty())
      return false;
    run("xdotool key --window " + chooser + " Return");
    for (int k = 0; k < 100; ++k) {
      for (const fs::directory_entry& item : fs::directory_iterator(work_.path())) {
        if (item.path().filename().string().rfind(".movie.mp4.", 0) == 0)
          return true;
      }
      pause(100);
    }
    return false;
  }
};

TEST_F(MoviePanelE2eTest, RecordAndStopMakeAMovieOfTheFramesDrawn) {
  ASSERT_FALSE(run("command -v xclip").empty()) << "needs xclip";
  startFlowProgram({"--set", "movieFps=10"});
  ASSERT_FALSE(windowCalled("Display Window").empty());
  const std::string panel = windowCalled("Tarnix");
  ASSERT_FALSE(panel.empty());
  pause(1000);

  ASSERT_TRUE(record(panel)) << "no recording started";
  pause(2500); // the display draws on meanwhile
  capture(panel, "recording"); // kept in the working directory for a look
  clickControl(panel, kStopMovieId);
  const std::string movie = work_.file("movie.mp4");
  for (int k = 0; k < 100 && !fs::exists(movie); ++k)
    pause(100);
  ASSERT_TRUE(fs::exists(movie)) << "Stop saved no movie";

  // The log says how many frames were recorded; the movie holds exactly those.
  const std::string log = outputText(panel);
  std::smatch saved;
  ASSERT_TRUE(std::regex_search(log, saved, std::regex("Movie saved to '[^']*movie\\.mp4' \\((\\d+) frames"))) << log;
  const long frames = std::stol(saved[1]);
  EXPECT_GE(frames, 5) << "the display went on drawing while recording";
  const movie_probe::MovieInfo info = movie_probe::probeMovie(movie);
  EXPECT_EQ(info.codec, "h264");
  EXPECT_EQ(info.width, 800);
  EXPECT_EQ(info.height, 600);
  EXPECT_EQ(info.frameRate, "10/1") << "the panel's frame rate";
  EXPECT_EQ(info.frames, frames);
  EXPECT_NE(log.find("Recording '"), std::string::npos) << log;

  // Recording again, and closing the program meanwhile: the movie is completed, not lost.
  ASSERT_TRUE(record(panel)) << "no second recording started";
  pause(1500);
  clickControl(panel, 2); // "Close"
  int status = 0;
  for (int k = 0; k < 300 && ::waitpid(child_, &status, WNOHANG) == 0; ++k)
    pause(100);
  child_ = 0;
  const std::string err = readWholeFile(work_.file("stderr.txt"));
  std::smatch closing;
  ASSERT_TRUE(std::regex_search(err, closing, std::regex("- Movie saved to '[^']*movie\\.mp4' \\((\\d+) frames")))
      << err;
  EXPECT_EQ(movie_probe::probeMovie(movie).frames, std::stol(closing[1]));
  for (const fs::directory_entry& item : fs::directory_iterator(work_.path()))
    EXPECT_EQ(item.path().filename().string().find(".part"), std::string::npos) << item.path();
}

} // namespace
