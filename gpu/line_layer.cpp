/*
 * Keeps one framebuffer and one texture, made at the first paint and reused by later ones;
 * painting fills the texture, and adding it blends the result onto whatever framebuffer is bound.
 */
#include "gpu/line_layer.h"

#include <GL/glew.h>

#include "gpu/layer_support.h"

namespace {

GLuint framebuffer = 0;
GLuint texture = 0;
int layerWidth = 0;
int layerHeight = 0;

} // namespace

bool lineLayerAvailable() {
  return framebufferObjectsAvailable();
}

void paintLineLayer(int width, int height, const std::function<void()>& strokes) {
  if (!lineLayerAvailable() || width < 1 || height < 1)
    return;
  if (framebuffer == 0) {
    glGenFramebuffers(1, &framebuffer);
    glGenTextures(1, &texture);
  }
  // The remembered size starts at 0, so the first paint always allocates storage.
  if (width != layerWidth || height != layerHeight) {
    sizeLayerTexture(texture, width, height);
    layerWidth = width;
    layerHeight = height;
  }
  LayerTarget target(framebuffer, texture, layerWidth, layerHeight);
  // Black adds nothing, so pixels without strokes leave the frame unchanged.
  glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  strokes();
}

void addLineLayer() {
  if (framebuffer == 0 || layerWidth < 1)
    return;
  layLayerTexture(texture, GL_ONE);
}
