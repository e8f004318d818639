#pragma once

// What the offscreen layers of the display (gpu/trail_layer.h, gpu/line_layer.h) share.

// Whether the GL offers framebuffer objects, which the layers are drawn into.
bool framebufferObjectsAvailable();

// Draws a quad over the whole viewport (clip coordinates -1..1, texture coordinates 0..1) and
// leaves both matrices as they were.
void drawViewportQuad();

// Gives `texture` storage of width x height RGBA bytes, read texel by texel and clamped at the
// edges; keeps the active texture unit and its binding.
void sizeLayerTexture(unsigned int texture, int width, int height);

// Draws into `texture` through `framebuffer` over a width x height viewport while it lives; the
// framebuffers, viewport and draw buffer bound before come back at its end.
class LayerTarget {
public:
  LayerTarget(unsigned int framebuffer, unsigned int texture, int width, int height);
  ~LayerTarget();
  LayerTarget(const LayerTarget&) = delete;
  LayerTarget& operator=(const LayerTarget&) = delete;

private:
  int drawBinding_ = 0;
  int readBinding_ = 0;
};

// Lays `texture` over the frame's viewport, its colour added with weight 1 to the frame's times
// `destinationFactor` (GL_ONE, GL_ONE_MINUS_SRC_ALPHA, ...); the GL state is left as it was.
void layLayerTexture(unsigned int texture, unsigned int destinationFactor);
