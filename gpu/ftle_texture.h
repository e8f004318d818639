#pragma once

#include <vector>

#include "colormap/range_mode.h"
#include "flow/ftle.h"

// The FTLE background's textures (gpu/ftle_texture.cpp): the values placed on `range` (0..1,
// clamped) as the shader reads the background, one texel per lattice point (i along s, j along
// t), and a mask that is opaque black where a point has no data. Made again only when the field
// (its version) or the range changes.
void uploadFtleTextures(int version, const FtleLattice& lattice, const std::vector<float>& values,
                        const ValueRange& range);

// The textures of the last upload; 0 before the first.
unsigned int ftleValueTexture();
unsigned int ftleMaskTexture();
