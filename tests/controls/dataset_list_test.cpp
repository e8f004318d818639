/*
 * Checks the way from the dat directory to a loaded dataset, and the redirection of std::cout that
 * captures a load's trace in a file. fillDatasetList reads the directory once into the Framework,
 * findDatasetEntry turns a name into an index, and loadDatasetEntry takes that index and loads the
 * dataset or leaves the current one in place. The tests work in temporary directories and change
 * state of the whole process, the working directory and the buffer of std::cout, so the fixtures
 * have to put both back.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "controls/dataset_list.h"
#include "controls/dataset_load.h"
#include "controls/stdout_redirect.h"
#include "dataset/dataset.h"
#include "state/framework.h"
#include "tests/support/fixture.h"

namespace fs = std::filesystem;

namespace {

// The temporary stream closes at the end of the statement, so the file is complete before the next
// line runs. Its directory must exist already.
void touch(const std::string& path) {
  std::ofstream(path) << "x";
}

// Keeps the order of the list, so comparing the result checks the sorting as well.
std::vector<std::string> entryNames(const Framework& fw) {
  std::vector<std::string> names;
  for (const DatasetEntry& entry : fw.datasetEntries)
    names.push_back(entry.name);
  return names;
}

class DatasetList : public FrameworkTest {
protected:
  void SetUp() override {
    // The order matters: the base fixture comes first, then the change of directory, and the
    // defaults last because they are taken relative to it.
    FrameworkTest::SetUp();
    cwd_ = std::make_unique<ScopedWorkingDirectory>(dir_.path());
    framework.restoreDefaults(); // datDirectory below the temporary directory
  }
  void TearDown() override {
    // Leaves the temporary directory before dir_ is destroyed, which happens after TearDown.
    cwd_.reset();
    FrameworkTest::TearDown();
  }
  TempDir dir_;
  std::unique_ptr<ScopedWorkingDirectory> cwd_;
};

// Plain files are listed as well as directories, and ".ini" excludes a name even in the middle, as
// in "old.ini.bak". The result is sorted: vortex is created first but comes last.
TEST_F(DatasetList, ListsEveryEntryButIniNamesNumberedFromOne) {
  fs::create_directories("dat/vortex");
  fs::create_directories("dat/cavity");
  touch("dat/settings.ini");
  touch("dat/old.ini.bak");
  touch("dat/notes.txt");
  fillDatasetList(framework);
  EXPECT_TRUE(framework.datasetListFilled);
  EXPECT_EQ(entryNames(framework), (std::vector<std::string>{"cavity", "notes.txt", "vortex"}));
  for (std::size_t k = 0; k < framework.datasetEntries.size(); ++k) {
    EXPECT_EQ(framework.datasetEntries[k].number, static_cast<int>(k) + 1);
  }
  // Filled once per process: a directory added later is not listed.
  fs::create_directories("dat/later");
  fillDatasetList(framework);
  EXPECT_EQ(framework.datasetEntries.size(), 3u);
  // The result is an index from zero, while the entry's number starts at one: vortex has index 2
  // and number 3. An unknown name gives -1.
  EXPECT_EQ(findDatasetEntry(framework, "vortex"), 2);
  EXPECT_EQ(findDatasetEntry(framework, "later"), -1);
}

// A missing directory still counts as filled.
TEST_F(DatasetList, MissingDatDirectoryGivesAnEmptyFilledList) {
  fillDatasetList(framework);
  EXPECT_TRUE(framework.datasetListFilled);
  EXPECT_TRUE(framework.datasetEntries.empty());
}

TEST_F(DatasetList, NamesTooLongForADatasetPathAreLeftOutAndLogged) {
  std::string longName(251, 'a'); // "dat/" + name + "/" would need 257 bytes with its NUL
  // A name of 251 bytes is below the 255 that common file systems allow, so the directory can be
  // created and it is the list that leaves it out.
  fs::create_directories("dat/" + longName);
  fs::create_directories("dat/" + std::string(249, 'b')); // fits exactly: 254 characters
  fillDatasetList(framework);
  ASSERT_EQ(framework.datasetEntries.size(), 1u);
  EXPECT_EQ(framework.datasetEntries[0].name, std::string(249, 'b'));
  EXPECT_NE(framework.logText.find("too long"), std::string::npos);
}

// The two datasets have different step counts, 2 and 3, so the checks prove that the data was
// exchanged along with the path. The stored path ends in a slash.
TEST_F(DatasetList, LoadFormsTheRelativePathOfTheSelectedEntry) {
  fs::create_directories("dat/vortex");
  fs::create_directories("dat/cavity");
  writeRotation("dat/vortex", 8, 4.0f, 3);
  writeUniformFlow("dat/cavity", 6, 6, 2.0f, 2.0f, 1.0f, 0.0f, 2);
  fillDatasetList(framework);
  std::string message;
  EXPECT_EQ(loadDatasetEntry(framework, findDatasetEntry(framework, "cavity"), message), LoadOutcome::Loaded);
  EXPECT_EQ(framework.datasetPath, "dat/cavity/");
  ASSERT_NE(framework.dataset, nullptr);
  EXPECT_EQ(framework.dataset->stepCount, 2);
  EXPECT_EQ(loadDatasetEntry(framework, findDatasetEntry(framework, "vortex"), message), LoadOutcome::Loaded);
  EXPECT_EQ(framework.datasetPath, "dat/vortex/");
  EXPECT_EQ(framework.dataset->stepCount, 3);
}

TEST_F(DatasetList, LoadWithoutSelectionLoadsNothing) {
  fillDatasetList(framework);
  std::string message;
  // This is the value findDatasetEntry returns for an unknown name, so a failed search can be
  // passed straight on.
  EXPECT_EQ(loadDatasetEntry(framework, -1, message), LoadOutcome::NoSelection);
  EXPECT_FALSE(message.empty());
  EXPECT_EQ(framework.dataset, nullptr);
  EXPECT_EQ(framework.datasetPath, "");
}

// Covers two ways to have no time steps: an empty directory and one with a grid but no step data.
// Both must leave dataset, path and colour points as they were.
TEST_F(DatasetList, ALoadWithoutTimeStepsKeepsWhatIsShown) {
  fs::create_directories("dat/vortex");
  fs::create_directories("dat/broken");
  writeRotation("dat/vortex", 8, 4.0f, 2);
  fs::create_directories("dat/empty");
  DatasetLayout gridOnly;
  gridOnly.dir = "dat/broken";
  gridOnly.sizeI = 4;
  gridOnly.sizeJ = 4;
  gridOnly.steps = 0;
  // The header announces five steps while none are written, so the outcome has to depend on the
  // steps found and not on the header.
  gridOnly.headerSteps = 5;
  gridOnly.position = [](int i, int j, float& x, float& y) {
    x = static_cast<float>(i);
    y = static_cast<float>(j);
  };
  gridOnly.record = [](int, int, int, float* r) { r[0] = r[1] = r[2] = r[3] = r[4] = 0.0f; };
  ASSERT_TRUE(writeDataset(gridOnly));
  fillDatasetList(framework);

  std::string message;
  ASSERT_EQ(loadDatasetEntry(framework, findDatasetEntry(framework, "vortex"), message), LoadOutcome::Loaded);
  // Used for comparison only; the Framework keeps ownership. The same address afterwards means
  // that the dataset was not replaced by an equal one.
  Dataset* shown = framework.dataset.get();
  // Placed by hand so that a failed load which cleared the colour bar would be noticed.
  framework.colorPoints.push_back(ControlPoint{255, 0, 0, 255, 40});
  for (const char* name : {"empty", "broken"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(loadDatasetEntry(framework, findDatasetEntry(framework, name), message), LoadOutcome::NoTimeSteps);
    EXPECT_NE(message.find(std::string("dat/") + name + "/"), std::string::npos) << message;
    EXPECT_EQ(message.find('\n'), std::string::npos);
    EXPECT_EQ(framework.dataset.get(), shown);
    EXPECT_EQ(framework.datasetPath, "dat/vortex/");
    EXPECT_EQ(framework.colorPoints.size(), 1u);
  }
}

// std::cout belongs to the whole process, so its buffer is remembered before the test body runs
// and put back even when an assertion ends the test early.
class StdoutRedirect : public ::testing::Test {
protected:
  void TearDown() override { std::cout.rdbuf(original_); }
  std::streambuf* original_ = std::cout.rdbuf();
  TempDir dir_;
};

TEST_F(StdoutRedirect, LoadTraceGoesIntoTheFileAndOutputReturnsAfterwards) {
  std::ostringstream console;
  std::string file = dir_.file("ok.txt");
  std::ofstream(file) << "old content";
  ASSERT_TRUE(redirectStdoutToFile(file.c_str()));
  std::cout << "- Loading grid file" << std::endl;
  // Output returns to a string buffer here, so the test can see what arrives after the
  // redirection. The file is read right afterwards, so its buffered text must have been written
  // out by then.
  restoreStdout(console.rdbuf());
  std::cout << "after";
  EXPECT_EQ(readWholeFile(file), "- Loading grid file\n");
  EXPECT_EQ(console.str(), "after");
}

TEST_F(StdoutRedirect, ASecondRedirectionStartsTheFileAfresh) {
  std::ostringstream console;
  std::string file = dir_.file("ok.txt");
  ASSERT_TRUE(redirectStdoutToFile(file.c_str()));
  // No flush follows, so this text may still sit in the buffer when the second redirection begins;
  // it must not turn up in the new file.
  std::cout << "first load, a long trace that stays buffered";
  ASSERT_TRUE(redirectStdoutToFile(file.c_str()));
  std::cout << "second";
  restoreStdout(console.rdbuf());
  EXPECT_EQ(readWholeFile(file), "second");
}

// A stream without a buffer sets its bad bit, and assigning a real buffer clears the state again.
// The saved buffer is put back before the last check for that reason.
TEST_F(StdoutRedirect, WithoutASavedBufferTheStreamGoesBad) {
  ASSERT_TRUE(redirectStdoutToFile(dir_.file("ok.txt").c_str()));
  restoreStdout(nullptr);
  EXPECT_TRUE(std::cout.bad());
  std::cout.rdbuf(original_);
  EXPECT_TRUE(std::cout.good());
}

TEST_F(StdoutRedirect, CloseLeavesAnEmptyFileAndOutputWhereItWas) {
  std::ostringstream console;
  std::string file = dir_.file("cancel.txt");
  std::ofstream(file) << "from an earlier run";
  // The buffer belongs to a local stream that ends with the test body, so nothing may be printed
  // between that point and TearDown.
  std::cout.rdbuf(console.rdbuf());
  ASSERT_TRUE(createEmptyFile(file.c_str(), console.rdbuf()));
  std::cout << "still here";
  EXPECT_TRUE(fs::exists(file));
  EXPECT_EQ(readWholeFile(file), "");
  EXPECT_EQ(console.str(), "still here");
  // The file can't be opened because its directory does not exist, and std::cout must then stay on
  // the buffer it had.
  EXPECT_FALSE(redirectStdoutToFile(dir_.file("no/such/dir/ok.txt").c_str()));
  EXPECT_EQ(std::cout.rdbuf(), console.rdbuf());
}

} // namespace
