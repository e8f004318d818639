// Screenshots of a real display window: the size after a resize, an upright picture equal to
// what the window shows, the numbered names, and a file that cannot be written.

#include <IL/il.h>
#include <unistd.h>

#include <thread>

#include "render/screenshot.h"
#include "tests/support/display_fixture.h"

namespace {

struct Image {
  int width = 0;
  int height = 0;
  std::vector<unsigned char> rgba; // top row first, as the file stores it
};

// Reads a PNG in file order (top row first), without DevIL's origin conversion.
Image readPng(const std::string& path) {
  Image image;
  const bool originSet = ilIsEnabled(IL_ORIGIN_SET) == IL_TRUE;
  ilDisable(IL_ORIGIN_SET);
  ILuint name = 0;
  ilGenImages(1, &name);
  ilBindImage(name);
  if (ilLoadImage(path.c_str()) && ilConvertImage(IL_RGBA, IL_UNSIGNED_BYTE)) {
    image.width = ilGetInteger(IL_IMAGE_WIDTH);
    image.height = ilGetInteger(IL_IMAGE_HEIGHT);
    image.rgba.resize(static_cast<std::size_t>(image.width) * image.height * 4);
    ilCopyPixels(0, 0, 0, image.width, image.height, 1, IL_RGBA, IL_UNSIGNED_BYTE, image.rgba.data());
    if (ilGetInteger(IL_IMAGE_ORIGIN) == IL_ORIGIN_LOWER_LEFT)
      image = {}; // not in file order
  }
  ilBindImage(0);
  ilDeleteImages(1, &name);
  if (originSet)
    ilEnable(IL_ORIGIN_SET);
  return image;
}

// Resizes the window through GLUT and waits until its reshape callback has reported the size.
bool resizeWindow(int width, int height) {
  glutReshapeWindow(width, height);
  for (int k = 0; k < 200; ++k) {
    glutMainLoopEvent();
    if (framework.windowWidth == width && framework.windowHeight == height)
      return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

class ScreenshotGlTest : public DisplayFixture {
protected:
  void TearDown() override {
    resizeWindow(kWidth, kHeight);
    DisplayFixture::TearDown();
  }
};

TEST_F(ScreenshotGlTest, AfterAResizeTheScreenshotIsAnUprightPictureOfTheWindow) {
  load("ramp", rampLayout());
  framework.backgroundChannel = 30; // temperature = y: bright at the bottom, dark at the top
  glutDisplayFunc([] {});           // frames only when the test draws them
  ASSERT_TRUE(resizeWindow(640, 480));
  TempDir shots;
  ScopedWorkingDirectory cwd(shots.path());

  testing::internal::CaptureStdout();
  saveScreenshot();
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("- Saving screenshot to 'MevraFramework0000.png' ...\n"), std::string::npos) << out;
  EXPECT_NE(out.find("- Screenshot saved.\n"), std::string::npos) << out;

  const Image png = readPng(shots.file("MevraFramework0000.png"));
  ASSERT_EQ(png.width, 640);
  ASSERT_EQ(png.height, 480);
  const auto window = readFrame(); // bottom row first
  // Every row of the file is the window's row counted from the top.
  std::size_t differing = 0;
  for (int row = 0; row < 480; ++row) {
    const unsigned char* file = &png.rgba[static_cast<std::size_t>(row) * 640 * 4];
    const unsigned char* shown = &window[static_cast<std::size_t>(479 - row) * 640 * 4];
    for (int k = 0; k < 640 * 4; k += 4) {
      if (file[k] != shown[k] || file[k + 1] != shown[k + 1] || file[k + 2] != shown[k + 2])
        ++differing;
      EXPECT_EQ(file[k + 3], 255) << "opaque";
    }
  }
  EXPECT_EQ(differing, 0u);
  // Not black, and upright: the bright bottom of the domain lies below its dark top in the file.
  auto [bx, by] = project(5, 0.3f, 5, 2.5f);
  auto [tx, ty] = project(5, 4.7f, 5, 2.5f);
  EXPECT_GT(png.rgba[(static_cast<std::size_t>(479 - by) * 640 + bx) * 4], 225);
  EXPECT_LT(png.rgba[(static_cast<std::size_t>(479 - ty) * 640 + tx) * 4], 30);

  testing::internal::CaptureStdout();
  saveScreenshot();
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(::access("MevraFramework0001.png", F_OK), 0);
  glutDisplayFunc(render);
}

TEST_F(ScreenshotGlTest, AFileThatCannotBeWrittenIsReportedAndNoneIsLeft) {
  load("ramp2", rampLayout());
  TempDir shots;
  const std::string target = shots.file("missing/shot.png");
  testing::internal::CaptureStderr();
  EXPECT_FALSE(saveScreenshotTo(target.c_str(), true));
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("Unable to save image"), std::string::npos) << err;
  EXPECT_NE(::access(target.c_str(), F_OK), 0);

  // An existing file is replaced only when asked to.
  const std::string existing = shots.file("shot.png");
  ASSERT_TRUE(saveScreenshotTo(existing.c_str(), true));
  testing::internal::CaptureStderr();
  EXPECT_FALSE(saveScreenshotTo(existing.c_str(), false));
  EXPECT_NE(testing::internal::GetCapturedStderr().find("Unable to save image"), std::string::npos);
  EXPECT_TRUE(saveScreenshotTo(existing.c_str(), true));
}

} // namespace
