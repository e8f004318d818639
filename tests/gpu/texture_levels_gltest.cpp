// The background texture's smaller levels computed on the processor against the levels the GL
// generates itself (glGenerateMipmap) from the same image: every level of the same size, every
// value within a small fraction of a level of the colour table, for sizes that halve exactly and
// sizes that are odd or one texel thin.

#include <cmath>
#include <vector>

#include "colormap/background.h"
#include "colormap/texture_levels.h"
#include "tests/support/display_fixture.h"

namespace {

using TextureLevelsGlTest = DisplayFixture;

// A value and a has-data flag per texel: a smooth ramp with sharp steps, and texels without data
// (0 and 0) in a band, so that both the filter's weights and the flag's mean are seen.
std::vector<float> testImage(int rows, int texelsPerRow) {
  std::vector<float> image(static_cast<std::size_t>(rows) * static_cast<std::size_t>(texelsPerRow) * 2);
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < texelsPerRow; ++c) {
      float* texel = &image[(static_cast<std::size_t>(r) * static_cast<std::size_t>(texelsPerRow) + c) * 2];
      const bool data = (r * 7 + c * 3) % 11 != 0;
      const float value = 0.5f + 0.4f * std::sin(0.37f * c) * std::cos(0.21f * r) + ((c / 5 + r / 3) % 2 ? 0.1f : 0.0f);
      texel[0] = data ? value : 0.0f;
      texel[1] = data ? 1.0f : 0.0f;
    }
  }
  return image;
}

TEST_F(TextureLevelsGlTest, EveryLevelEqualsTheLevelTheGlGeneratesFromTheSameImage) {
  struct Case {
    int rows;
    int texelsPerRow;
  };
  const Case cases[] = {{250, 250}, {64, 32}, {101, 201}, {125, 62}, {1, 37}, {45, 1}, {7, 300}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rows << " rows of " << c.texelsPerRow);
    const std::vector<float> image = testImage(c.rows, c.texelsPerRow);
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_LUMINANCE_ALPHA32F_ARB, c.texelsPerRow, c.rows, 0, GL_LUMINANCE_ALPHA, GL_FLOAT,
                 image.data());
    glGenerateMipmap(GL_TEXTURE_2D);

    TextureLevel ours[2];
    const float* larger = image.data();
    int rows = c.rows;
    int texels = c.texelsPerRow;
    int level = 1;
    for (; rows > 1 || texels > 1; ++level) {
      SCOPED_TRACE(level);
      TextureLevel& next = ours[level % 2];
      halveTextureLevel(larger, rows, texels, kBackgroundTexelFloats, next);
      GLint width = 0;
      GLint height = 0;
      glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH, &width);
      glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_HEIGHT, &height);
      ASSERT_EQ(width, next.texelsPerRow);
      ASSERT_EQ(height, next.rows);
      std::vector<float> theirs(next.texels.size(), -1.0f);
      glGetTexImage(GL_TEXTURE_2D, level, GL_LUMINANCE_ALPHA, GL_FLOAT, theirs.data());
      int differing = 0;
      float worst = 0.0f;
      for (std::size_t k = 0; k < theirs.size(); ++k) {
        const float difference = std::fabs(theirs[k] - next.texels[k]);
        worst = std::max(worst, difference);
        differing += difference > 1e-4f ? 1 : 0;
      }
      EXPECT_EQ(differing, 0) << "largest difference " << worst;
      larger = next.texels.data();
      rows = next.rows;
      texels = next.texelsPerRow;
    }
    GLint beyond = -1;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH, &beyond);
    EXPECT_EQ(beyond, 0) << "the GL has no level after the last one";
    glDeleteTextures(1, &texture);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  }
}

} // namespace
