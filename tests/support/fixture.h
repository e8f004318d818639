#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "dataset/dataset_writer.h"
#include "state/framework.h"

// A fresh temporary directory, removed with everything in it when the object goes.
class TempDir {
public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
  std::string path_;
};

// Runs with the working directory changed to `dir` until the object goes.
class ScopedWorkingDirectory {
public:
  explicit ScopedWorkingDirectory(const std::string& dir);
  ~ScopedWorkingDirectory();

private:
  std::string previous_;
};

// Restores the Framework defaults before each test, as if the program had just started.
class FrameworkTest : public ::testing::Test {
protected:
  void SetUp() override;
  void TearDown() override;
};

// A control panel whose log shows nothing: with it in place the Framework's log lines stay off the
// error stream, which then carries only what the code under test prints itself.
class SilentLogView : public LogView {
public:
  void showLog(const std::string&) override {}
};

// A FrameworkTest run inside a fresh temporary directory holding an empty dat/ folder, as the
// program runs beside its datasets (framework.datDirectory is that folder), with the log going to
// a SilentLogView.
class DatasetFolderTest : public FrameworkTest {
protected:
  void SetUp() override;
  void TearDown() override;
  std::string datFolder() const { return root_.file("dat"); }

  TempDir root_;
  SilentLogView silentView_;

private:
  std::unique_ptr<ScopedWorkingDirectory> inside_;
};

// Small datasets written into `dir` (which must exist or be creatable); each returns its layout
// after writing. All use two scalar channels: pressure and temperature.
//  uniformFlow: nx x ny vertices on 0..width x 0..height, velocity (u, v, 0) everywhere,
//  pressure = x, temperature = y.
DatasetLayout writeUniformFlow(const std::string& dir, int nx, int ny, float width, float height, float u, float v,
                               int steps = 1, const std::string& base = "data");

// Solid-body rotation about the centre of 0..size x 0..size: velocity (-(y - c), x - c, 0).
DatasetLayout writeRotation(const std::string& dir, int n, float size, int steps = 1, const std::string& base = "data");

// Reads a whole file; empty when it does not exist.
std::string readWholeFile(const std::string& path);
