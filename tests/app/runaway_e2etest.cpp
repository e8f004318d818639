// Work that could run without end, and inputs that could hold the program up, run as a user runs
// the program: a spacing whose lines crowd without end, a stop by SIGINT or SIGTERM in the middle
// of an export or a batch run, a named pipe given as the transfer file, a file where the scene's
// folder should be, a seed grid of none. Each ends, with one line, and leaves the files it was
// to write as they were.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "dataset/dataset_writer.h"
#include "tests/support/fixture.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// 40 x 20 vertices one unit apart: a vortex around (20, 10) under a small drift, where evenly
// spaced lines seeded dtest apart crowd without end when dtest is small.
void writeVortex(const std::string& dir) {
  DatasetLayout layout;
  layout.dir = dir;
  layout.base = "small";
  layout.sizeI = 40;
  layout.sizeJ = 20;
  layout.steps = 1;
  layout.position = [](int i, int j, float& x, float& y) {
    x = static_cast<float>(i);
    y = static_cast<float>(j);
  };
  layout.record = [](int, int i, int j, float* r) {
    r[0] = 10.0f - static_cast<float>(j) + 0.3f;
    r[1] = 0.5f * (static_cast<float>(i) - 20.0f);
    r[2] = 0.0f;
    r[3] = static_cast<float>(i);
    r[4] = static_cast<float>(j);
  };
  ASSERT_TRUE(writeDataset(layout));
}

struct ProgramRun {
  int status = -1; // exit status; 128 + N for a process ended by signal N
  std::string out;
  std::string err;
};

class Runaway : public ::testing::Test {
protected:
  void SetUp() override {
    fs::create_directories(work.file("dat"));
    writeVortex(work.file("dat/small"));
  }

  // Starts the program in the work folder with `arguments`; output goes to files there.
  pid_t start(const std::vector<std::string>& arguments) {
    std::vector<std::string> all = {TARNIX_BINARY};
    all.insert(all.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& a : all)
      argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, work.file("stdout.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, work.file("stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const fs::path previous = fs::current_path();
    fs::current_path(work.path());
    pid_t pid = -1;
    const int failed = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    fs::current_path(previous);
    posix_spawn_file_actions_destroy(&actions);
    EXPECT_EQ(failed, 0);
    return pid;
  }
  ProgramRun finish(pid_t pid) {
    ProgramRun run;
    int raw = 0;
    ::waitpid(pid, &raw, 0);
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
    run.out = readWholeFile(work.file("stdout.txt"));
    run.err = readWholeFile(work.file("stderr.txt"));
    return run;
  }
  ProgramRun runToEnd(const std::vector<std::string>& arguments) { return finish(start(arguments)); }
  // Waits until the program's output holds `text` (the load is over, the computation runs).
  void waitForOutput(const std::string& file, const std::string& text) {
    const auto deadline = std::chrono::steady_clock::now() + 120s;
    while (readWholeFile(work.file(file)).find(text) == std::string::npos &&
           std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(10ms);
    ASSERT_NE(readWholeFile(work.file(file)).find(text), std::string::npos) << readWholeFile(work.file(file));
  }
  std::vector<std::string> hidden(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) {
      if (entry.path().filename().string()[0] == '.')
        names.push_back(entry.path().filename().string());
    }
    return names;
  }

  TempDir work;
};

TEST_F(Runaway, ASpacingThatCrowdsEndsAtItsLimitOrIsRefused) {
  struct Case {
    const char* name;
    const char* dtest;
    const char* line; // the log line on standard error
  };
  // dsep is given, so that the load does not derive it from the domain.
  const Case cases[] = {
      // A hundredth of dsep: allowed, and the proximity tests reach their work limit.
      {"dtest 1 % of dsep", "0.006", "Evenly spaced streamlines stopped at their share of the work limit"},
      {"dtest far below", "1e-05", "Evenly spaced streamlines not placed: dtest (1e-05) must be at least 0.01 of dsep"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ProgramRun run =
        runToEnd({"--load", "small", "--export-streamlines", "lines.vtk", "--set", "dsep=0.6", "--set",
                  std::string("dtest=") + c.dtest});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find(c.line), std::string::npos) << run.err;
    EXPECT_NE(run.out.find("written to 'lines.vtk'"), std::string::npos) << run.out;
  }
}

TEST_F(Runaway, AStopSignalEndsTheRunWithOneLineAndWritesNothing) {
  // What an earlier run left: it must stay as it was.
  std::ofstream(work.file("lines.vtk")) << "earlier lines";
  fs::create_directories(work.file("scene/small"));
  std::ofstream(work.file("scene/small.pvd")) << "earlier scene";
  std::ofstream(work.file("scene/small/grid_00001.vts")) << "earlier step";
  std::ofstream(work.file("shot.png")) << "earlier picture";
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    int signal;
    const char* line;
  };
  const std::vector<std::string> crowded = {"--load", "small", "--set", "dsep=0.6", "--set", "dtest=0.006"};
  auto with = [&](std::vector<std::string> extra) {
    std::vector<std::string> all = crowded;
    all.insert(all.end(), extra.begin(), extra.end());
    return all;
  };
  const Case cases[] = {
      {"streamline export, SIGINT", with({"--export-streamlines", "lines.vtk"}), SIGINT,
       "tarnix: stopped by SIGINT; 'lines.vtk' was not written\n"},
      {"streamline export, SIGTERM", with({"--export-streamlines", "lines.vtk"}), SIGTERM,
       "tarnix: stopped by SIGTERM; 'lines.vtk' was not written\n"},
      {"scene export, SIGINT", with({"--export-scene", "scene"}), SIGINT,
       "tarnix: stopped by SIGINT; the scene 'scene/small.pvd' was not written\n"},
      {"batch, SIGTERM", with({"--batch", "--screenshot", "shot.png"}), SIGTERM,
       "tarnix: stopped by SIGTERM; no screenshot was written\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto before = std::vector<std::string>{
        readWholeFile(work.file("lines.vtk")), readWholeFile(work.file("scene/small.pvd")),
        readWholeFile(work.file("scene/small/grid_00001.vts")), readWholeFile(work.file("shot.png"))};
    const pid_t pid = start(c.arguments);
    // The load is over once the last channel is made; the crowded placement then takes seconds.
    waitForOutput("stderr.txt", "Creating velocity vector");
    ::kill(pid, c.signal);
    const ProgramRun run = finish(pid);
    EXPECT_EQ(run.status, 128 + c.signal) << run.err;
    const std::string last = run.err.substr(run.err.rfind('\n', run.err.size() - 2) + 1);
    EXPECT_EQ(last, c.line) << run.err;
    const auto after = std::vector<std::string>{
        readWholeFile(work.file("lines.vtk")), readWholeFile(work.file("scene/small.pvd")),
        readWholeFile(work.file("scene/small/grid_00001.vts")), readWholeFile(work.file("shot.png"))};
    EXPECT_EQ(after, before);
    EXPECT_TRUE(hidden(work.path()).empty());
    EXPECT_TRUE(hidden(work.file("scene")).empty());
  }
}

