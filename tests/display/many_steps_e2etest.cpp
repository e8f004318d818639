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

TEST(ManyStepsE2e, ABatchMovieShowsEachOfThreeHundredStepsInOrder) {
  TempDir work;
  fs::create_directories(work.file("dat"));
  fs::copy(fs::path(TARNIX_SOURCE_DIR) / "shaders", work.file("shaders"));
  fs::copy_file(fs::path(TARNIX_SOURCE_DIR) / "arrow.bmp", work.file("arrow.bmp"));
  // The pressure of step t is t everywhere: with the colour bar fixed to 0 .. 299 each step has a
  // grey level of its own.
  DatasetLayout layout;
  layout.dir = work.file("dat/long");
  layout.sizeI = 9;
  layout.sizeJ = 5;
  layout.steps = kSteps;
  layout.position = [](int i, int j, float& x, float& y) {
    x = static_cast<float>(i);
    y = static_cast<float>(j);
  };
  layout.record = [](int t, int, int, float* r) {
    r[0] = 1.0f;
    r[3] = static_cast<float>(t);
  };
  ASSERT_TRUE(writeDataset(layout));

  const std::string command =
      "cd '" + work.path() + "' && '" TARNIX_BINARY "' --batch --load long --frames " + std::to_string(kSteps) +
      " --size " + std::to_string(kWidth) + "x" + std::to_string(kHeight) +
      " --movie steps.mp4 --set showBackground=1 --set rangeMode=2 --set rangeMin=0 --set rangeMax=" +
      std::to_string(kSteps - 1) +
      " --set showArrows=0 --set showFps=0 --set showLegend=0 --set showProbe=0 >out.txt 2>err.txt";
  const int raw = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << readWholeFile(work.file("err.txt"));
  const std::string err = readWholeFile(work.file("err.txt"));
  EXPECT_EQ(err.find("Only the first"), std::string::npos) << err;
  EXPECT_NE(readWholeFile(work.file("out.txt")).find("(300 frames, 12.00 s)"), std::string::npos);

  // Every frame at once, as grey levels; the middle of the picture lies inside the domain.
  const std::string grey = movie_probe::commandOutput(
      "ffmpeg -v error -i " + movie_probe::quoted(work.file("steps.mp4")) + " -f rawvideo -pix_fmt gray - 2>/dev/null");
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
