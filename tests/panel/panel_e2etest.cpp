// Drives the real program under X: starts it in a temporary working directory with two small
// datasets, works the panel with xdotool as a user would, and looks at the windows with xwd.
// The Output box is read the way a user copies text out of it: click into it, Ctrl+A, Ctrl+C,
// and read the clipboard (xclip).
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "controls/control_table.h"
#include "tests/support/fixture.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

std::string run(const std::string& command) {
  std::string out;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
      out.append(buffer, n);
    pclose(pipe);
  }
  return out;
}

std::string firstLine(const std::string& text) {
  return text.substr(0, text.find('\n'));
}

// The program, started in `dir` with its standard streams in files there.
class Program {
public:
  Program(const std::string& dir, const std::vector<std::string>& args) : dir_(dir) {
    pid_ = fork();
    if (pid_ == 0) {
      if (chdir(dir.c_str()) != 0)
        _exit(126);
      if (!freopen("stdout.txt", "w", stdout) || !freopen("stderr.txt", "w", stderr))
        _exit(126);
      std::vector<char*> argv{const_cast<char*>(TARNIX_BINARY)};
      for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      execv(TARNIX_BINARY, argv.data());
      _exit(127);
    }
  }
  ~Program() {
    if (running()) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }

  bool running() {
    if (exited_)
      return false;
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      exited_ = true;
      status_ = status;
      return false;
    }
    return true;
  }

  // Exit code once the program has ended within `timeout`; -1 if it is still running.
  int waitForExit(std::chrono::milliseconds timeout) {
    auto end = std::chrono::steady_clock::now() + timeout;
    while (running() && std::chrono::steady_clock::now() < end)
      std::this_thread::sleep_for(50ms);
    if (!exited_)
      return -1;
    return WIFEXITED(status_) ? WEXITSTATUS(status_) : 128 + WTERMSIG(status_);
  }

  std::string stderrText() const { return readWholeFile(dir_ + "/stderr.txt"); }

private:
  std::string dir_;
  pid_t pid_ = -1;
  bool exited_ = false;
  int status_ = 0;
};

// A window's id, waiting until one with exactly this name is mapped; "" after `timeout`.
std::string waitForWindow(const std::string& name, std::chrono::milliseconds timeout = 20s) {
  auto end = std::chrono::steady_clock::now() + timeout;
  do {
    std::string id = firstLine(run("xdotool search --onlyvisible --name '^" + name + "$' 2>/dev/null"));
    if (!id.empty())
      return id;
    std::this_thread::sleep_for(100ms);
  } while (std::chrono::steady_clock::now() < end);
  return "";
}

void pause(std::chrono::milliseconds time = 300ms) {
  std::this_thread::sleep_for(time);
}

// Pixel centre of a control of the panel, from the same table that lays the panel out.
struct Point {
  int x, y;
};
Point centreOf(int id) {
  PixelRect r = dialogToPixels(findControl(id)->rect);
  if (findControl(id)->kind == ControlKind::DatasetList)
    r = dialogToPixels({55, 21, 182, kClosedListHeightUnits});
  return {r.x + r.width / 2, r.y + r.height / 2};
}
// Check boxes and radio buttons are clicked on their mark, at the left end.
Point markOf(int id) {
  PixelRect r = dialogToPixels(findControl(id)->rect);
  return {r.x + 8, r.y + r.height / 2};
}

void click(const std::string& window, Point p) {
  run("xdotool mousemove --window " + window + " " + std::to_string(p.x) + " " + std::to_string(p.y) + " click 1");
  pause();
}

void keys(const std::string& window, const std::string& names) {
  run("xdotool windowfocus " + window + " key " + names);
  pause();
}

struct Image {
  int width = 0;
  int height = 0;
  std::vector<unsigned char> rgb;
  unsigned char at(int x, int y, int c) const { return rgb[(static_cast<std::size_t>(y) * width + x) * 3 + c]; }
};

