#pragma once

#include <functional>

// The evenly spaced lines' picture (gpu/line_layer.cpp): what the tapering and glyph-mapping
// styles add onto the frame, drawn once into a picture of the frame's size and added onto every
// frame after it until the lines, the view or the style change. Thousands of wide segments cost a
// software GL far more per frame than adding one picture.
//
// Added (GL_ONE, GL_ONE) onto the frame, the picture gives the frame the lines would: adding the
// lines' colours one by one onto the frame, or onto black first and that sum onto the frame, ends
// at the same 8-bit levels (both saturate at full strength).
//
// A texture and a framebuffer object in the display's GL context; the framebuffer the frame draws
// into (the window's, or the off-screen picture's) is restored after each use.

// Whether the GL can keep the picture (framebuffer objects).
bool lineLayerAvailable();

// Empties the picture, sizes it width x height pixels (the frame's viewport) and runs `strokes`
// drawing into it with the frame's matrices and the blending they set.
void paintLineLayer(int width, int height, const std::function<void()>& strokes);

// Adds the picture onto the current framebuffer, covering the viewport.
void addLineLayer();
