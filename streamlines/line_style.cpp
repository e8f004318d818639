/*
 * Computes a point's grey or a segment's width from its index, keeping no state.
 */
#include "streamlines/line_style.h"

#include <cmath>

float textureGrey(int styleFunction, int j) {
  if (styleFunction == kFunctionF1) {
    return (std::sin(static_cast<float>(j) * 6.28318530716f / 7.0f) + 1.0f) * 0.5f;
  }
  return static_cast<float>(j % 15) / 14.0f;
}

float segmentWidth(int style, const Streamline& line, int j, float current) {
  if (style == kStyleGlyphMapping) {
    const int width = j % 8;
    return width > 0 ? static_cast<float>(width) : current;
  }
  if (style == kStyleTapering) {
    if (j < 1 || static_cast<std::size_t>(j) > line.widths.size())
      return current;
    // The seed has no entry in widths: with the seed at point 2, segment 2 reads point 1's width
    // and segment 3 reads point 3's.
    const float width = line.widths[j - 1];
    return width > 0.0f ? width : current; // also keeps the width for NaN
  }
  return current;
}
