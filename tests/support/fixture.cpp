/*
 * Gives tests a disposable place to run and small flow datasets with known values. The directory
 * classes undo in their destructors what their constructors did, and the fixtures build on them to
 * reset the shared global framework around each test. The dataset writers describe a grid through
 * two callbacks, one for positions and one for records, and hand that layout to writeDataset.
 */
#include "tests/support/fixture.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "state/framework.h"

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "tarnix-test-XXXXXX").string();
  // mkdtemp overwrites the X's in place, so it needs a writable buffer; its result points into
  // pattern and is copied before that goes.
  char* made = ::mkdtemp(pattern.data());
  if (made == nullptr)
    throw std::runtime_error("cannot create a temporary directory");
  path_ = made;
}

TempDir::~TempDir() {
  // The error_code overload keeps a filesystem error from being thrown out of the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

ScopedWorkingDirectory::ScopedWorkingDirectory(const std::string& dir) {
  previous_ = std::filesystem::current_path().string();
  std::filesystem::current_path(dir);
}

ScopedWorkingDirectory::~ScopedWorkingDirectory() {
  std::error_code ignored;
  std::filesystem::current_path(previous_, ignored);
}

void FrameworkTest::SetUp() {
  framework.restoreDefaults();
}
void FrameworkTest::TearDown() {
  framework.restoreDefaults();
}

void DatasetFolderTest::SetUp() {
  std::filesystem::create_directories(datFolder());
  inside_ = std::make_unique<ScopedWorkingDirectory>(root_.path());
  // The Framework takes its dat/ folder from the working directory it starts in.
  FrameworkTest::SetUp();
  framework.controlPanel = &silentView_;
}

void DatasetFolderTest::TearDown() {
  // Leaving the folder first means the defaults are restored from the original working directory.
  inside_.reset();
  FrameworkTest::TearDown();
}

DatasetLayout writeUniformFlow(const std::string& dir, int nx, int ny, float width, float height, float u, float v,
                               int steps, const std::string& base) {
  DatasetLayout layout;
  layout.dir = dir;
  layout.base = base;
  layout.sizeI = nx;
  layout.sizeJ = ny;
  layout.steps = steps;
  // Needs nx and ny of at least 2, as the spacing divides by nx - 1 and ny - 1; 10 vertices over
  // width 9 lie at 0, 1, ..., 9.
  layout.position = [=](int i, int j, float& x, float& y) {
    x = width * static_cast<float>(i) / static_cast<float>(nx - 1);
    y = height * static_cast<float>(j) / static_cast<float>(ny - 1);
  };
  layout.record = [=](int, int i, int j, float* r) {
    r[0] = u;
    r[1] = v;
    r[2] = 0.0f;
    r[3] = width * static_cast<float>(i) / static_cast<float>(nx - 1);
    r[4] = height * static_cast<float>(j) / static_cast<float>(ny - 1);
  };
  EXPECT_TRUE(writeDataset(layout)) << "cannot write fixture dataset in " << dir;
  return layout;
}

DatasetLayout writeRotation(const std::string& dir, int n, float size, int steps, const std::string& base) {
  DatasetLayout layout;
  layout.dir = dir;
  layout.base = base;
  layout.sizeI = n;
  layout.sizeJ = n;
  layout.steps = steps;
  const float c = size * 0.5f;
  layout.position = [=](int i, int j, float& x, float& y) {
    x = size * static_cast<float>(i) / static_cast<float>(n - 1);
    y = size * static_cast<float>(j) / static_cast<float>(n - 1);
  };
  // With n = 5 and size = 4, c is 2, so vertex (4, 2) gets velocity (0, 2, 0), squared radius 4
  // and last scalar 4.
  layout.record = [=](int, int i, int j, float* r) {
    float x = size * static_cast<float>(i) / static_cast<float>(n - 1);
    float y = size * static_cast<float>(j) / static_cast<float>(n - 1);
    r[0] = -(y - c);
    r[1] = x - c;
    r[2] = 0.0f;
    r[3] = (x - c) * (x - c) + (y - c) * (y - c);
    r[4] = x;
  };
  EXPECT_TRUE(writeDataset(layout)) << "cannot write fixture dataset in " << dir;
  return layout;
}

std::string readWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  // An empty or unopened file inserts nothing and sets failbit on out, yet str() still returns an
  // empty string.
  out << in.rdbuf();
  return out.str();
}