Image capture(const std::string& window) {
  std::string ppm = run("xwd -silent -id " + window + " | convert xwd:- ppm:-");
  // P6 header: magic, width, height, maximum value, with '#' comments between the fields.
  std::size_t at = 0;
  auto token = [&]() {
    std::string word;
    while (at < ppm.size()) {
      char c = ppm[at];
      if (c == '#') {
        while (at < ppm.size() && ppm[at] != '\n')
          ++at;
      } else if (std::isspace(static_cast<unsigned char>(c))) {
        if (!word.empty())
          break;
        ++at;
      } else {
        word += c;
        ++at;
      }
    }
    return word;
  };
  Image image;
  if (token() != "P6")
    return {};
  image.width = std::atoi(token().c_str());
  image.height = std::atoi(token().c_str());
  int maxValue = std::atoi(token().c_str());
  std::size_t start = at + 1; // one whitespace byte ends the header
  std::size_t size = static_cast<std::size_t>(image.width) * image.height * 3;
  if (maxValue != 255 || size == 0 || ppm.size() < start + size)
    return {};
  image.rgb.assign(ppm.begin() + static_cast<long>(start), ppm.begin() + static_cast<long>(start + size));
  return image;
}

// Share of pixels that differ from the image's most frequent colour.
double shareOffBackground(const Image& image) {
  std::map<unsigned, std::size_t> counts;
  for (std::size_t k = 0; k + 2 < image.rgb.size(); k += 3) {
    ++counts[(image.rgb[k] << 16) | (image.rgb[k + 1] << 8) | image.rgb[k + 2]];
  }
  std::size_t most = 0;
  for (const auto& [colour, n] : counts)
    most = std::max(most, n);
  std::size_t total = image.rgb.size() / 3;
  return total == 0 ? 0.0 : static_cast<double>(total - most) / static_cast<double>(total);
}

double shareChanged(const Image& a, const Image& b) {
  if (a.width != b.width || a.height != b.height || a.rgb.empty())
    return 1.0;
  std::size_t differ = 0;
  for (std::size_t k = 0; k + 2 < a.rgb.size(); k += 3) {
    if (a.rgb[k] != b.rgb[k] || a.rgb[k + 1] != b.rgb[k + 1] || a.rgb[k + 2] != b.rgb[k + 2])
      ++differ;
  }
  return static_cast<double>(differ) / static_cast<double>(a.rgb.size() / 3);
}

// Lines of dark text in a window: runs of pixel rows holding a dark pixel away from the border.
int textLines(const Image& image) {
  int lines = 0;
  bool inLine = false;
  for (int y = 3; y < image.height - 3; ++y) {
    bool dark = false;
    for (int x = 4; x < image.width - 4 && !dark; ++x) {
      dark = image.at(x, y, 0) < 90 && image.at(x, y, 1) < 90 && image.at(x, y, 2) < 90;
    }
    if (dark && !inLine)
      ++lines;
    inLine = dark;
  }
  return lines;
}

// The newest window that appeared since `before` (xwininfo's list of top-level windows).
std::vector<std::string> topLevelWindows() {
  std::vector<std::string> ids;
  std::string listing = run("xwininfo -root -children");
  std::size_t at = 0;
  while ((at = listing.find("0x", at)) != std::string::npos) {
    std::size_t end = listing.find_first_of(" \n", at);
    ids.push_back(listing.substr(at, end - at));
    at = end;
  }
  return ids;
}

// What the Output box holds, copied out as a user would.
std::string outputText(const std::string& panel) {
  click(panel, centreOf(1028));
  keys(panel, "ctrl+a ctrl+c");
  return run("timeout 5 xclip -o -selection clipboard");
}

// The text of an edit box, copied out as a user would.
std::string editText(const std::string& panel, int id) {
  click(panel, centreOf(id));
  keys(panel, "ctrl+a ctrl+c");
  return run("timeout 5 xclip -o -selection clipboard");
}

