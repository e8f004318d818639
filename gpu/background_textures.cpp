#include "gpu/background_textures.h"

#include <GL/glew.h>

#include <string>

#include "colormap/background.h"
#include "compute/step_schedule.h"
#include "dataset/dataset.h"
#include "gpu/gl_limits.h"
#include "gpu/shader_program.h"
#include "state/framework.h"

namespace {

void releaseSlot(unsigned int& slot) {
  if (slot != 0)
    glDeleteTextures(1, &slot);
  slot = 0;
}

void uploadBackground(unsigned int& slot, int texelsPerRow, int rows, const float* image) {
  releaseSlot(slot);
  glGenTextures(1, &slot);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, slot);
  glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, texelsPerRow, rows, 0, GL_RGB, GL_FLOAT, image);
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
  glGetIntegerv(GL_CURRENT_PROGRAM, &program);
  glPushAttrib(GL_TEXTURE_BIT);
  uploadBackground(framework.temperatureTextures[t], texelsPerRow, rows, temperature);
  uploadBackground(framework.pressureTextures[t], texelsPerRow, rows, pressure);
  glPopAttrib();
  glUseProgram(static_cast<GLuint>(program));
}

namespace {

bool usableTimeStep(int t) {
  Dataset* dataset = framework.dataset.get();
  return dataset != nullptr && dataset->grid.hasVertices() && t >= 0 && t < kMaxTimeSteps;
}

// The display's texture slots as the step scheduling sees them.
class TextureSlots : public BackgroundSlots {
public:
  bool allowSet(int steps) override { return backgroundSetAllowed(steps); }
  void release(int t) override { releaseBackgrounds(t); }
  void upload(int t, int texelsPerRow, int rows, const float* pressure, const float* temperature) override {
    uploadBackgrounds(t, texelsPerRow, rows, pressure, temperature);
  }
};

} // namespace

bool backgroundSetAllowed(int steps) {
  if (!usableTimeStep(0))
    return false;
  const Grid& grid = framework.dataset->grid;
  const long long width = framework.equidistantGrid ? grid.dimX() : framework.textureWidth;
  const long long height = framework.equidistantGrid ? grid.dimY() : framework.textureHeight;
  std::string reason;
  if (backgroundSetFits(width, height, steps, stepImagePairsHeld(), displayGlLimits().maxTextureSize,
                        backgroundMemoryBudget(), reason))
    return true;
  framework.log(("Background textures not built: " + reason).c_str());
  return false;
}

BackgroundSlots& backgroundTextureSlots() {
  static TextureSlots slots;
  return slots;
}
