// Movies from batch mode, read back with FFmpeg's tools: each format with its codec, pixel format,
// size and one frame per frame drawn; odd sizes; the last movie frame against the screenshot of
// the same frame; the refusals; and a recording killed on the way, which leaves the earlier file.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "dataset/dataset_writer.h"
#include "tests/support/e2e.h"
#include "tests/support/fixture.h"
#include "tests/support/movie_probe.h"

namespace {

namespace fs = std::filesystem;
using movie_probe::decodedFrame;
using movie_probe::meanDifference;
using movie_probe::MovieInfo;
using movie_probe::probeMovie;

struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
  std::string lastError() const {
    std::string text = err;
    while (!text.empty() && text.back() == '\n')
      text.pop_back();
    return text.substr(text.rfind('\n') == std::string::npos ? 0 : text.rfind('\n') + 1);
  }
};

class MovieE2eTest : public ::testing::Test {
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
      r[3] = -static_cast<float>((i - 5 * t) * (i - 5 * t));
      r[4] = static_cast<float>(t);
    };
    ASSERT_TRUE(writeDataset(layout));
  }

  Outcome tarnix(const std::string& arguments) {
    const std::string command = "cd '" + work.path() + "' && '" TARNIX_BINARY "' " + arguments + " >'" +
                                work.file("out.txt") + "' 2>'" + work.file("err.txt") + "'";
    Outcome run;
    const int raw = std::system(command.c_str());
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    run.out = readWholeFile(work.file("out.txt"));
    run.err = readWholeFile(work.file("err.txt"));
    return run;
  }

  // Everything in the working directory but what SetUp put there and the captured output.
  std::vector<std::string> written() const {
    std::vector<std::string> names;
    for (const fs::directory_entry& item : fs::directory_iterator(work.path())) {
      const std::string name = item.path().filename().string();
      if (name != "dat" && name != "shaders" && name != "arrow.bmp" && name != "out.txt" && name != "err.txt")
        names.push_back(name);
    }
    return names;
  }
};

const std::string kPlain = " --set showBackground=1 --set showFps=0 --set showArrows=0";

TEST_F(MovieE2eTest, EachFormatHoldsOneFrameForEachFrameDrawn) {
  struct Case {
    const char* file;
    std::string size; // --set of the window, or --size
    const char* codec;
    const char* pixelFormat;
    int width, height;
    bool paddedLine; // one log line says the picture was padded
  };
  const Case cases[] = {
      {"window.mp4", "--set windowWidth=320 --set windowHeight=240", "h264", "yuv420p", 320, 240, false},
      {"window.webm", "--set windowWidth=320 --set windowHeight=240", "vp9", "yuv420p", 320, 240, false},
      {"window.gif", "--set windowWidth=320 --set windowHeight=240", "gif", "bgra", 320, 240, false},
      {"odd.mp4", "--set windowWidth=321 --set windowHeight=239", "h264", "yuv420p", 322, 240, true},
      {"odd.gif", "--set windowWidth=321 --set windowHeight=239", "gif", "bgra", 321, 239, false},
      {"offscreen.mp4", "--size 161x121", "h264", "yuv420p", 162, 122, true},
      {"offscreen.webm", "--size 161x121", "vp9", "yuv420p", 161, 121, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const Outcome run = tarnix("--batch --load moving --frames 5 --movie " + std::string(c.file) + " " + c.size +
                               " --set movieFps=10" + kPlain);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("- Movie saved to '" + std::string(c.file) + "' (5 frames, 0.50 s)."), std::string::npos)
        << run.out;
    const MovieInfo info = probeMovie(work.file(c.file));
    EXPECT_EQ(info.codec, c.codec);
    EXPECT_EQ(info.pixelFormat, c.pixelFormat);
    EXPECT_EQ(info.width, c.width);
    EXPECT_EQ(info.height, c.height);
    EXPECT_EQ(info.frames, 5);
    EXPECT_EQ(info.frameRate, "10/1");
    EXPECT_EQ(run.err.find("needs even sizes") != std::string::npos, c.paddedLine) << run.err;
  }
  EXPECT_EQ(written().size(), std::size(cases)) << "no temporary file is left";
}

