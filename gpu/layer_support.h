#pragma once

// What the offscreen layers of the display (gpu/trail_layer.h, gpu/line_layer.h) share.

// Whether the GL offers framebuffer objects, which the layers are drawn into.
bool framebufferObjectsAvailable();

// Draws a quad over the whole viewport (clip coordinates -1..1, texture coordinates 0..1) and
// leaves both matrices as they were.
void drawViewportQuad();
