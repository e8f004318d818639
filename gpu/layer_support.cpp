/*
 * Helps draw into a texture and then blend that texture over the frame. A layer's texture first
 * gets its storage, a LayerTarget then redirects drawing into it for one scope, and the finished
 * texture is laid over the frame as a quad filling the viewport. The functions put back the
 * bindings and attributes they change, so they can be used in the middle of a frame.
 */
#include "gpu/layer_support.h"

#include <GL/glew.h>

// GLEW fills these flags in glewInit, so the answer is false until that has run.
bool framebufferObjectsAvailable() {
  return GLEW_VERSION_3_0 || GLEW_ARB_framebuffer_object;
}

// With both matrices at identity the vertices are clip coordinates, so -1 and 1 fall on the
// viewport's edges. The matrix mode ends at GL_MODELVIEW, whatever it was before.
void drawViewportQuad() {
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  glBegin(GL_QUADS);
  glTexCoord2f(0.0f, 0.0f);
  glVertex2f(-1.0f, -1.0f);
  glTexCoord2f(1.0f, 0.0f);
  glVertex2f(1.0f, -1.0f);
  glTexCoord2f(1.0f, 1.0f);
  glVertex2f(1.0f, 1.0f);
  glTexCoord2f(0.0f, 1.0f);
  glVertex2f(-1.0f, 1.0f);
  glEnd();
  glPopMatrix();
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
}

void sizeLayerTexture(unsigned int texture, int width, int height) {
  GLint activeTexture = GL_TEXTURE0;
  glGetIntegerv(GL_ACTIVE_TEXTURE, &activeTexture);
  glPushAttrib(GL_TEXTURE_BIT);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, texture);
  // The null pointer reserves storage with undefined contents, so the layer must be cleared or
  // drawn before it is read.
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  // Only level 0 exists; the default minifying filter wants mipmaps and would leave the texture
  // incomplete.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glPopAttrib();
  glActiveTexture(static_cast<GLenum>(activeTexture));
}

LayerTarget::LayerTarget(unsigned int framebuffer, unsigned int texture, int width, int height) {
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawBinding_);
  glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &readBinding_);
  // The colour buffer group also holds the clear colour and blending, so what is set of these
  // while the target lives is undone at its end.
  glPushAttrib(GL_VIEWPORT_BIT | GL_COLOR_BUFFER_BIT);
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
  glDrawBuffer(GL_COLOR_ATTACHMENT0);
  glViewport(0, 0, width, height);
}

// The framebuffers come back before the attributes, because the draw buffer belongs to the bound
// framebuffer and must be restored on the outer one.
LayerTarget::~LayerTarget() {
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(drawBinding_));
  glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(readBinding_));
  glPopAttrib();
}

void layLayerTexture(unsigned int texture, unsigned int destinationFactor) {
  GLint activeTexture = GL_TEXTURE0;
  glGetIntegerv(GL_ACTIVE_TEXTURE, &activeTexture);
  glPushAttrib(GL_ENABLE_BIT | GL_TEXTURE_BIT | GL_COLOR_BUFFER_BIT | GL_CURRENT_BIT);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_LIGHTING);
  glActiveTexture(GL_TEXTURE0);
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, texture);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
  glEnable(GL_BLEND);
  // With GL_ONE_MINUS_SRC_ALPHA, a texel of colour 0.2 and alpha 0.25 over a frame value of 0.8
  // gives 0.2 + 0.8 * 0.75 = 0.8.
  glBlendFunc(GL_ONE, static_cast<GLenum>(destinationFactor));
  drawViewportQuad();
  glPopAttrib();
  glActiveTexture(static_cast<GLenum>(activeTexture));
}
