// tarnix --load NAME --export-streamlines FILE.vtk, run as a user would: no display, a fixture
// dataset below dat/, the file read back and compared with the streamlines computed here.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "compute/streamline_computation.h"
#include "dataset/dataset.h"
#include "dataset/loader.h"
#include "state/framework.h"
#include "state/settings_table.h"
#include "streamlines/streamline_store.h"
#include "tests/streamlines/vtk_reader.h"
#include "tests/support/fixture.h"

namespace {

namespace fs = std::filesystem;

// `status` is the exit code reported by the shell, or -1 when the shell did not exit normally, so
// a comparison with 0 fails in both cases.
struct ProgramRun {
  int status = -1;
  std::string out;
  std::string err;
};

// Runs the program in `dir` without a display; standard output and error are captured.
ProgramRun runTarnix(const TempDir& dir, const std::string& arguments) {
  // The cd makes relative names such as out.vtk and dat/ resolve inside the test's own folder; if
  // it fails, && keeps the program from running and the status is not 0. Paths are in single
  // quotes, while `arguments` is left bare so that the shell splits it into words.
  const std::string command = "cd '" + dir.path() + "' && env -u DISPLAY '" TARNIX_BINARY "' " + arguments + " >'" +
                              dir.file("stdout.txt") + "' 2>'" + dir.file("stderr.txt") + "'";
  ProgramRun run;
  const int raw = std::system(command.c_str());
  // std::system returns a wait status, not the exit code, so the code has to be taken out with the
  // macros: on Linux an exit code of 1 arrives as 256.
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  run.out = readWholeFile(dir.file("stdout.txt"));
  run.err = readWholeFile(dir.file("stderr.txt"));
  return run;
}

// Drops the trailing line breaks, then returns what follows the last one left: "a\nb\n" gives "b".
// Text without a line break comes back whole, and empty text stays empty.
std::string lastLine(const std::string& text) {
  std::string trimmed = text;
  while (!trimmed.empty() && trimmed.back() == '\n')
    trimmed.pop_back();
  return trimmed.substr(trimmed.rfind('\n') == std::string::npos ? 0 : trimmed.rfind('\n') + 1);
}

// (method, timestep) -> number of lines with two or more points, computed in this process.
std::map<std::pair<long, long>, long> expectedCells(const TempDir& dir, const std::string& name,
                                                    const std::vector<std::pair<std::string, std::string>>& sets) {
  // The computation works on the shared `framework`, so it is reset here before the settings are
  // applied and again before returning. Without the second reset, this case's dsep would carry
  // over into later tests.
  framework.restoreDefaults();
  std::string error;
  for (const auto& [field, value] : sets)
    EXPECT_TRUE(setFrameworkField(framework, field, value, error)) << error;
  // The dataset path is looked up from the working directory, as the program does after its cd.
  // The object has to stay alive until the load is done.
  ScopedWorkingDirectory cwd(dir.path());
  char path[kPathBufferSize];
  EXPECT_TRUE(formatDatasetPath(name.c_str(), path));
  framework.loadDataset(path);
  // The count comes from the dataset just loaded, so this belongs between the load and the
  // computation.
  framework.timeStepCount = framework.dataset->stepCount;
  computeStreamlines();
  // A key appears only once a line is counted under it. A method and step without lines is thus
  // absent, just as in cellsInFile, and the two maps can be compared directly.
  std::map<std::pair<long, long>, long> cells;
  const std::pair<long, const std::vector<std::unique_ptr<StreamlineSet>>*> lists[] = {
      {10, &framework.streamlines->eulerSets},
      {20, &framework.streamlines->rungeKuttaSets},
      {30, &framework.streamlines->evenlySpacedSets}};
  for (const auto& [method, list] : lists) {
    for (std::size_t t = 0; t < list->size(); ++t) {
      for (const Streamline* line : (*list)[t]->lines) {
        // The same limit as the export's: a line with fewer than two points gets no cell. The
        // index t starts at 0 and the file's time steps at 1, hence the + 1 in the key.
        if (line->points.size() >= 2)
          ++cells[{method, static_cast<long>(t) + 1}];
      }
    }
  }
  framework.restoreDefaults();
  return cells;
}

// Cell c of the polylines belongs to entry c of each cell array. at() throws when an array is
// missing, so a file without `method` or `timestep` cannot pass as an empty one.
std::map<std::pair<long, long>, long> cellsInFile(const VtkPolylines& vtk) {
  std::map<std::pair<long, long>, long> cells;
  for (std::size_t c = 0; c < vtk.lines.size(); ++c)
    ++cells[{vtk.cellArrays.at("method")[c], vtk.cellArrays.at("timestep")[c]}];
  return cells;
}

class ExportE2E : public ::testing::Test {
protected:
  void SetUp() override {
    fs::create_directories(dir.file("dat"));
    // The tests below rely on this dataset having three time steps: nine pairs of method and step,
    // keys such as {10, 3}, and 3 as the largest `timestep`.
    writeRotation(dir.file("dat/rotation"), 40, 10.0f, 3);
  }
  TempDir dir;
};

TEST_F(ExportE2E, WritesTheStreamlinesOfEveryStepAndMethod) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> sets;
  };
  const Case cases[] = {{"defaults", {}}, {"dsep 0.3", {{"dsep", "0.3"}, {"dtest", "0.25"}}}};
  // Empty at first, so the comparison at the end of the loop says something from the second case
  // on, when it holds the counts of the default spacing.
  std::map<std::pair<long, long>, long> previous;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string arguments = "--load rotation --export-streamlines out.vtk";
    for (const auto& [field, value] : c.sets)
      arguments += " --set " + field + "=" + value;
    const ProgramRun run = runTarnix(dir, arguments);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("written to 'out.vtk'"), std::string::npos) << run.out;

    VtkPolylines vtk;
    std::string error;
    ASSERT_TRUE(readVtkPolylines(dir.file("out.vtk"), vtk, error)) << error;
    EXPECT_EQ(vtk.title, "tarnix streamlines of rotation");
    const auto cells = cellsInFile(vtk);
    EXPECT_EQ(cells, expectedCells(dir, "rotation", c.sets));
    // All three methods in all three steps, in set order.
    EXPECT_EQ(cells.size(), 9u);
    for (std::size_t k = 1; k < vtk.lines.size(); ++k) {
      // Pairs compare by method first and then by time step, so (10, 3) comes before (20, 1). That
      // is the file's order: all steps of one method before the next method.
      const auto before = std::make_pair(vtk.cellArrays["method"][k - 1], vtk.cellArrays["timestep"][k - 1]);
      const auto here = std::make_pair(vtk.cellArrays["method"][k], vtk.cellArrays["timestep"][k]);
      ASSERT_LE(before, here) << "cell " << k;
      if (before == here) {
        // Within one set the indices must rise but may skip numbers, because lines that are too
        // short are left out and the others keep their index.
        ASSERT_LT(vtk.cellArrays["line"][k - 1], vtk.cellArrays["line"][k]);
      }
    }
    EXPECT_NE(cells, previous); // the --set reached the computation
    previous = cells;
  }
}

