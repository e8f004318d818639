#pragma once

#include <vector>

// The smaller levels of a background texture, computed on the processor instead of by the GL
// (glGenerateMipmap draws every level through the GL's rasteriser, which in a software GL wakes
// its drawing threads several times per texture).
//
// An image is `rows` rows of `texelsPerRow` texels of `floatsPerTexel` floats, as glTexImage2D
// takes it (width texelsPerRow, height rows). The next level has max(1, texelsPerRow / 2) texels
// per row and max(1, rows / 2) rows, as in the GL. Each of its texels is what linear filtering of
// the larger level gives at the texel's centre, clamped at the edges: the mean of 2 x 2 texels
// where a size halves exactly, and the filter's weights where an odd size is rounded down, as the
// GL's own generation of a level draws it.
struct TextureLevel {
  int rows = 0;
  int texelsPerRow = 0;
  std::vector<float> texels;
};

// Fills `next` with the level after `image`; `next` may keep its storage between calls.
void halveTextureLevel(const float* image, int rows, int texelsPerRow, int floatsPerTexel, TextureLevel& next);
