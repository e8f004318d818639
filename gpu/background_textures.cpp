#include "gpu/background_textures.h"

#include <GL/glew.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "colormap/background.h"
#include "colormap/texture_levels.h"
#include "compute/step_schedule.h"
#include "dataset/dataset.h"
#include "gpu/gl_limits.h"
#include "gpu/shader_program.h"
#include "state/framework.h"

namespace {

// Per time step and scalar (0 pressure, 1 temperature): what the frame needs of the texture. As
// long as framework.pressureTextures and temperatureTextures, which grow with the steps uploaded.
std::vector<std::array<BackgroundTextureInfo, 2>> slotInfo;

// Whether time step t has texture slots.
bool hasSlot(int t) {
  return t >= 0 && static_cast<std::size_t>(t) < slotInfo.size() &&
         static_cast<std::size_t>(t) < framework.pressureTextures.size() &&
         static_cast<std::size_t>(t) < framework.temperatureTextures.size();
}

void releaseSlot(unsigned int& slot, BackgroundTextureInfo& info) {
  if (slot != 0)
    glDeleteTextures(1, &slot);
  slot = 0;
  info = BackgroundTextureInfo{};
}

void uploadBackground(unsigned int& slot, BackgroundTextureInfo& info, int texelsPerRow, int rows, const float* image,
                      bool noData) {
  releaseSlot(slot, info);
  if (image == nullptr)
    return;
  glGenTextures(1, &slot);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, slot);
  glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  // Two 32-bit floats a texel: the value as luminance (a grey level when drawn without shaders),
  // whether there is data as alpha. Filtering then interpolates both between the texel centres.
  // Where several texels fall on one pixel (a fine grid seen whole) a smaller level gives their
  // mean, and is read as fast as a small texture: the value of its texels with data is still
  // luminance over alpha, since a texel without data holds 0 in both. Drawn larger than its
  // texels, the full level is read, exactly as above. The levels are computed here rather than by
  // glGenerateMipmap, which a software GL draws level by level on its threads while the step
  // workers want the cores; the storage of all levels is made at once where the GL can, since
  // defining level after level makes it allocate and copy again.
  int levelCount = 1;
  for (int size = std::max(texelsPerRow, rows); size > 1; size /= 2)
    ++levelCount;
  bool storage = GLEW_VERSION_4_2 || GLEW_ARB_texture_storage;
  if (storage) {
    // Errors left by earlier calls are not this call's.
    for (int k = 0; k < 8 && glGetError() != GL_NO_ERROR; ++k) {
    }
    glTexStorage2D(GL_TEXTURE_2D, levelCount, GL_LUMINANCE_ALPHA32F_ARB, texelsPerRow, rows);
    // A GL that refuses this format for its storage gets the levels one by one.
    storage = glGetError() == GL_NO_ERROR;
  }
  if (storage) {
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, texelsPerRow, rows, GL_LUMINANCE_ALPHA, GL_FLOAT, image);
  } else {
    glTexImage2D(GL_TEXTURE_2D, 0, GL_LUMINANCE_ALPHA32F_ARB, texelsPerRow, rows, 0, GL_LUMINANCE_ALPHA, GL_FLOAT,
                 image);
  }
  static TextureLevel levels[2]; // kept between uploads, all on the display's thread
  const float* larger = image;
  int largerRows = rows;
  int largerTexels = texelsPerRow;
  for (int level = 1; level < levelCount; ++level) {
    TextureLevel& next = levels[level % 2];
    halveTextureLevel(larger, largerRows, largerTexels, kBackgroundTexelFloats, next);
    if (storage)
      glTexSubImage2D(GL_TEXTURE_2D, level, 0, 0, next.texelsPerRow, next.rows, GL_LUMINANCE_ALPHA, GL_FLOAT,
                      next.texels.data());
    else
      glTexImage2D(GL_TEXTURE_2D, level, GL_LUMINANCE_ALPHA32F_ARB, next.texelsPerRow, next.rows, 0, GL_LUMINANCE_ALPHA,
                   GL_FLOAT, next.texels.data());
    larger = next.texels.data();
    largerRows = next.rows;
    largerTexels = next.texelsPerRow;
  }
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  // Clamped, so that linear filtering at the domain's border never blends in the opposite border.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  ShaderProgram* shader = framework.shaderProgram;
  if (shader != nullptr && shader->usable)
    shader->setSampler("background", 0);
  info.texelsPerRow = texelsPerRow;
  info.rows = rows;
  info.noData = noData;
}

} // namespace