TEST_F(ExportE2E, FailuresExitNonZeroWithOneLineAndWriteNothing) {
  // A dataset folder that exists but holds no time step, so that loading it fails for a different
  // reason than a missing folder.
  fs::create_directories(dir.file("dat/empty"));
  fs::create_directories(dir.file("sub"));
  struct Case {
    const char* name;
    std::string arguments;
    std::string message;
  };
  const Case cases[] = {
      {"missing dataset", "--load nothing --export-streamlines out.vtk", "tarnix: no dataset 'nothing'"},
      {"no time steps", "--load empty --export-streamlines out.vtk", "has no time step"},
      {"unwritable file", "--load rotation --export-streamlines missing/out.vtk", "cannot write 'missing/out.vtk'"},
      {"file is a directory", "--load rotation --export-streamlines sub.vtk/", "takes a file name ending in .vtk"},
      {"bad field", "--load rotation --export-streamlines out.vtk --set dsep=abc", "tarnix: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ProgramRun run = runTarnix(dir, c.arguments);
    EXPECT_NE(run.status, 0);
    // Only the last line is compared, as other messages may come before the reason for the
    // failure.
    EXPECT_NE(lastLine(run.err).find(c.message), std::string::npos) << run.err;
    // rfind with position 0 can match only at the start, which makes this a test for the prefix.
    EXPECT_EQ(lastLine(run.err).rfind("tarnix: ", 0), 0u) << run.err;
    EXPECT_FALSE(fs::exists(dir.file("out.vtk")));
  }
}

// A spacing the placement refuses (dtest above dsep, or lines that would not fit the memory budget
// over all time steps, which names the smallest dsep that fits) leaves the evenly spaced lines out
// and says why; the Euler and Runge-Kutta lines are still written.
TEST_F(ExportE2E, RefusedSpacingStillExportsEulerAndRungeKutta) {
  struct Case {
    const char* name;
    std::string settings;
    // Fragments and not whole messages: the computed amounts between and after them are not
    // pinned.
    std::vector<std::string> messages;
  };
  const Case cases[] = {
      {"dtest above dsep",
       " --set dtest=0.9",
       {"Evenly spaced streamlines not placed: dtest (0.9) must not be larger than dsep (0.6)."}},
      {"over the memory budget",
       " --set dsep=0.0001 --set dtest=0.00005",
       {"Evenly spaced streamlines not placed: dsep 0.0001 needs about ",
        "for 3 time steps, more than the 512 MB budget; the smallest dsep that fits is "}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(dir.file("out.vtk")); // each case reads only what it wrote
    // `settings` is appended as it stands, so each one has to begin with a space.
    const ProgramRun run = runTarnix(dir, "--load rotation --export-streamlines out.vtk" + c.settings);
    // A refused spacing is no failure of the export: the status stays 0 and the reason goes to
    // standard error.
    ASSERT_EQ(run.status, 0) << run.err;
    for (const std::string& message : c.messages)
      EXPECT_NE(run.err.find(message), std::string::npos) << run.err;
    VtkPolylines vtk;
    std::string error;
    ASSERT_TRUE(readVtkPolylines(dir.file("out.vtk"), vtk, error)) << error;
    const auto cells = cellsInFile(vtk);
    // count() looks the key up without adding it. The checks after it use step 3, the last one, to
    // show that the other two methods were written through to the end.
    EXPECT_EQ(cells.count({30, 1}), 0u);
    EXPECT_GT(cells.at({10, 3}), 5);
    EXPECT_GT(cells.at({20, 3}), 5);
  }
}

TEST_F(ExportE2E, LineStepsLengthensTheEvenlySpacedLines) {
  // Exports with the given extra settings and returns the number of points in the longest evenly
  // spaced line (method 30), or 0 when there is none. Each call reads out.vtk before the next call
  // replaces it.
  auto longest = [&](const std::string& set) {
    const ProgramRun run =
        runTarnix(dir, "--load rotation --export-streamlines out.vtk --set dsep=1 --set dtest=0.5" + set);
    EXPECT_EQ(run.status, 0) << run.err;
    VtkPolylines vtk;
    std::string error;
    EXPECT_TRUE(readVtkPolylines(dir.file("out.vtk"), vtk, error)) << error;
    std::size_t points = 0;
    for (std::size_t c = 0; c < vtk.lines.size(); ++c) {
      if (vtk.cellArrays.at("method")[c] == 30)
        points = std::max(points, vtk.lines[c].size());
    }
    return points;
  };
  // 101 fits the default lineSteps of 50: 50 steps each way and the starting point, 2 * 50 + 1.
  // With 400 the same sum allows 801, so the longest line has to pass 101.
  EXPECT_LE(longest(""), 101u);
  EXPECT_GT(longest(" --set lineSteps=400"), 101u);
  const ProgramRun refused = runTarnix(dir, "--load rotation --export-streamlines out.vtk --set lineSteps=5000");
  EXPECT_NE(refused.status, 0);
  EXPECT_NE(refused.err.find("lineSteps must be between 1 and 1000"), std::string::npos) << refused.err;
}

// The file opens in VTK's own reader (Debian's python3-vtk9, which scripts/setup installs).
TEST_F(ExportE2E, OpensInTheVtkReader) {
  // A missing reader fails the test and does not skip it. The full path picks the system's Python,
  // for which the Debian package is installed, whatever comes first in PATH.
  ASSERT_EQ(std::system("/usr/bin/python3 -c 'import vtkmodules.vtkIOLegacy' >/dev/null 2>&1"), 0)
      << "python3-vtk9 is not installed (scripts/setup installs it)";
  ASSERT_EQ(runTarnix(dir, "--load rotation --export-streamlines out.vtk").status, 0);
  VtkPolylines ours;
  std::string error;
  ASSERT_TRUE(readVtkPolylines(dir.file("out.vtk"), ours, error)) << error;
  const std::string script = dir.file("read.py");
  {
    // The stream lives in its own block so that the script is flushed and closed before Python
    // opens it.
    std::ofstream py(script);
    py << "import sys\n"
          "from vtkmodules.vtkIOLegacy import vtkPolyDataReader\n"
          "r = vtkPolyDataReader()\n"
          "r.SetFileName(sys.argv[1])\n"
          "r.Update()\n"
          "d = r.GetOutput()\n"
          "c = d.GetCellData()\n"
          "m = c.GetArray('method')\n"
          "t = c.GetArray('timestep')\n"
          "l = c.GetArray('line')\n"
          "print(d.GetNumberOfPoints(), d.GetNumberOfLines(), d.GetNumberOfCells(),\n"
          "      m.GetDataTypeAsString(), sum(1 for i in range(m.GetNumberOfTuples()) if m.GetValue(i) == 30),\n"
          "      int(t.GetRange()[1]), int(l.GetRange()[1]))\n";
  }
  // Errors go to the same file as the output, so a Python traceback appears in the message when
  // the run fails.
  const std::string command =
      "/usr/bin/python3 '" + script + "' '" + dir.file("out.vtk") + "' >'" + dir.file("py.txt") + "' 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << readWholeFile(dir.file("py.txt"));
  long evenly = 0, lastLineIndex = 0;
  for (std::size_t c = 0; c < ours.lines.size(); ++c) {
    if (ours.cellArrays["method"][c] == 30)
      ++evenly;
    lastLineIndex = std::max(lastLineIndex, ours.cellArrays["line"][c]);
  }
  // Follows the order of the script's print: points, lines, cells, array type, evenly spaced
  // cells, largest time step, largest line index. The number of lines stands twice because the
  // file holds no cells besides polylines. Python's print puts single spaces between the values
  // and a line break at the end, so the texts can be compared whole.
  const std::string expected = std::to_string(ours.points.size()) + " " + std::to_string(ours.lines.size()) + " " +
                               std::to_string(ours.lines.size()) + " int " + std::to_string(evenly) + " 3 " +
                               std::to_string(lastLineIndex) + "\n";
  EXPECT_EQ(readWholeFile(dir.file("py.txt")), expected);
}

} // namespace
