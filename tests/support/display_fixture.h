#pragma once

// A real display window for the GL tests of the frame, the textures and the screenshots: created
// once per test program in a temporary working directory that holds the program's shaders, with
// the Framework defaults restored before every test. Frames are drawn into the back buffer and
// read from there (after a swap, Mesa's front buffer reads back empty).

#include <GL/glew.h>
#include <GL/freeglut.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "compute/step_schedule.h"
#include "dataset/dataset_writer.h"
#include "display/display_window.h"
#include "display/frame_loop.h"
#include "display/recompute.h"
#include "gpu/shader_program.h"
#include "render/frame.h"
#include "state/framework.h"
#include "state/world_layout.h"
#include "tests/support/fixture.h"

struct Rgb {
  int r = 0, g = 0, b = 0;
  int brightest() const { return std::max(r, std::max(g, b)); }
};

class DisplayFixture : public ::testing::Test {
protected:
  static constexpr int kWidth = 800;
  static constexpr int kHeight = 600;
  inline static TempDir* work = nullptr;
  inline static ShaderProgram* shader = nullptr;
  inline static int windowId = 0;

  static void copyShaders(const std::string& dir) {
    namespace fs = std::filesystem;
    fs::create_directories(fs::path(dir) / "shaders");
    for (const char* name : {"shader.vert", "shader.frag"}) {
      fs::copy_file(fs::path(TARNIX_SOURCE_DIR) / "shaders" / name, fs::path(dir) / "shaders" / name,
                    fs::copy_options::overwrite_existing);
    }
  }

  static void SetUpTestSuite() {
    work = new TempDir;
    copyShaders(work->path());
    ScopedWorkingDirectory cwd(work->path());
    framework.restoreDefaults();
    ASSERT_EQ(createDisplayWindow(), 0);
    for (int k = 0; k < 5; ++k)
      glutMainLoopEvent();
    shader = framework.shaderProgram;
    windowId = framework.windowId;
  }

  static void TearDownTestSuite() {
    delete work;
    work = nullptr;
  }

  void SetUp() override {
    ASSERT_NE(shader, nullptr);
    framework.restoreDefaults();
    framework.shaderProgram = shader;
    framework.windowId = windowId;
    framework.displayReady = true;
    framework.showArrows = false;
    framework.showFps = false;
    framework.showBackground = true;
    framework.animate = false;
    // The camera these tests place their pixels by: the eye above the domain's centre at twice its
    // whole extent (the fit has tests of its own).
    framework.fitView = false;
    cwd_.emplace(work->path());
    glutSetWindow(windowId);
    reshape(kWidth, kHeight);
  }

  void TearDown() override {
    cwd_.reset();
    framework.restoreDefaults();
  }

  // Writes dat/<name> as `layout` says (dir is filled in), loads it and recomputes the display.
  void load(const std::string& name, DatasetLayout layout) {
    std::filesystem::create_directories(work->file("dat"));
    layout.dir = work->file("dat/" + name);
    ASSERT_TRUE(writeDataset(layout));
    ASSERT_TRUE(framework.loadDataset(("dat/" + name + "/").c_str()));
    recompute();
    waitForStepWork(); // the load has finished computing every time step
  }

  // 21 x 11 vertices on 0..10 x 0..5; pressure = x, temperature = y; `steps` time steps.
  static DatasetLayout rampLayout(int steps = 1) {
    DatasetLayout layout;
    layout.sizeI = 21;
    layout.sizeJ = 11;
    layout.steps = steps;
    layout.position = [](int i, int j, float& x, float& y) {
      x = 0.5f * static_cast<float>(i);
      y = 0.5f * static_cast<float>(j);
    };
    layout.record = [](int, int i, int j, float* r) {
      r[0] = 1.0f;
      r[1] = 0.0f;
      r[2] = 0.0f;
      r[3] = 0.5f * static_cast<float>(i);
      r[4] = 0.5f * static_cast<float>(j);
    };
    return layout;
  }

  // Draws the current state and reads the back buffer, bottom row first.
  std::vector<unsigned char> readFrame() {
    drawFrame();
    glFinish();
    const int width = framework.windowWidth;
    const int height = framework.windowHeight;
    std::vector<unsigned char> rgba(static_cast<std::size_t>(width) * height * 4);
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    return rgba;
  }

  static Rgb pixel(const std::vector<unsigned char>& rgba, int x, int y) {
    const std::size_t k = 4 * (static_cast<std::size_t>(y) * framework.windowWidth + x);
    return {rgba[k], rgba[k + 1], rgba[k + 2]};
  }

  // The window pixel of data point (x, y), by the matrices of the frame just drawn.
  static std::pair<int, int> project(float x, float y, float cx, float cy) {
    GLdouble model[16], projection[16];
    GLint viewport[4];
    glGetDoublev(GL_MODELVIEW_MATRIX, model);
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    glGetIntegerv(GL_VIEWPORT, viewport);
    Point3 p = worldPosition(x, y, cx, cy);
    GLdouble wx = 0, wy = 0, wz = 0;
    gluProject(p.x, p.y, p.z, model, projection, viewport, &wx, &wy, &wz);
    return {static_cast<int>(wx), static_cast<int>(wy)};
  }

  // The colour at data point (x, y) of the 0..10 x 0..5 ramp domain.
  static Rgb at(const std::vector<unsigned char>& rgba, float x, float y) {
    auto [px, py] = project(x, y, 5.0f, 2.5f);
    return pixel(rgba, px, py);
  }

private:
  std::optional<ScopedWorkingDirectory> cwd_;
};
