// Off-screen pictures: a 3840 x 2160 picture has that size and shows what an 800 x 600 window
// shows, scaled. Its own test program: once the framebuffer object is bound it stays bound.

#include <IL/il.h>

#include <cmath>

#include "display/offscreen.h"
#include "render/screenshot.h"
#include "tests/support/display_fixture.h"

namespace {

using OffscreenGlTest = DisplayFixture;

std::vector<unsigned char> readPixels(int width, int height) {
  drawFrame();
  glFinish();
  std::vector<unsigned char> rgba(static_cast<std::size_t>(width) * height * 4);
  GLint framebuffer = 0;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
  glReadBuffer(framebuffer != 0 ? GL_COLOR_ATTACHMENT0 : GL_BACK);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  return rgba;
}

TEST_F(OffscreenGlTest, SizesBeyondTheGlAreRefusedInOneLine) {
  const OffscreenLimits limits = queryOffscreenLimits();
  ASSERT_GT(limits.maxRenderbufferSize, 0);
  std::string reason;
  EXPECT_FALSE(offscreenSizeFits(limits.maxRenderbufferSize + 1, 100, limits, reason));
  EXPECT_NE(reason.find("exceeds what this GL can draw"), std::string::npos) << reason;
  EXPECT_EQ(reason.find('\n'), std::string::npos);
  EXPECT_FALSE(offscreenSizeFits(0, 100, limits, reason));
  EXPECT_TRUE(offscreenSizeFits(3840, 2160, limits, reason)) << reason;
}

TEST_F(OffscreenGlTest, A4kPictureIsTheWindowsPictureScaled) {
  framework.colormap = "viridis";
  load("ramp", rampLayout());
  framework.zoom = 0.8f;
  const auto small = readPixels(kWidth, kHeight);

  std::string reason;
  ASSERT_TRUE(beginOffscreen(3840, 2160, reason)) << reason;
  EXPECT_EQ(framework.windowWidth, 3840);
  EXPECT_EQ(framework.windowHeight, 2160);
  const auto large = readPixels(3840, 2160);

  // The vertical field of view is fixed: a window pixel covers 3.6 x 3.6 pixels of the picture,
  // around the same centre (the wider picture shows more at the sides).
  const double scale = 2160.0 / kHeight;
  long total = 0, sum = 0, far = 0;
  for (int y = 0; y < kHeight; y += 2) {
    for (int x = 0; x < kWidth; x += 2) {
      const int bx = static_cast<int>((x + 0.5 - kWidth / 2.0) * scale + 3840 / 2.0);
      const int by = static_cast<int>((y + 0.5 - kHeight / 2.0) * scale + 2160 / 2.0);
      for (int c = 0; c < 3; ++c) {
        const int a = small[4 * (static_cast<std::size_t>(y) * kWidth + x) + c];
        const int b = large[4 * (static_cast<std::size_t>(by) * 3840 + bx) + c];
        sum += std::abs(a - b);
        far += std::abs(a - b) > 60 ? 1 : 0;
        ++total;
      }
    }
  }
  // Only edges (the domain's border, letters, tick marks) may differ by more than a little.
  EXPECT_LT(static_cast<double>(sum) / total, 3.0);
  EXPECT_LT(static_cast<double>(far) / total, 0.01);

  // The screenshot of an off-screen picture has its size.
  ASSERT_TRUE(saveScreenshotTo(work->file("large.png").c_str(), true));
  ILuint image = 0;
  ilGenImages(1, &image);
  ilBindImage(image);
  ASSERT_TRUE(ilLoadImage(work->file("large.png").c_str()));
  EXPECT_EQ(ilGetInteger(IL_IMAGE_WIDTH), 3840);
  EXPECT_EQ(ilGetInteger(IL_IMAGE_HEIGHT), 2160);
  ilDeleteImages(1, &image);
}

} // namespace
