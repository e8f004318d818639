#pragma once

#include "streamlines/streamline_store.h"

// How evenly spaced lines look: the values the drawing applies per point or per segment, kept
// apart from GL so they can be checked on their own.

// Values of the Framework's streamlineStyle (evenly spaced lines only).
constexpr int kStyleTextureGeneration = 102; // a grey pattern along the line ("f1" or "f2")
constexpr int kStyleTapering = 103;          // each segment as wide as the free space at its outer end
constexpr int kStyleGlyphMapping = 104;      // a repeating wedge of widths 1..7
constexpr int kStyleNormalLines = 105;       // one colour chosen by the user; also any unknown style

// Values of styleFunction.
constexpr int kFunctionF1 = 100; // sine wave, period 7 points
constexpr int kFunctionF2 = 101; // saw tooth rising over 15 points

// Grey (0..1) of point j of a texture-generated line: "f1" (sin(2 pi j / 7) + 1) / 2, "f2" (or any
// other function value) (j mod 15) / 14.
float textureGrey(int styleFunction, int j);

// Line width of segment j (1 .. n - 1, from point j - 1 to point j) in the tapering or glyph
// mapping style. `current` is the width in force; it stays where the style gives none: a tapering
// width of 0 or below (a point at exactly dtest), a missing width, and glyph segments with
// j mod 8 = 0 (so a glyph wedge reads 1, 2, 3, 4, 5, 6, 7, 7, 1, ...).
float segmentWidth(int style, const Streamline& line, int j, float current);