std::size_t occurrences(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = 0; (at = text.find(part, at)) != std::string::npos; at += part.size())
    ++count;
  return count;
}

class PanelEndToEnd : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "the end-to-end tests need an X display (scripts/with_display)";
    for (const char* dataset : {"dat/vortex", "dat/cavity"})
      fs::create_directories(dir_.file(dataset));
    writeRotation(dir_.file("dat/vortex"), 20, 10.0f, 1);
    writeUniformFlow(dir_.file("dat/cavity"), 16, 16, 10.0f, 10.0f, 1.0f, 0.3f, 1);
    std::ofstream(dir_.file("dat/settings.ini")) << "[panel]\n";
    fs::path source = TARNIX_SOURCE_DIR;
    fs::copy(source / "shaders", dir_.file("shaders"), fs::copy_options::recursive);
    if (fs::exists(source / "arrow.bmp"))
      fs::copy(source / "arrow.bmp", dir_.file("arrow.bmp"));
  }

  // Starts the program and waits for the panel.
  std::string startPanel(const std::vector<std::string>& args = {}) {
    program_ = std::make_unique<Program>(dir_.path(), args);
    std::string panel = waitForWindow("Tarnix");
    pause(500ms);
    return panel;
  }

  // The display window, moved beside the panel so it covers none of the panel's controls.
  std::string waitForDisplay() {
    std::string display = waitForWindow("Display Window", 60s);
    if (!display.empty()) {
      run("xdotool windowmove " + display + " 700 0");
      pause(800ms);
    }
    return display;
  }

  TempDir dir_;
  std::unique_ptr<Program> program_;
};

TEST_F(PanelEndToEnd, LoadShowsThePictureAndCloseEndsTheProgram) {
  std::string panel = startPanel();
  ASSERT_FALSE(panel.empty()) << program_->stderrText();

  // The list offers the two datasets and not settings.ini.
  std::vector<std::string> before = topLevelWindows();
  click(panel, centreOf(1017));
  std::string menu;
  for (const std::string& id : topLevelWindows()) {
    if (std::find(before.begin(), before.end(), id) == before.end())
      menu = id;
  }
  ASSERT_FALSE(menu.empty()) << "the dataset list did not open";
  EXPECT_EQ(textLines(capture(menu)), 2);
  keys(panel, "Down Down Return"); // the second entry: vortex (the list is sorted)

  click(panel, centreOf(1014)); // Load
  std::string display = waitForDisplay();
  ASSERT_FALSE(display.empty()) << program_->stderrText();
  EXPECT_NE(readWholeFile(dir_.file("ok.txt")).find("dat/vortex/"), std::string::npos)
      << "the load's trace belongs in ok.txt";

  Image first = capture(display);
  ASSERT_GT(first.width, 0);
  EXPECT_GT(shareOffBackground(first), 0.005) << "the display shows nothing";

  std::string output = outputText(panel);
  EXPECT_EQ(output.rfind("Streamlines calculated!", 0), 0u) << output;

  // With the frame-rate text and the animation off the picture stands still; the background
  // then changes it.
  click(panel, markOf(1016));
  click(panel, markOf(1047));
  pause(500ms);
  Image still = capture(display);
  pause(300ms);
  EXPECT_LT(shareChanged(still, capture(display)), 0.001) << "the picture should stand still";
  click(panel, markOf(1046)); // show background
  pause(500ms);
  EXPECT_GT(shareChanged(still, capture(display)), 0.05) << "ticking show background did not change the picture";

  click(panel, centreOf(2)); // Close
  EXPECT_EQ(program_->waitForExit(10s), 0);
  ASSERT_TRUE(fs::exists(dir_.file("cancel.txt")));
  EXPECT_EQ(fs::file_size(dir_.file("cancel.txt")), 0u);
}

