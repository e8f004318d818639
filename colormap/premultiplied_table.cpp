#include "colormap/premultiplied_table.h"

#include <algorithm>
#include <cmath>

namespace {

// A table value as the 8-bit texel it is uploaded into, back on 0..1.
float asTexel(float value) {
  return std::round(std::clamp(value, 0.0f, 1.0f) * 255.0f) / 255.0f;
}

} // namespace

void fillPremultipliedTable(const float (&colour)[kTransferEntries][4], const float (*alpha)[4],
                            std::vector<unsigned char>& texels) {
  texels.assign(static_cast<std::size_t>(kPremultipliedTexels) * 4, 0);
  for (int m = 0; m < kPremultipliedTexels; ++m) {
    // Entries k and k + 1 around the position; the last texel sits on entry 98 itself.
    const int k = std::min(m / kTransferSubsteps, 97);
    const float share = static_cast<float>(m - k * kTransferSubsteps) / static_cast<float>(kTransferSubsteps);
    auto between = [&](float a, float b) { return asTexel(a) + share * (asTexel(b) - asTexel(a)); };
    const float opacity = alpha != nullptr ? between(alpha[k][3], alpha[k + 1][3]) : 1.0f;
    unsigned char* texel = &texels[static_cast<std::size_t>(m) * 4];
    for (int c = 0; c < 3; ++c)
      texel[c] = static_cast<unsigned char>(std::lround(between(colour[k][c], colour[k + 1][c]) * opacity * 255.0f));
    texel[3] = static_cast<unsigned char>(std::lround(opacity * 255.0f));
  }
}
