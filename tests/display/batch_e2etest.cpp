// Batch mode of the real program: a window without panel, N frames, the last one saved; one step
// per frame so the picture depends on N only; one-line reasons and non-zero exits on failure.

#include <IL/il.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "dataset/dataset_writer.h"
#include "tests/support/fixture.h"

namespace {

namespace fs = std::filesystem;

// Runs the built program through the shell in a working directory of its own and judges it from
// outside, by exit status, output text and saved picture. SetUp lays out the shaders, the arrow
// image and a small dataset there; tarnix then starts a new process per call and returns its
// Outcome, and readPng decodes a screenshot for checks on its pixels. Runs share the two capture
// files, each overwriting the last, so an Outcome holds copies of their text.
struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
  // The last line on standard error.
  std::string lastError() const {
    std::string text = err;
    // Trailing newlines go first, or the search below would find the final one and return an empty
    // string: "a\nb\n" gives "b".
    while (!text.empty() && text.back() == '\n')
      text.pop_back();
    return text.substr(text.rfind('\n') == std::string::npos ? 0 : text.rfind('\n') + 1);
  }
};

struct Png {
  int width = 0;
  int height = 0;
  std::vector<unsigned char> rgb;
};

// A file that cannot be loaded or converted gives a 0 x 0 picture with no bytes, so callers notice
// it by size or emptiness.
Png readPng(const std::string& path) {
  static bool started = false;
  if (!started)
    ilInit();
  started = true;
  Png png;
  ILuint name = 0;
  ilGenImages(1, &name);
  ilBindImage(name);
  if (ilLoadImage(path.c_str()) && ilConvertImage(IL_RGB, IL_UNSIGNED_BYTE)) {
    png.width = ilGetInteger(IL_IMAGE_WIDTH);
    png.height = ilGetInteger(IL_IMAGE_HEIGHT);
    // Three bytes per pixel after the conversion to RGB; the cast comes first so that the product
    // is computed in std::size_t. The bytes are copied because the image is deleted below.
    png.rgb.assign(ilGetData(), ilGetData() + static_cast<std::size_t>(png.width) * png.height * 3);
  }
  ilBindImage(0);
  ilDeleteImages(1, &name);
  return png;
}

class BatchE2eTest : public ::testing::Test {
protected:
  TempDir work;

  void SetUp() override {
    fs::create_directories(work.file("dat"));
    fs::copy(fs::path(TARNIX_SOURCE_DIR) / "shaders", work.file("shaders"));
    fs::copy_file(fs::path(TARNIX_SOURCE_DIR) / "arrow.bmp", work.file("arrow.bmp"));
    // Three time steps whose pressure peak moves along x, so every step looks different.
    DatasetLayout layout;
    layout.dir = work.file("dat/moving");
    layout.sizeI = 21;
    layout.sizeJ = 11;
    layout.steps = 3;
    layout.position = [](int i, int j, float& x, float& y) {
      x = 0.5f * static_cast<float>(i);
      y = 0.5f * static_cast<float>(j);
    };
    layout.record = [](int t, int i, int, float* r) {
      r[0] = 1.0f;
      // Zero at column 5 * t and negative elsewhere: the peak sits at i = 0, 5 and 10 for the
      // three steps.
      r[3] = -static_cast<float>((i - 5 * t) * (i - 5 * t));
      r[4] = static_cast<float>(t);
    };
    ASSERT_TRUE(writeDataset(layout));
  }

  Outcome tarnix(const std::string& arguments) {
    // The cd makes relative names such as shot.png and dat land in the working directory. The
    // arguments stay unquoted, so the shell splits them into words.
    const std::string command = "cd '" + work.path() + "' && '" TARNIX_BINARY "' " + arguments + " >'" +
                                work.file("out.txt") + "' 2>'" + work.file("err.txt") + "'";
    Outcome run;
    const int raw = std::system(command.c_str());
    // std::system returns a wait status, not the exit code, so it has to be unpacked.
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    run.out = readWholeFile(work.file("out.txt"));
    run.err = readWholeFile(work.file("err.txt"));
    return run;
  }
};

