#pragma once

#include <functional>

// The live particles' fading trails (gpu/trail_layer.cpp): a picture of the frame's size that keeps
// what was drawn into it. Each time the particles move, the picture is dimmed and the particles'
// newest strokes are added in full; a stroke fades a little with every move after it, so the
// trails show where the particles were for as long as the fading lets them, at the cost of one
// stroke per particle and move. The frame lays the picture over what it drew before.
//
// The picture is made of two textures and a framebuffer object in the display's GL context; the
// framebuffer the frame draws into (the window's, or the off-screen picture's) is restored after
// each use.

// Whether the GL can keep the picture (framebuffer objects).
bool trailLayerAvailable();

// Empties the picture and sizes it width x height pixels (the frame's).
void clearTrailLayer(int width, int height);

// Dims the picture (each colour and alpha times `keep`, less one step of the 8-bit channels so that
// nothing lingers), then runs `strokes` drawing into it with the frame's matrices and blending for
// premultiplied colours (GL_ONE, GL_ONE_MINUS_SRC_ALPHA). A size other than the picture's empties
// it first.
void paintTrailLayer(int width, int height, float keep, const std::function<void()>& strokes);

// Lays the picture over the current framebuffer, covering the viewport.
void drawTrailLayer();