// The movie's last frame is what the screenshot of that frame shows, within what the codec loses,
// and not the frame before it: one time step per frame, as batch mode draws them.
TEST_F(MovieE2eTest, TheLastMovieFrameIsTheScreenshotOfThatFrame) {
  struct Case {
    const char* file;
    double tolerance; // mean difference per channel, 0..255
  };
  const Case cases[] = {{"shot.mp4", 1.0}, {"shot.webm", 1.0}, {"shot.gif", 0.5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const Outcome run = tarnix("--batch --load moving --frames 3 --movie " + std::string(c.file) +
                               " --screenshot last.png --set windowWidth=320 --set windowHeight=240" + kPlain);
    ASSERT_EQ(run.status, 0) << run.err;
    const e2e::Image shot = e2e::readImage(work.file("last.png"));
    ASSERT_EQ(shot.width, 320);
    ASSERT_EQ(shot.height, 240);
    const std::vector<unsigned char> last = decodedFrame(work.file(c.file), 2);
    const std::vector<unsigned char> before = decodedFrame(work.file(c.file), 1);
    const double difference = meanDifference(last, shot.rgb);
    EXPECT_GE(difference, 0.0) << "decoded " << last.size() << " bytes";
    EXPECT_LT(difference, c.tolerance);
    EXPECT_GT(meanDifference(before, shot.rgb), difference + 3.0) << "the frame before shows another step";
  }
}

TEST_F(MovieE2eTest, RefusalsSayWhyInOneLineAndWriteNothing) {
  std::ofstream(work.file("kept.mp4")) << "an earlier movie";
  struct Case {
    const char* name;
    std::string arguments;
    int status;
    std::string reason;
  };
  const Case cases[] = {
      {"unknown extension", "--batch --load moving --movie gyre.avi", 2,
       "tarnix: --movie takes a file name ending in .mp4, .webm or .gif, not 'gyre.avi'"},
      {"no extension", "--batch --load moving --movie gyre", 2, "tarnix: --movie takes a file name ending in"},
      {"without batch", "--load moving --movie gyre.mp4", 2,
       "tarnix: --frames, --screenshot, --size and --movie go with --batch"},
      {"frame rate 0", "--batch --load moving --movie kept.mp4 --set movieFps=0", 2,
       "tarnix: movieFps must be between 1 and 60, not 0"},
      {"frame rate 61", "--batch --load moving --movie kept.mp4 --set movieFps=61", 2,
       "tarnix: movieFps must be between 1 and 60, not 61"},
      {"missing folder", "--batch --load moving --movie none/gyre.mp4", 1,
       "tarnix: cannot write the movie 'none/gyre.mp4': no directory none"},
      {"missing dataset", "--batch --load absent --movie kept.mp4", 1, "tarnix: no dataset 'absent'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome run = tarnix(c.arguments);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.lastError().rfind(c.reason, 0), 0u) << run.err;
  }
  // The program without its codecs module beside it (a copy in a folder of its own) says so and
  // keeps the earlier movie.
  fs::create_directories(work.file("bin"));
  fs::copy_file(TARNIX_BINARY, work.file("bin/tarnix"));
  const std::string command = "cd '" + work.path() + "' && bin/tarnix --batch --load moving --movie kept.mp4 >'" +
                              work.file("out.txt") + "' 2>'" + work.file("err.txt") + "'";
  const int raw = std::system(command.c_str());
  Outcome alone;
  alone.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  alone.err = readWholeFile(work.file("err.txt"));
  EXPECT_EQ(alone.status, 1);
  EXPECT_EQ(alone.lastError(),
            "tarnix: cannot write 'kept.mp4': the movie codecs (tarnix_codecs.so) are not beside the program");
  fs::remove_all(work.file("bin"));
  EXPECT_EQ(written(), std::vector<std::string>{"kept.mp4"});
  EXPECT_EQ(readWholeFile(work.file("kept.mp4")), "an earlier movie");
}

// kill -9 in the middle of a recording: the earlier file under the name stays as it was; what was
// recorded is only in the hidden temporary file beside it.
TEST_F(MovieE2eTest, AKilledRecordingLeavesTheEarlierFile) {
  std::ofstream(work.file("kept.mp4")) << "an earlier movie";
  const std::string command = "cd '" + work.path() +
                              "' && exec '" TARNIX_BINARY "' --batch --load moving --frames 1000000 --movie kept.mp4" +
                              kPlain + " >out.txt 2>err.txt";
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  // Waits until the movie being written aside holds some frames.
  std::string temporary;
  for (int k = 0; k < 600 && temporary.empty(); ++k) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    for (const std::string& name : written()) {
      if (name.rfind(".kept.mp4.", 0) == 0 && fs::file_size(work.file(name)) > 2000)
        temporary = name;
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, WNOHANG), 0)
        << "the recording ended early: " << readWholeFile(work.file("err.txt"));
  }
  ::kill(child, SIGKILL);
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_FALSE(temporary.empty()) << "no movie was being written";
  EXPECT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(readWholeFile(work.file("kept.mp4")), "an earlier movie");
  for (const std::string& name : written())
    EXPECT_TRUE(name == "kept.mp4" ||
                (name.rfind(".kept.mp4.", 0) == 0 && name.size() > 5 && name.compare(name.size() - 5, 5, ".part") == 0))
        << name << " is neither the earlier file nor the hidden temporary one";
}

} // namespace
