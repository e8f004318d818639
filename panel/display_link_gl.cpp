/*
 * Answers OpenGL size limits and resizes the display window through GLUT, on whichever context or
 * window is current.
 */
#include "panel/display_link.h"

#include <GL/freeglut.h>

GlLimits displayGlLimits() {
  static GlLimits known;
  // Only a positive texture size is ever cached, so later calls skip the queries.
  if (known.maxTextureSize > 0)
    return known;
  GLint size = 0;
  GLint viewport[2] = {0, 0};
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &size);
  glGetIntegerv(GL_MAX_VIEWPORT_DIMS, viewport);
  GlLimits limits;
  limits.maxTextureSize = size;
  limits.maxViewportWidth = viewport[0];
  limits.maxViewportHeight = viewport[1];
  // Without a current context the queries leave the zeros; ask again next time.
  if (size > 0)
    known = limits;
  return limits;
}

void resizeDisplayWindow(int windowId, int width, int height) {
  if (windowId <= 0)
    return;
  int current = glutGetWindow();
  glutSetWindow(windowId);
  glutReshapeWindow(width, height);
  // glutReshapeWindow acts on the current window, so the caller's window is made current again
  // afterwards.
  if (current > 0 && current != windowId)
    glutSetWindow(current);
}
