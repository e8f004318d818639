/*
 * Keeps a fading picture in two equally sized textures that share one framebuffer object and swap
 * roles on each paint. A paint reads the front texture, writes a dimmed copy into the other, runs
 * the caller's strokes on top and then makes that one the front, which is what drawing lays over
 * the frame. The GL objects are created on the first clear, which a paint triggers itself when
 * they are missing or the size differs.
 */
#include "gpu/trail_layer.h"

#include <GL/glew.h>

#include "gpu/layer_support.h"

namespace {

GLuint framebuffer = 0;
GLuint textures[2] = {0, 0};
int front = 0; // the texture that holds the picture
int layerWidth = 0;
int layerHeight = 0;

} // namespace

bool trailLayerAvailable() {
  return framebufferObjectsAvailable();
}

void clearTrailLayer(int width, int height) {
  if (!trailLayerAvailable() || width < 1 || height < 1)
    return;
  if (framebuffer == 0) {
    glGenFramebuffers(1, &framebuffer);
    glGenTextures(2, textures);
  }
  if (width != layerWidth || height != layerHeight) {
    for (GLuint texture : textures)
      sizeLayerTexture(texture, width, height);
    layerWidth = width;
    layerHeight = height;
  }
  // Both textures are emptied, so it does not matter which one is the front at this point.
  for (int k = 0; k < 2; ++k) {
    LayerTarget target(framebuffer, textures[k], layerWidth, layerHeight);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT);
  }
}

void paintTrailLayer(int width, int height, float keep, const std::function<void()>& strokes) {
  if (!trailLayerAvailable())
    return;
  if (framebuffer == 0 || width != layerWidth || height != layerHeight)
    clearTrailLayer(width, height);
  // Sampling a texture while rendering into it is undefined in GL, so the dimmed copy needs a
  // target of its own.
  const int back = 1 - front;
  {
    LayerTarget target(framebuffer, textures[back], layerWidth, layerHeight);
    GLint activeTexture = GL_TEXTURE0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &activeTexture);
    glPushAttrib(GL_ENABLE_BIT | GL_TEXTURE_BIT | GL_CURRENT_BIT | GL_COLOR_BUFFER_BIT);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    glDisable(GL_BLEND);
    glActiveTexture(GL_TEXTURE0);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, textures[front]);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glColor4f(keep, keep, keep, keep);
    drawViewportQuad();
    // Less one step of 8 bits everywhere: a faint stroke would otherwise round back up forever.
    glDisable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    // Reverse subtract gives destination minus source, clamped at 0: with keep 0.9 a channel of
    // 200 becomes 180 above and 179 here.
    glBlendEquation(GL_FUNC_REVERSE_SUBTRACT);
    glBlendFunc(GL_ONE, GL_ONE);
    glColor4f(1.0f / 255.0f, 1.0f / 255.0f, 1.0f / 255.0f, 1.0f / 255.0f);
    drawViewportQuad();
    // The strokes must add to the picture again, not subtract from it.
    glBlendEquation(GL_FUNC_ADD);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    strokes();
    glPopAttrib();
    glActiveTexture(static_cast<GLenum>(activeTexture));
  }
  front = back;
}

void drawTrailLayer() {
  if (framebuffer == 0 || layerWidth < 1)
    return;
  layLayerTexture(textures[front], GL_ONE_MINUS_SRC_ALPHA);
}
