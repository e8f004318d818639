#pragma once

// The drawing the display did before its batched paths, kept as the reference the GL tests
// compare the pictures of the batched paths with (render/reference_drawing.cpp). When on, the
// background reads the two transfer tables per pixel (shader phase 2), each arrow is a draw call
// of its own with its direction in uniforms (phase 3), and the wide segments of the tapering and
// glyph-mapping styles are GL lines of that width. The display itself never turns it on.
void setReferenceDrawing(bool on);
bool referenceDrawing();
