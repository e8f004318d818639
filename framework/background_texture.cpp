/*
 * Builds, replaces and releases the pressure and temperature textures of each time step, held as
 * GL names in the framework's slots. A build checks the step, sizes the two scratch images, has a
 * fill function write both and uploads them. Images computed elsewhere enter through
 * uploadBackgrounds(), which also puts the GL state back. The GL calls need a current context, and
 * the builds share one pair of scratch images, so they must run one at a time.
 */
#include <GL/glew.h>

#include <new>
#include <string>

#include "colormap/background.h"
#include "colormap/shader_program.h"
#include "dataset/dataset.h"
#include "framework/background_texture.h"
#include "framework/framework.h"

namespace {

// Zeroing the slot makes a second release do nothing and keeps the deleted name from being used
// again.
void releaseSlot(unsigned int& slot) {
  if (slot != 0)
    glDeleteTextures(1, &slot);
  slot = 0;
}

GLint largestTexture() {
  GLint maxTextureSize = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTextureSize);
  return maxTextureSize;
}

// Makes room for two width x height RGB images in the scratch fields; on refusal releases the
// slots of time step t and logs why.
bool prepareScratchImages(int t, long long width, long long height) {
  std::string reason;
  bool fits = backgroundSizeFits(width, height, largestTexture(), reason);
  if (fits) {
    // Three floats per texel, multiplied in long long: 30000 x 30000 x 3 is 2.7 billion, more than
    // a 32-bit int holds.
    const std::size_t floats = static_cast<std::size_t>(width * height * 3);
    // The nothrow form gives null instead of an exception, so a lack of memory takes the same
    // refusal path as a size over the limit. The old image is freed only once the new one is
    // allocated, so both exist for a moment.
    framework.pressurePixels.reset(new (std::nothrow) float[floats]);
    framework.temperaturePixels.reset(new (std::nothrow) float[floats]);
    if (!framework.pressurePixels || !framework.temperaturePixels) {
      fits = false;
      reason = "background size " + std::to_string(width) + " x " + std::to_string(height) + " does not fit in memory";
    }
  }
  if (!fits) {
    // The first image may have been allocated before the second failed, so both are dropped.
    framework.pressurePixels.reset();
    framework.temperaturePixels.reset();
    releaseSlot(framework.pressureTextures[t]);
    releaseSlot(framework.temperatureTextures[t]);
    framework.log(("Background textures not built: " + reason).c_str());
  }
  return fits;
}

void uploadBackground(unsigned int& slot, int texelsPerRow, int rows, const float* image) {
  releaseSlot(slot);
  glGenTextures(1, &slot);
  // Unit 0 is the one the "background" sampler is pointed at below.
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, slot);
  glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, texelsPerRow, rows, 0, GL_RGB, GL_FLOAT, image);
  // GL's default minifying filter expects mipmaps; with level 0 alone the texture would be
  // incomplete and could not be sampled.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  // Clamped, so that linear filtering at the domain's border never blends in the opposite border.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  ShaderProgram* shader = framework.shaderProgram;
  if (shader != nullptr && shader->usable)
    shader->setSampler("background", 0);
}

} // namespace

void releaseBackgrounds(int t) {
  if (t < 0 || t >= kMaxTimeSteps)
    return;
  releaseSlot(framework.pressureTextures[t]);
  releaseSlot(framework.temperatureTextures[t]);
}

void uploadBackgrounds(int t, int texelsPerRow, int rows, const float* pressure, const float* temperature) {
  if (t < 0 || t >= kMaxTimeSteps)
    return;
  // Uploads happen between frames, after the load's other set-up: the texture units, their
  // bindings and the program in use are left as the frame expects them.
  GLint program = 0;
  // glPushAttrib does not cover the program in use, so it is saved and restored by hand;
  // GL_TEXTURE_BIT covers the active unit and the bindings.
  glGetIntegerv(GL_CURRENT_PROGRAM, &program);
  glPushAttrib(GL_TEXTURE_BIT);
  uploadBackground(framework.temperatureTextures[t], texelsPerRow, rows, temperature);
  uploadBackground(framework.pressureTextures[t], texelsPerRow, rows, pressure);
  glPopAttrib();
  glUseProgram(static_cast<GLuint>(program));
}

namespace {

RangeSetting rangeSetting() {
  return {framework.rangeMode, framework.rangeMin, framework.rangeMax};
}

// Tests the grid and the slot range, not whether step t has been read: that is up to the caller,
// as in rebuildBackgrounds().
bool usableTimeStep(int t) {
  Dataset* dataset = framework.dataset.get();
  return dataset != nullptr && dataset->grid.hasVertices() && t >= 0 && t < kMaxTimeSteps;
}

} // namespace

bool buildEquidistantBackground(int t) {
  if (!usableTimeStep(t))
    return false;
  const Dataset& dataset = *framework.dataset;
  const int n1 = dataset.grid.dimX();
  const int n2 = dataset.grid.dimY();
  if (!prepareScratchImages(t, n1, n2))
    return false;
  fillEquidistantBackground(dataset, t, framework.pressurePixels.get(), framework.temperaturePixels.get(),
                            rangeSetting());
  // The second grid dimension runs along a texture row: a grid with dimX 100 and dimY 40 becomes
  // 100 rows of 40 texels.
  uploadBackground(framework.temperatureTextures[t], n2, n1, framework.temperaturePixels.get());
  uploadBackground(framework.pressureTextures[t], n2, n1, framework.pressurePixels.get());
  return true;
}

bool buildResampledBackground(int t) {
  if (!usableTimeStep(t))
    return false;
  const int width = framework.textureWidth;
  const int height = framework.textureHeight;
  if (!prepareScratchImages(t, width, height))
    return false;
  fillResampledBackground(*framework.dataset, t, width, height, framework.pressurePixels.get(),
                          framework.temperaturePixels.get(), rangeSetting());
  // Swapped in the same way: textureWidth 512 and textureHeight 256 give 512 rows of 256 texels.
  uploadBackground(framework.temperatureTextures[t], height, width, framework.temperaturePixels.get());
  uploadBackground(framework.pressureTextures[t], height, width, framework.pressurePixels.get());
  return true;
}

bool backgroundSetAllowed(int steps) {
  // Step 0 can stand for the whole set, since the grid part of the test does not depend on the
  // step.
  if (!usableTimeStep(0))
    return false;
  const Grid& grid = framework.dataset->grid;
  // Must choose the same size as the two build functions, or the check would judge a different set
  // from the one built.
  const long long width = framework.equidistantGrid ? grid.dimX() : framework.textureWidth;
  const long long height = framework.equidistantGrid ? grid.dimY() : framework.textureHeight;
  std::string reason;
  if (backgroundSetFits(width, height, steps, largestTexture(), backgroundMemoryBudget(), reason))
    return true;
  framework.log(("Background textures not built: " + reason).c_str());
  return false;
}
