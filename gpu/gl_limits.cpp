#include "gpu/gl_limits.h"

#include <GL/gl.h>

GlLimits displayGlLimits() {
  static GlLimits known;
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