TEST_F(PanelEndToEnd, EditBoxesAreCheckedWhenCompleteAndShowTheValueInForce) {
  std::string panel = startPanel();
  ASSERT_FALSE(panel.empty()) << program_->stderrText();

  // 99999 typed into the texture width, then the box is left: one refusal, not one per key, and
  // the box shows the width in force.
  click(panel, centreOf(1058));
  keys(panel, "ctrl+a 9 9 9 9 9 Tab");
  std::string output = outputText(panel);
  EXPECT_EQ(firstLine(output), "Texture width 99999 is above the largest texture the display can hold (8192); it "
                               "stays 250.")
      << output;
  EXPECT_EQ(occurrences(output, "Texture width"), 1u) << output;
  EXPECT_EQ(editText(panel, 1058), "250");

  // A 0 confirmed with Enter is refused and replaced by the count in force; 12 is taken.
  click(panel, centreOf(1060));
  keys(panel, "ctrl+a 0 Return");
  output = outputText(panel);
  EXPECT_EQ(firstLine(output), "Number of arrow columns 0 is not a positive number; it stays 10.") << output;
  EXPECT_EQ(editText(panel, 1060), "10");
  click(panel, centreOf(1060));
  keys(panel, "ctrl+a 1 2 Return");
  EXPECT_EQ(editText(panel, 1060), "12");
  EXPECT_EQ(occurrences(outputText(panel), "arrow columns"), 1u);
}

TEST_F(PanelEndToEnd, EnterKeepsThePanelAndEscapeEndsTheProgram) {
  std::string panel = startPanel();
  ASSERT_FALSE(panel.empty()) << program_->stderrText();
  keys(panel, "Return");
  EXPECT_EQ(program_->waitForExit(1s), -1) << "Enter must not close the panel";
  keys(panel, "Escape");
  EXPECT_EQ(program_->waitForExit(10s), 0);
  ASSERT_TRUE(fs::exists(dir_.file("cancel.txt")));
  EXPECT_EQ(fs::file_size(dir_.file("cancel.txt")), 0u);
}

TEST_F(PanelEndToEnd, LoadOptionLoadsAtStartAndALaterLoadRunsInsideTheDisplayLoop) {
  std::string panel = startPanel({"--load", "cavity"});
  ASSERT_FALSE(panel.empty()) << program_->stderrText();
  std::string display = waitForDisplay();
  ASSERT_FALSE(display.empty()) << program_->stderrText();
  EXPECT_NE(readWholeFile(dir_.file("ok.txt")).find("dat/cavity/"), std::string::npos);

  // Load vortex from the panel while the display runs: ok.txt starts afresh with its trace.
  click(panel, centreOf(1017));
  keys(panel, "Down Down Return");
  click(panel, centreOf(1014));
  pause(2s);
  std::string trace = readWholeFile(dir_.file("ok.txt"));
  EXPECT_NE(trace.find("dat/vortex/"), std::string::npos) << trace;
  EXPECT_EQ(trace.find("dat/cavity/"), std::string::npos) << trace;
  EXPECT_TRUE(program_->running());

  std::string output = outputText(panel);
  EXPECT_EQ(output.rfind("Streamlines calculated!", 0), 0u) << output;
  std::size_t calculated = 0;
  for (std::size_t at = 0; (at = output.find("Streamlines calculated!", at)) != std::string::npos; ++at)
    ++calculated;
  EXPECT_EQ(calculated, 2u) << output;
}

// Replaces the text of an edit box as a user does: click into it, select all, type.
void typeInto(const std::string& window, int id, const std::string& text) {
  click(window, centreOf(id));
  keys(window, "ctrl+a BackSpace");
  run("xdotool type --window " + window + " --delay 30 '" + text + "'");
  pause();
}