TEST_F(BatchE2eTest, DrawsTheFramesAndSavesTheLastAtTheWindowSize) {
  const Outcome run = tarnix("--batch --load moving --frames 2 --screenshot shot.png --set windowWidth=320 "
                             "--set windowHeight=240 --set showBackground=1");
  ASSERT_EQ(run.status, 0) << run.err;
  const Png png = readPng(work.file("shot.png"));
  EXPECT_EQ(png.width, 320);
  EXPECT_EQ(png.height, 240);
  int bright = 0;
  // Looks at the red byte of each pixel; 1000 is a little over 1% of the 76800 pixels.
  for (std::size_t k = 0; k < png.rgb.size(); k += 3)
    bright += png.rgb[k] > 128;
  EXPECT_GT(bright, 1000) << "the background shows";

  // An existing file is replaced.
  EXPECT_EQ(tarnix("--batch --load moving --screenshot shot.png").status, 0);
}

TEST_F(BatchE2eTest, EachFrameShowsTheNextTimeStepWhateverTheSpeed) {
  const std::string common = " --set showBackground=1 --set showFps=0 --set showArrows=0";
  std::vector<Png> shots;
  // Each count is a fresh run that starts at the first step, so its last frame shows step (frames
  // - 1) % 3 + 1: 1, 2, 3, 1.
  for (int frames : {1, 2, 3, 4}) {
    const std::string file = "frames" + std::to_string(frames) + ".png";
    const Outcome run =
        tarnix("--batch --load moving --frames " + std::to_string(frames) + " --screenshot " + file + common);
    ASSERT_EQ(run.status, 0) << run.err;
    shots.push_back(readPng(work.file(file)));
    // Two unreadable pictures would compare equal below, so emptiness stops the test here.
    ASSERT_FALSE(shots.back().rgb.empty());
  }
  EXPECT_NE(shots[0].rgb, shots[1].rgb);
  EXPECT_NE(shots[1].rgb, shots[2].rgb);
  EXPECT_NE(shots[0].rgb, shots[2].rgb);
  EXPECT_EQ(shots[0].rgb, shots[3].rgb) << "frame 4 of 3 steps shows step 1 again";

  // With animation off every frame shows the first step.
  ASSERT_EQ(tarnix("--batch --load moving --frames 3 --screenshot still.png --set animate=0" + common).status, 0);
  EXPECT_EQ(readPng(work.file("still.png")).rgb, shots[0].rgb);
}

TEST_F(BatchE2eTest, FailuresExitNonZeroWithAOneLineReason) {
  fs::create_directories(work.file("dat/nosteps"));
  // Only the grid file is copied, so the dataset is found but holds no steps.
  fs::copy_file(work.file("dat/moving/data.gri"), work.file("dat/nosteps/data.gri"));
  struct Case {
    const char* name;
    std::string arguments;
    std::string reason;
  };
  // Each reason is just the start of the expected line, which leaves out parts that vary, such as
  // the display's limits.
  const Case cases[] = {
      {"missing dataset", "--batch --load absent", "tarnix: no dataset 'absent'"},
      {"no time steps", "--batch --load nosteps", "tarnix: the dataset 'nosteps' has no time step"},
      {"screenshot into a missing directory", "--batch --load moving --screenshot none/shot.png",
       "tarnix: cannot write the screenshot 'none/shot.png'"},
      {"unknown field", "--batch --load moving --set noSuchField=1", "tarnix: unknown field"},
      {"unknown option", "--batch --load moving --fast", "tarnix: unknown option"},
      // Window sizes are refused as the panel's "Apply" refuses them, with its words.
      {"window beyond the screen", "--batch --load moving --set windowWidth=32767 --set windowHeight=32767",
       "tarnix: Window size 32767 x 32767 is larger than the display allows ("},
      {"window without a size", "--batch --load moving --set windowWidth=0",
       "tarnix: Window size 0 x 600 is not a size"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome run = tarnix(c.arguments);
    EXPECT_NE(run.status, 0);
    // Searching backwards from position 0 can match only at the very start, which makes this a
    // prefix test.
    EXPECT_EQ(run.lastError().rfind(c.reason, 0), 0u) << run.err;
  }
  EXPECT_FALSE(fs::exists(work.file("none")));
}

} // namespace
