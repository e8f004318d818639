/*
 * Makes a framebuffer object the drawing target in place of the window's back buffer. The GL's
 * limits are queried and the size checked against them first, so a size that cannot fit is refused
 * before any GL object exists. On success the framebuffer stays bound.
 */
#include <GL/glew.h>

#include "display/display_window.h"
#include "display/offscreen.h"

OffscreenLimits queryOffscreenLimits() {
  OffscreenLimits limits;
  GLint renderbuffer = 0;
  GLint viewport[2] = {0, 0};
  // Without framebuffer objects this query would raise a GL error; the value then stays 0, which
  // offscreenSizeFits takes as no known limit.
  if (GLEW_VERSION_3_0 || GLEW_ARB_framebuffer_object)
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &renderbuffer);
  glGetIntegerv(GL_MAX_VIEWPORT_DIMS, viewport);
  limits.maxRenderbufferSize = renderbuffer;
  limits.maxViewportWidth = viewport[0];
  limits.maxViewportHeight = viewport[1];
  return limits;
}

bool beginOffscreen(int width, int height, std::string& reason) {
  if (!(GLEW_VERSION_3_0 || GLEW_ARB_framebuffer_object)) {
    reason = "this GL has no framebuffer objects for off-screen pictures";
    return false;
  }
  if (!offscreenSizeFits(width, height, queryOffscreenLimits(), reason))
    return false;
  // Lives until the process ends, as the display window's other GL objects do.
  GLuint framebuffer = 0;
  GLuint buffers[2] = {0, 0};
  glGenFramebuffers(1, &framebuffer);
  glGenRenderbuffers(2, buffers);
  glBindRenderbuffer(GL_RENDERBUFFER, buffers[0]);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
  glBindRenderbuffer(GL_RENDERBUFFER, buffers[1]);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
  glBindRenderbuffer(GL_RENDERBUFFER, 0);
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, buffers[0]);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, buffers[1]);
  const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
  if (status != GL_FRAMEBUFFER_COMPLETE) {
    // A failed setup returns to the window's own framebuffer and frees all three objects.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &framebuffer);
    glDeleteRenderbuffers(2, buffers);
    reason = "the GL could not set up a " + std::to_string(width) + "x" + std::to_string(height) +
             " off-screen picture (framebuffer status " + std::to_string(status) + ")";
    return false;
  }
  // Draw and read buffers are state of the bound framebuffer, so they are set after the bind and
  // the window's own stay unchanged.
  glDrawBuffer(GL_COLOR_ATTACHMENT0);
  glReadBuffer(GL_COLOR_ATTACHMENT0);
  reshape(width, height);
  return true;
}