// "Calculate" with a dsep whose lines would not fit the memory budget: refused at once with one
// line naming the smallest dsep that fits, the box shows the dsep in use again, and the program
// goes on. A longer line length is taken by the next "Calculate".
TEST_F(PanelEndToEnd, CalculateRefusesASpacingOverTheMemoryBudget) {
  std::string panel = startPanel({"--load", "cavity"});
  ASSERT_FALSE(panel.empty()) << program_->stderrText();
  ASSERT_FALSE(waitForDisplay().empty()) << program_->stderrText();

  typeInto(panel, 1062, "0.0001");
  click(panel, centreOf(1064)); // Calculate
  pause(1s);
  std::string output = outputText(panel);
  const std::string refusal = "Evenly spaced streamlines not placed: dsep 0.0001 needs about ";
  ASSERT_NE(output.find(refusal), std::string::npos) << output;
  const std::string line =
      output.substr(output.find(refusal), output.find('\n', output.find(refusal)) - output.find(refusal));
  EXPECT_NE(line.find("more than the 512 MB budget; the smallest dsep that fits is "), std::string::npos) << line;
  EXPECT_EQ(editText(panel, 1062), "0.6");
  EXPECT_TRUE(program_->running());

  // A spacing within the budget, with longer lines, is taken.
  typeInto(panel, 1073, "400");
  typeInto(panel, 1062, "0.4");
  click(panel, centreOf(1064));
  pause(1s);
  output = outputText(panel);
  std::size_t refusals = 0;
  for (std::size_t at = 0; (at = output.find("not placed", at)) != std::string::npos; ++at)
    ++refusals;
  EXPECT_EQ(refusals, 1u) << output;
  EXPECT_EQ(editText(panel, 1062), "0.4");
  EXPECT_EQ(editText(panel, 1073), "400");
  EXPECT_TRUE(program_->running());
}

// A new dsep or line length redraws the evenly spaced lines once the box is left or Enter is
// pressed, without "Calculate"; after a zoom in the display window, "Fit" brings back the fitted
// picture.
TEST_F(PanelEndToEnd, SpacingChangesRedrawTheLinesAndFitFramesTheDataAgain) {
  std::string panel = startPanel({"--load", "cavity", "--set", "showStreamlines=1", "--set", "integrator=30", "--set",
                                  "animate=0", "--set", "showFps=0", "--set", "showBackground=1"});
  ASSERT_FALSE(panel.empty()) << program_->stderrText();
  std::string display = waitForDisplay();
  ASSERT_FALSE(display.empty()) << program_->stderrText();
  // The display in front of the panel, which the clicks into the panel raise.
  const auto shot = [&] {
    pause(1s);
    run("xdotool windowraise " + display);
    pause(500ms);
    return capture(display);
  };
  const Image fitted = shot();
  ASSERT_GT(fitted.width, 0);

  typeInto(panel, 1062, "0.3");
  keys(panel, "Return");
  const Image denser = shot();
  EXPECT_GT(shareChanged(fitted, denser), 0.002) << "a new dsep did not redraw the lines";
  EXPECT_EQ(editText(panel, 1062), "0.3");

  typeInto(panel, 1073, "300");
  keys(panel, "Return");
  const Image longer = shot();
  EXPECT_GT(shareChanged(denser, longer), 0.002) << "a new line length did not redraw the lines";

  // Zoomed out with the arrow key, the picture shrinks; "Fit" frames the data as the load did.
  run("xdotool mousemove --window " + display + " 300 200");
  keys(display, "Down Down Down");
  EXPECT_GT(shareChanged(longer, shot()), 0.05) << "the zoom did not change the picture";
  click(panel, centreOf(kFitId));
  EXPECT_LT(shareChanged(longer, shot()), 0.001) << "Fit did not bring back the fitted picture";
  EXPECT_TRUE(program_->running());
}