TEST_F(Runaway, InputsThatCouldHoldTheProgramUpAreRefusedAtOnce) {
  ASSERT_EQ(::mkfifo(work.file("pipe").c_str(), 0600), 0);
  std::ofstream(work.file("afile")) << "x";
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    int status;
    const char* line;
  };
  const Case cases[] = {
      // No one writes into the pipe: opening it for reading would wait for ever.
      {"a named pipe as the transfer file",
       {"--load", "small", "--export-streamlines", "a.vtk", "--transfer", "pipe"},
       2,
       "tarnix: pipe: not a regular file, not a transfer-function file\n"},
      {"a file where the scene's folder goes",
       {"--load", "small", "--export-scene", "afile"},
       1,
       "tarnix: cannot write the scene into 'afile': it is a file, not a folder\n"},
      {"a seed grid of none",
       {"--load", "small", "--export-streamlines", "a.vtk", "--set", "seedGridSize=0"},
       2,
       "tarnix: seedGridSize must be between 1 and 2147483647"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const pid_t pid = start(c.arguments);
    // A program held up is ended after a minute, so that the test reports it instead of hanging.
    int raw = 0;
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (::waitpid(pid, &raw, WNOHANG) == 0 && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(10ms);
    if (::waitpid(pid, &raw, WNOHANG) == 0) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &raw, 0);
      ADD_FAILURE() << "the program was still running after a minute";
      continue;
    }
    EXPECT_TRUE(WIFEXITED(raw));
    EXPECT_EQ(WEXITSTATUS(raw), c.status);
    const std::string err = readWholeFile(work.file("stderr.txt"));
    EXPECT_NE(err.find(c.line), std::string::npos) << err;
    EXPECT_FALSE(fs::exists(work.file("a.vtk")));
  }
}

} // namespace
