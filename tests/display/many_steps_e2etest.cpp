// A dataset of 300 time steps, more than the display once kept, animated in batch mode: the movie
// of 300 frames shows every step once, in order, the last frame the last step.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "dataset/dataset_writer.h"
#include "tests/support/fixture.h"
#include "tests/support/movie_probe.h"

namespace {

namespace fs = std::filesystem;

constexpr int kSteps = 300;
constexpr int kWidth = 64;
constexpr int kHeight = 48;
constexpr int kGridI = 40;
constexpr int kGridJ = 30;

// dat/long: 300 steps on a kGridI x kGridJ grid. The pressure of step t is t plus a little of the
// position: with the colour bar fixed to 0 .. 299 each step has a grey level of its own, and each
// picture its own gradient.
void writeLongDataset(const TempDir& work) {
  fs::create_directories(work.file("dat"));
  fs::copy(fs::path(TARNIX_SOURCE_DIR) / "shaders", work.file("shaders"));
  fs::copy_file(fs::path(TARNIX_SOURCE_DIR) / "arrow.bmp", work.file("arrow.bmp"));
  DatasetLayout layout;
  layout.dir = work.file("dat/long");
  layout.sizeI = kGridI;
  layout.sizeJ = kGridJ;
  layout.steps = kSteps;
  layout.position = [](int i, int j, float& x, float& y) {
    x = static_cast<float>(i) * 8.0f / (kGridI - 1);
    y = static_cast<float>(j) * 4.0f / (kGridJ - 1);
  };
  layout.record = [](int t, int i, int j, float* r) {
    r[0] = 1.0f;
    r[1] = 0.2f * static_cast<float>(j % 3);
    r[3] = static_cast<float>(t) + 0.4f * static_cast<float>(i) / kGridI;
  };
  ASSERT_TRUE(writeDataset(layout));
}

// Records dat/long as a 300-frame movie in `work` with the extra settings; the frames, as grey levels.
std::string recordLong(const TempDir& work, const std::string& movie, const std::string& settings, std::string& err) {
  const std::string command =
      "cd '" + work.path() + "' && '" TARNIX_BINARY "' --batch --load long --frames " + std::to_string(kSteps) +
      " --size " + std::to_string(kWidth) + "x" + std::to_string(kHeight) + " --movie " + movie +
      " --set showBackground=1 --set rangeMode=2 --set rangeMin=0 --set rangeMax=" + std::to_string(kSteps - 1) +
      " --set showArrows=0 --set showFps=0 --set showLegend=0 --set showProbe=0 " + settings + " >out.txt 2>err.txt";
  const int raw = std::system(command.c_str());
  err = readWholeFile(work.file("err.txt"));
  EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << err;
  EXPECT_NE(readWholeFile(work.file("out.txt")).find("(300 frames, 12.00 s)"), std::string::npos);
  return movie_probe::commandOutput("ffmpeg -v error -i " + movie_probe::quoted(work.file(movie)) +
                                    " -f rawvideo -pix_fmt gray - 2>/dev/null");
}

TEST(ManyStepsE2e, ABatchMovieShowsEachOfThreeHundredStepsInOrder) {
  TempDir work;
  writeLongDataset(work);
  std::string err;
  const std::string grey = recordLong(work, "steps.mp4", "", err);
  EXPECT_EQ(err.find("Only the first"), std::string::npos) << err;
  EXPECT_EQ(err.find("read from disk"), std::string::npos) << err;

  // Every frame at once; the middle of the picture lies inside the domain.
  const std::size_t frameBytes = static_cast<std::size_t>(kWidth) * kHeight;
  ASSERT_EQ(grey.size(), frameBytes * kSteps);
  std::vector<int> middle;
  for (int frame = 0; frame < kSteps; ++frame)
    middle.push_back(static_cast<unsigned char>(grey[frame * frameBytes + (kHeight / 2) * kWidth + kWidth / 2]));
  // The level moves from one end of the bar to the other, step by step: a frame that repeated or
  // skipped steps (or came round to the first step again) falls off the straight line between the
  // first frame and the last.
  const double first = middle.front();
  const double last = middle.back();
  ASSERT_GT(std::abs(first - last), 200.0) << first << " " << last;
  for (int frame = 0; frame < kSteps; ++frame) {
    const double expected = first + (last - first) * frame / (kSteps - 1);
    EXPECT_NEAR(middle[static_cast<std::size_t>(frame)], expected, 8.0) << "frame " << frame;
  }
  for (int frame = 0; frame + 10 < kSteps; frame += 10)
    EXPECT_NE(middle[static_cast<std::size_t>(frame)], middle[static_cast<std::size_t>(frame + 10)]) << frame;
}

} // namespace

// The same 300 steps under a memory budget of 1 MB, which holds one of them: the steps stream from
// their files as the frames show them, and the movie is the one recorded with every step in
// memory, frame for frame, with the streamlines on. Peak memory is not asserted here (bench/).
TEST(ManyStepsE2e, AStreamedBatchMovieEqualsTheMovieWithEveryStepInMemory) {
  TempDir work;
  writeLongDataset(work);
  const std::string lines = "--set showStreamlines=1 --set streamlineStyle=1";
  std::string err;
  // GIF, whose encoder gives the same file for the same frames (H.264's threads may decide
  // otherwise from run to run); the last frame also as an exact screenshot.
  const std::string whole = recordLong(work, "whole.gif", lines + " --screenshot whole.png", err);
  EXPECT_EQ(err.find("read from disk"), std::string::npos) << err;
  const std::string streamed =
      recordLong(work, "streamed.gif", lines + " --set memoryBudget=1 --screenshot streamed.png", err);
  EXPECT_NE(err.find("The 300 time steps take 8 MB, more than the memory budget of 1 MB: they are read from disk "
                     "as they are shown, "),
            std::string::npos)
      << err;
  const std::size_t frameBytes = static_cast<std::size_t>(kWidth) * kHeight;
  ASSERT_EQ(whole.size(), frameBytes * kSteps);
  ASSERT_EQ(streamed.size(), whole.size());
  for (int frame = 0; frame < kSteps; ++frame) {
    EXPECT_EQ(streamed.compare(frame * frameBytes, frameBytes, whole, frame * frameBytes, frameBytes), 0)
        << "frame " << frame;
  }
  // The frames differ from each other: an equal movie means each step was shown as it is.
  EXPECT_NE(whole.compare(0, frameBytes, whole, 150 * frameBytes, frameBytes), 0);
  const std::string lastWhole = readWholeFile(work.file("whole.png"));
  EXPECT_FALSE(lastWhole.empty());
  EXPECT_EQ(readWholeFile(work.file("streamed.png")), lastWhole);
}
