/*
 * Computes the next smaller level of an image by bilinear filtering. The filter separates into
 * columns and rows, so taps works out the source pair and weight once per output column and once
 * per output row, and halveTextureLevel blends with those two lists.
 */
#include "colormap/texture_levels.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace {

// Where linear filtering at the centre of texel `i` of `smaller` texels reads `larger` texels:
// the two texels and the weight of the second.
struct Tap {
  int first;
  int second;
  float weight;
};

std::vector<Tap> taps(int larger, int smaller) {
  std::vector<Tap> result(static_cast<std::size_t>(smaller));
  const double scale = static_cast<double>(larger) / static_cast<double>(smaller);
  for (int i = 0; i < smaller; ++i) {
    // Texel centres lie at half positions. From 4 texels to 2, texel 0 gives u = 0.5, the mean of
    // texels 0 and 1; from 5 to 2 it gives 0.75, a quarter of texel 0 and three quarters of texel
    // 1.
    const double u = (i + 0.5) * scale - 0.5;
    const double below = std::floor(u);
    const int first = static_cast<int>(below);
    Tap& tap = result[static_cast<std::size_t>(i)];
    tap.first = std::clamp(first, 0, larger - 1);
    // A size of 1 stays 1, and its second texel would be 1, past the end; clamped, both are texel
    // 0.
    tap.second = std::clamp(first + 1, 0, larger - 1);
    tap.weight = static_cast<float>(u - below);
  }
  return result;
}

} // namespace

void halveTextureLevel(const float* image, int rows, int texelsPerRow, int floatsPerTexel, TextureLevel& next) {
  next.rows = std::max(1, rows / 2);
  next.texelsPerRow = std::max(1, texelsPerRow / 2);
  const std::vector<Tap> across = taps(texelsPerRow, next.texelsPerRow);
  const std::vector<Tap> down = taps(rows, next.rows);
  const std::size_t f = static_cast<std::size_t>(floatsPerTexel);
  const std::size_t width = static_cast<std::size_t>(texelsPerRow);
  next.texels.resize(static_cast<std::size_t>(next.rows) * static_cast<std::size_t>(next.texelsPerRow) * f);
  float* out = next.texels.data();
  for (const Tap& row : down) {
    const float* top = image + static_cast<std::size_t>(row.first) * width * f;
    const float* bottom = image + static_cast<std::size_t>(row.second) * width * f;
    for (const Tap& column : across) {
      const std::size_t a = static_cast<std::size_t>(column.first) * f;
      const std::size_t b = static_cast<std::size_t>(column.second) * f;
      for (std::size_t c = 0; c < f; ++c) {
        const float upper = top[a + c] + column.weight * (top[b + c] - top[a + c]);
        const float lower = bottom[a + c] + column.weight * (bottom[b + c] - bottom[a + c]);
        *out++ = upper + row.weight * (lower - upper);
      }
    }
  }
}
