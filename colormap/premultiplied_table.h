#pragma once

#include <vector>

#include "colormap/transfer_function.h"

// The table the background is coloured from in one texture fetch per pixel: the colour transfer
// function times the opacity of the alpha function (the colour shown at that opacity over black).
//
// The colour and alpha tables are uploaded as 99 texels of 8 bits (entries 0..98) and were read
// with linear filtering, the product taken per pixel; that product is quadratic between two
// entries, which one filtered table reproduces only at finer steps. The table holds
// kTransferSubsteps texels per entry step: texel m stands for position m / kTransferSubsteps
// (0 .. 98, past 98 the values of 98), and between two texels its filtering stays within a small
// fraction of a level of the product, whatever the slopes of the two functions.
constexpr int kTransferSubsteps = 16;
constexpr int kPremultipliedTexels = 98 * kTransferSubsteps + 1; // 1569, the shader's divisor

// Fills `texels` with kPremultipliedTexels RGBA bytes: per channel the colour table's 8-bit
// entries interpolated to the texel's position, times the alpha table's 8-bit alpha (channel 3)
// interpolated alike, or times 1 when `alpha` is null (the colour map at full strength); the
// texel's alpha byte holds that opacity.
void fillPremultipliedTable(const float (&colour)[kTransferEntries][4], const float (*alpha)[4],
                            std::vector<unsigned char>& texels);
