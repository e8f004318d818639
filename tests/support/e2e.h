#pragma once

// Helpers of the end-to-end tests that drive the real program under X: shell commands (xdotool,
// xwd) and window captures read through ImageMagick.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/fixture.h"

namespace e2e {

// Runs a shell command, returns its standard output (empty on failure).
inline std::string run(const std::string& command) {
  std::string out;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr)
    return out;
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr)
    out += buffer;
  ::pclose(pipe);
  return out;
}

inline std::string quoted(const std::string& text) {
  return "'" + text + "'";
}

struct Image {
  int width = 0;
  int height = 0;
  std::vector<unsigned char> rgb; // top row first

  bool valid() const { return width > 0 && height > 0; }
  int grey(int x, int y) const {
    const unsigned char* p = &rgb[3 * (static_cast<std::size_t>(y) * width + x)];
    return (p[0] + p[1] + p[2]) / 3;
  }
  // Mean absolute difference of the grey levels over a rectangle.
  double differenceIn(const Image& other, int x0, int y0, int x1, int y1) const {
    double sum = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x)
        sum += std::abs(grey(x, y) - other.grey(x, y));
    return sum / ((x1 - x0) * (y1 - y0));
  }
};

// Reads any picture ImageMagick knows, through a binary PPM.
inline Image readImage(const std::string& path) {
  Image image;
  const std::string ppm = path + ".ppm";
  if (std::system(("convert " + quoted(path) + " -depth 8 ppm:" + quoted(ppm) + " 2>/dev/null").c_str()) != 0) {
    return image;
  }
  std::ifstream in(ppm, std::ios::binary);
  // Header fields, each possibly preceded by comment lines (ImageMagick writes the window name).
  auto field = [&in]() {
    std::string token;
    while (in >> token && token[0] == '#')
      in.ignore(1 << 20, '\n');
    return token;
  };
  const std::string magic = field();
  image.width = std::atoi(field().c_str());
  image.height = std::atoi(field().c_str());
  const int maximum = std::atoi(field().c_str());
  in.get();
  if (magic != "P6" || maximum != 255 || image.width <= 0 || image.height <= 0 || image.width > 10000 ||
      image.height > 10000) {
    return Image{};
  }
  image.rgb.resize(static_cast<std::size_t>(image.width) * image.height * 3);
  in.read(reinterpret_cast<char*>(image.rgb.data()), static_cast<std::streamsize>(image.rgb.size()));
  if (!in)
    return Image{};
  return image;
}

// A working directory for the real program (its shaders, arrow.bmp and dat/flow: one time step
// of uniform flow on a 9 x 9 box, pressure growing with x) and the program's process, stopped
// when the test ends. Needs a display and xdotool, xwd and ImageMagick; the test program must
// define TARNIX_BINARY, the program's path.
class FlowProgramTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "needs a display (run under scripts/with_display)";
    ASSERT_FALSE(run("command -v xdotool").empty()) << "needs xdotool";
    ASSERT_FALSE(run("command -v xwd").empty()) << "needs xwd";
    ASSERT_FALSE(run("command -v convert").empty()) << "needs ImageMagick";

    namespace fs = std::filesystem;
    const fs::path source = TARNIX_SOURCE_DIR;
    const fs::path root = work_.path();
    fs::create_directories(root / "dat");
    fs::copy(source / "shaders", root / "shaders", fs::copy_options::recursive);
    fs::copy_file(source / "arrow.bmp", root / "arrow.bmp");
    // One time step, so the background does not animate: pressure grows with x.
    writeUniformFlow((root / "dat" / "flow").string(), 10, 10, 9.0f, 9.0f, 1.0f, 0.0f, 1, "flow");
  }

  void TearDown() override {
    if (child_ > 0) {
      ::kill(child_, SIGTERM);
      int status = 0;
      for (int k = 0; k < 50 && ::waitpid(child_, &status, WNOHANG) == 0; ++k) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
      }
      if (::waitpid(child_, &status, WNOHANG) == 0) {
        ::kill(child_, SIGKILL);
        ::waitpid(child_, &status, 0);
      }
    }
    if (HasFailure()) {
      std::cerr << "program's standard error:\n" << readWholeFile(work_.file("stderr.txt")) << std::endl;
    }
  }

  // Starts the program in the working directory with its panel, `flow` loaded, the background on,
  // neither the frame rate nor the arrows drawn, and `extra` arguments after those; its standard
  // streams go to stdout.txt and stderr.txt there.
  void startFlowProgram(const std::vector<std::string>& extra = {}) {
    std::vector<std::string> arguments = {TARNIX_BINARY, "--load", "flow"};
    for (const char* setting : {"showBackground=1", "showFps=0", "showArrows=0"}) {
      arguments.emplace_back("--set");
      arguments.emplace_back(setting);
    }
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    // Everything the child needs is made before the fork.
    std::vector<char*> argv;
    for (std::string& argument : arguments)
      argv.push_back(argument.data());
    argv.push_back(nullptr);
    child_ = ::fork();
    ASSERT_GE(child_, 0);
    if (child_ == 0) {
      if (::chdir(work_.path().c_str()) != 0)
        ::_exit(126);
      std::freopen("stdout.txt", "w", stdout);
      std::freopen("stderr.txt", "w", stderr);
      ::execv(TARNIX_BINARY, argv.data());
      ::_exit(127);
    }
  }

  // The X id of the first visible window called `name`, waiting up to 30 s for it; empty, with a
  // failure, when the program ends first or no such window comes.
  std::string windowCalled(const std::string& name) {
    for (int k = 0; k < 300; ++k) {
      int status = 0;
      if (child_ > 0 && ::waitpid(child_, &status, WNOHANG) == child_) {
        child_ = 0;
        ADD_FAILURE() << "the program ended before the window '" << name << "' appeared";
        return {};
      }
      std::istringstream ids(run("xdotool search --onlyvisible --name " + quoted("^" + name + "$") + " 2>/dev/null"));
      std::string id;
      if (ids >> id)
        return id;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ADD_FAILURE() << "no window '" << name << "' within 30 s";
    return {};
  }

  // Captures window `id` into <name>.xwd in the working directory and reads it.
  Image capture(const std::string& id, const std::string& name) {
    const std::string file = work_.file(name + ".xwd");
    run("xwd -silent -id " + id + " -out " + quoted(file));
    return readImage(file);
  }

  TempDir work_;
  pid_t child_ = 0;
};

} // namespace e2e