void releaseBackgrounds(int t) {
  if (!hasSlot(t))
    return;
  releaseSlot(framework.pressureTextures[t], slotInfo[t][0]);
  releaseSlot(framework.temperatureTextures[t], slotInfo[t][1]);
}

void uploadBackgrounds(int t, int texelsPerRow, int rows, const float* pressure, const float* temperature,
                       bool pressureNoData, bool temperatureNoData) {
  if (t < 0)
    return;
  if (!hasSlot(t)) {
    const std::size_t count = static_cast<std::size_t>(t) + 1;
    framework.pressureTextures.resize(std::max(framework.pressureTextures.size(), count), 0);
    framework.temperatureTextures.resize(std::max(framework.temperatureTextures.size(), count), 0);
    slotInfo.resize(std::max(slotInfo.size(), count));
  }
  // Uploads happen between frames, after the load's other set-up: the texture units, their
  // bindings and the program in use are left as the frame expects them.
  GLint program = 0;
  glGetIntegerv(GL_CURRENT_PROGRAM, &program);
  glPushAttrib(GL_TEXTURE_BIT);
  uploadBackground(framework.temperatureTextures[t], slotInfo[t][1], texelsPerRow, rows, temperature,
                   temperatureNoData);
  uploadBackground(framework.pressureTextures[t], slotInfo[t][0], texelsPerRow, rows, pressure, pressureNoData);
  glPopAttrib();
  glUseProgram(static_cast<GLuint>(program));
}

namespace {

bool usableTimeStep(int t) {
  Dataset* dataset = framework.dataset.get();
  return dataset != nullptr && dataset->grid.hasVertices() && t >= 0 && t < dataset->seriesLength();
}

// The display's texture slots as the step scheduling sees them.
class TextureSlots : public BackgroundSlots {
public:
  bool allowSet(int steps) override { return backgroundSetAllowed(steps); }
  void release(int t) override { releaseBackgrounds(t); }
  int slotCount() const override { return static_cast<int>(slotInfo.size()); }
  void upload(int t, int texelsPerRow, int rows, const float* pressure, const float* temperature, bool pressureNoData,
              bool temperatureNoData) override {
    uploadBackgrounds(t, texelsPerRow, rows, pressure, temperature, pressureNoData, temperatureNoData);
  }
};

} // namespace

bool backgroundSetAllowed(int steps) {
  if (!usableTimeStep(0))
    return false;
  const Grid& grid = framework.dataset->grid;
  const bool perVertex = framework.equidistantGrid || framework.backgroundMesh;
  const long long width = perVertex ? grid.dimX() : framework.textureWidth;
  const long long height = perVertex ? grid.dimY() : framework.textureHeight;
  std::string reason;
  if (backgroundSetFits(width, height, steps, stepImagePairsHeld(), displayGlLimits().maxTextureSize,
                        backgroundMemoryBudget(), reason))
    return true;
  framework.log(("Background textures not built: " + reason).c_str());
  return false;
}

bool backgroundTextureInfo(int t, bool pressure, BackgroundTextureInfo& info) {
  if (!hasSlot(t))
    return false;
  const unsigned int texture = pressure ? framework.pressureTextures[t] : framework.temperatureTextures[t];
  if (texture == 0)
    return false;
  info = slotInfo[t][pressure ? 0 : 1];
  return true;
}

BackgroundSlots& backgroundTextureSlots() {
  static TextureSlots slots;
  return slots;
}