TEST_F(PanelEndToEnd, UnknownDatasetOnTheCommandLineIsReportedAndThePanelStays) {
  std::string panel = startPanel({"--load", "nosuch"});
  ASSERT_FALSE(panel.empty()) << program_->stderrText();
  pause(500ms);
  EXPECT_NE(program_->stderrText().find("nosuch"), std::string::npos) << program_->stderrText();
  std::string output = outputText(panel);
  EXPECT_NE(firstLine(output).find("nosuch"), std::string::npos) << output;
  EXPECT_TRUE(program_->running());
  EXPECT_TRUE(waitForWindow("Display Window", 1s).empty());
}

TEST_F(PanelEndToEnd, ContextMenuOpensTheAboutBox) {
  std::string panel = startPanel();
  ASSERT_FALSE(panel.empty()) << program_->stderrText();
  Point free = {600, 610}; // beside "Close", on no control
  run("xdotool mousemove --window " + panel + " " + std::to_string(free.x) + " " + std::to_string(free.y) + " click 3");
  pause();
  keys(panel, "Down Return");
  // FLTK sets the plain WM_NAME to the title's UTF-8 bytes; the exact title is in _NET_WM_NAME.
  std::string about = waitForWindow("Info .*ber Tarnix", 5s);
  ASSERT_FALSE(about.empty()) << "the context menu did not open the about box";
  EXPECT_NE(run("xprop -id " + about + " _NET_WM_NAME").find("\"Info über Tarnix\""), std::string::npos);
  keys(about, "Return"); // OK
  pause(500ms);
  EXPECT_TRUE(waitForWindow("Info .*ber Tarnix", 500ms).empty());
  EXPECT_TRUE(program_->running());
}

// Occurrences of `text` in `output`.
std::size_t countOf(const std::string& output, const std::string& text) {
  std::size_t count = 0;
  for (std::size_t at = 0; (at = output.find(text, at)) != std::string::npos; ++at)
    ++count;
  return count;
}

// The time steps of a load are computed on worker threads; Cancel beside the progress bar,
// Escape in the display window, a new Load and Close each stop them, and the program goes on.
// Every step's computation is slowed down (200 ms before it starts, cut short by a cancel), so
// that a load of 100 steps takes 10 s on two threads and is still running when the cancel comes,
// however fast the machine computes.
TEST_F(PanelEndToEnd, CancelStopsALoadACalculateAndASecondLoad) {
  fs::create_directories(dir_.file("dat/slow"));
  writeRotation(dir_.file("dat/slow"), 40, 10.0f, 100);
  ::setenv("TARNIX_SLOW_STEP_MS", "200", 1);
  std::string panel = startPanel();
  ::unsetenv("TARNIX_SLOW_STEP_MS");
  ASSERT_FALSE(panel.empty()) << program_->stderrText();
  click(panel, centreOf(1062));
  keys(panel, "ctrl+a");
  run("xdotool type --window " + panel + " 0.05");
  click(panel, centreOf(1064)); // Calculate before a load stores dsep only
  click(panel, centreOf(1017));
  keys(panel, "Down Down Return"); // cavity, slow, vortex: the second entry

  click(panel, centreOf(1014)); // Load
  std::string display = waitForDisplay();
  ASSERT_FALSE(display.empty()) << program_->stderrText();
  pause(1s);
  click(panel, centreOf(1074)); // Cancel, beside the progress bar
  pause(500ms);
  std::string output = outputText(panel);
  EXPECT_EQ(output.rfind("Cancelled: ", 0), 0u) << output;
  EXPECT_EQ(countOf(output, "Streamlines calculated!"), 0u) << output;
  // The display goes on drawing: unticking "Show Arrows" changes it.
  Image first = capture(display);
  click(panel, markOf(1053));
  pause(500ms);
  EXPECT_GT(shareChanged(first, capture(display)), 0.01) << "the display did not answer";

  click(panel, centreOf(1064)); // Calculate, stopped by Escape in the display window
  pause(1s);
  keys(display, "Escape");
  output = outputText(panel);
  EXPECT_EQ(countOf(output, "Cancelled: "), 2u) << output;
  EXPECT_TRUE(program_->running()) << "Escape in the display window only cancels";

  click(panel, centreOf(1014)); // a Load, then another one that cancels it
  pause(1s);
  click(panel, centreOf(1014));
  pause(1s);
  output = outputText(panel);
  EXPECT_EQ(countOf(output, "Cancelled: "), 3u) << output;
  EXPECT_TRUE(program_->running());

  click(panel, centreOf(2)); // Close while the last load is computing
  EXPECT_EQ(program_->waitForExit(10s), 0) << program_->stderrText();
}

