// The background's premultiplied table: the colour and alpha tables as 8-bit texels, interpolated
// to each sub-step and multiplied, as the two filtered tables gave them per pixel.

#include <gtest/gtest.h>

#include <vector>

#include "colormap/premultiplied_table.h"

namespace {

using Table = float[kTransferEntries][4];

void fill(Table& table, float r, float g, float b, float a) {
  for (auto& entry : table) {
    entry[0] = r;
    entry[1] = g;
    entry[2] = b;
    entry[3] = a;
  }
}

struct TexelCase {
  const char* name;
  int texel;
  int r, g, b, a;
};

TEST(PremultipliedTableTest, TexelsHoldTheProductOfTheInterpolatedTablesAtTheirSubsteps) {
  // Colour: black up to entry 10, then white; red 0.4 everywhere (102 as a texel). Opacity: 0
  // up to entry 10, then 1, and 0.5 from entry 90 on (128 as a texel).
  Table colour, alpha;
  fill(colour, 0.4f, 0.0f, 0.0f, 1.0f);
  fill(alpha, 0.0f, 0.0f, 0.0f, 0.0f);
  for (int k = 11; k < kTransferEntries; ++k) {
    colour[k][1] = colour[k][2] = 1.0f;
    alpha[k][3] = k >= 90 ? 0.5f : 1.0f;
  }
  std::vector<unsigned char> texels;
  fillPremultipliedTable(colour, alpha, texels);
  ASSERT_EQ(texels.size(), static_cast<std::size_t>(kPremultipliedTexels) * 4);
  ASSERT_EQ(kPremultipliedTexels, 1569);
  const TexelCase cases[] = {
      {"entry 0: no opacity", 0, 0, 0, 0, 0},
      {"entry 10", 10 * 16, 0, 0, 0, 0},
      // Halfway between entries 10 and 11 both functions are at half: a quarter, not the half that
      // interpolating the products of the entries would give.
      {"halfway 10..11", 10 * 16 + 8, 51, 64, 64, 128},
      {"a quarter past 10", 10 * 16 + 4, 26, 16, 16, 64},
      {"entry 11", 11 * 16, 102, 255, 255, 255},
      {"entry 89.5: opacity 1 to 0.5", 89 * 16 + 8, 77, 191, 191, 191},
      {"entry 90", 90 * 16, 51, 128, 128, 128},
      {"the last texel: entry 98", kPremultipliedTexels - 1, 51, 128, 128, 128},
  };
  for (const TexelCase& c : cases) {
    SCOPED_TRACE(c.name);
    const unsigned char* t = &texels[static_cast<std::size_t>(c.texel) * 4];
    EXPECT_NEAR(t[0], c.r, 1);
    EXPECT_NEAR(t[1], c.g, 1);
    EXPECT_NEAR(t[2], c.b, 1);
    EXPECT_NEAR(t[3], c.a, 1);
  }
}

TEST(PremultipliedTableTest, WithoutAlphaTheColourShowsAtFullStrengthAndValuesAreClampedFirst) {
  Table colour;
  fill(colour, 0.5f, 2.0f, -1.0f, 1.0f); // out of range: the upload clamps them
  colour[98][0] = 0.0f;
  colour[99][0] = 1.0f; // entry 99 is not uploaded, and no texel reads it
  std::vector<unsigned char> texels;
  fillPremultipliedTable(colour, nullptr, texels);
  const unsigned char* first = &texels[0];
  EXPECT_EQ(first[0], 128);
  EXPECT_EQ(first[1], 255);
  EXPECT_EQ(first[2], 0);
  EXPECT_EQ(first[3], 255);
  const unsigned char* last = &texels[static_cast<std::size_t>(kPremultipliedTexels - 1) * 4];
  EXPECT_EQ(last[0], 0);
  EXPECT_EQ(last[3], 255);
  // Halfway between entries 97 (0.5) and 98 (0).
  EXPECT_NEAR(texels[static_cast<std::size_t>(97 * 16 + 8) * 4], 64, 1);
}

} // namespace
