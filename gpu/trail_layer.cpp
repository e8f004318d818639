#include "gpu/trail_layer.h"

#include <GL/glew.h>

#include "gpu/layer_support.h"

namespace {

GLuint framebuffer = 0;
GLuint textures[2] = {0, 0};
int front = 0; // the texture that holds the picture
int layerWidth = 0;
int layerHeight = 0;

// Binds the layer's framebuffer with texture `target` to draw into, keeping what was bound.
struct LayerTarget {
  GLint drawBinding = 0;
  GLint readBinding = 0;
  explicit LayerTarget(int target) {
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawBinding);
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &readBinding);
    glPushAttrib(GL_VIEWPORT_BIT | GL_COLOR_BUFFER_BIT);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, textures[target], 0);
    glDrawBuffer(GL_COLOR_ATTACHMENT0);
    glViewport(0, 0, layerWidth, layerHeight);
  }
  ~LayerTarget() {
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(drawBinding));
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(readBinding));
    glPopAttrib();
  }
};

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
  GLint activeTexture = GL_TEXTURE0;
  glGetIntegerv(GL_ACTIVE_TEXTURE, &activeTexture);
  glPushAttrib(GL_TEXTURE_BIT);
  glActiveTexture(GL_TEXTURE0);
  if (width != layerWidth || height != layerHeight) {
    for (GLuint texture : textures) {
      glBindTexture(GL_TEXTURE_2D, texture);
      glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    }
    layerWidth = width;
    layerHeight = height;
  }
  glPopAttrib();
  glActiveTexture(static_cast<GLenum>(activeTexture));
  for (int k = 0; k < 2; ++k) {
    LayerTarget target(k);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT);
  }
}

void paintTrailLayer(int width, int height, float keep, const std::function<void()>& strokes) {
  if (!trailLayerAvailable())
    return;
  if (framebuffer == 0 || width != layerWidth || height != layerHeight)
    clearTrailLayer(width, height);
  const int back = 1 - front;
  {
    LayerTarget target(back);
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
    glBlendEquation(GL_FUNC_REVERSE_SUBTRACT);
    glBlendFunc(GL_ONE, GL_ONE);
    glColor4f(1.0f / 255.0f, 1.0f / 255.0f, 1.0f / 255.0f, 1.0f / 255.0f);
    drawViewportQuad();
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
  GLint activeTexture = GL_TEXTURE0;
  glGetIntegerv(GL_ACTIVE_TEXTURE, &activeTexture);
  glPushAttrib(GL_ENABLE_BIT | GL_TEXTURE_BIT | GL_COLOR_BUFFER_BIT | GL_CURRENT_BIT);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_LIGHTING);
  glActiveTexture(GL_TEXTURE0);
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, textures[front]);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
  glEnable(GL_BLEND);
  glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  drawViewportQuad();
  glPopAttrib();
  glActiveTexture(static_cast<GLenum>(activeTexture));
}