// A load shows its first time step at once and reads the others while the display runs. Cancel
// and Escape stop that reading too: the steps read stay, the program answers, and a following
// Load works. The reader is slowed down (as by a slow disk) so that the reading is still going
// on when the cancel comes, on any machine.
TEST_F(PanelEndToEnd, CancelStopsTheReadingOfALoadAndTheNextLoadWorks) {
  fs::create_directories(dir_.file("dat/reading"));
  writeRotation(dir_.file("dat/reading"), 30, 10.0f, 40);
  ::setenv("TARNIX_SLOW_READ_MS", "300", 1);
  std::string panel = startPanel();
  ::unsetenv("TARNIX_SLOW_READ_MS");
  ASSERT_FALSE(panel.empty()) << program_->stderrText();
  click(panel, centreOf(1017));
  keys(panel, "Down Down Return"); // cavity, reading, vortex: the second entry

  click(panel, centreOf(1014)); // Load
  std::string display = waitForDisplay();
  ASSERT_FALSE(display.empty()) << program_->stderrText();
  Image first = capture(display);
  EXPECT_GT(shareOffBackground(first), 0.005) << "the first step is not shown while the others are read";
  click(panel, centreOf(1074)); // Cancel, beside the progress bar
  pause(500ms);
  std::string output = outputText(panel);
  // "Reading cancelled: N of 40 time steps read; ..." with N short of 40, and no end of a load.
  const std::size_t at = output.find("Reading cancelled: ");
  ASSERT_NE(at, std::string::npos) << output;
  const int read = std::atoi(output.c_str() + at + std::strlen("Reading cancelled: "));
  EXPECT_GE(read, 1) << output;
  EXPECT_LT(read, 40) << output;
  EXPECT_NE(output.find(" of 40 time steps read; the others are not shown."), std::string::npos) << output;
  EXPECT_EQ(countOf(output, "Loaded"), 0u) << output;
  // The display goes on drawing the steps read: unticking "Show Arrows" changes it.
  first = capture(display);
  click(panel, markOf(1053));
  pause(500ms);
  EXPECT_GT(shareChanged(first, capture(display)), 0.01) << "the display did not answer";
  click(panel, markOf(1053));

  click(panel, centreOf(1014)); // the same load again, stopped by Escape in the display window
  pause(1s);
  keys(display, "Escape");
  pause(500ms);
  output = outputText(panel);
  EXPECT_EQ(countOf(output, "Reading cancelled: "), 2u) << output;
  EXPECT_TRUE(program_->running()) << "Escape in the display window only cancels";

  click(panel, centreOf(1017));
  keys(panel, "Down Return"); // vortex: one step, read before the load returns
  click(panel, centreOf(1014));
  pause(2s);
  output = outputText(panel);
  EXPECT_EQ(output.rfind("Streamlines calculated!", 0), 0u) << output;
  EXPECT_EQ(countOf(output, "Loaded"), 1u) << output;
  EXPECT_EQ(countOf(output, "Reading cancelled: "), 2u) << output;
  EXPECT_GT(shareChanged(first, capture(display)), 0.01) << "the display does not show the new dataset";

  click(panel, centreOf(1017));
  keys(panel, "Up Return"); // reading again
  click(panel, centreOf(1014));
  pause(1s);
  click(panel, centreOf(2)); // Close while the load is still reading
  EXPECT_EQ(program_->waitForExit(10s), 0) << program_->stderrText();
}

} // namespace
