#pragma once

#include <cstdint>
#include <vector>

// The live particles' newest strokes in GL buffers (gpu/particle_buffers.cpp): each particle's
// last two positions, uploaded when the workers deliver moved particles (`version`), and the
// pairs of indices of the particles that have a place, made again when those change.
struct ParticleBuffers {
  unsigned int positions = 0; // count x trail (x, y) floats
  unsigned int segments = 0;  // pairs of indices into the positions: each placed particle's last move
  int segmentIndices = 0;     // indices in `segments`
};

// Makes the buffers hold the newest move of each particle of `trails` (count x trail positions,
// oldest first); returns them.
const ParticleBuffers& particleBuffers(int version, int count, int trail, const std::vector<float>& trails,
                                       const std::vector<std::uint8_t>& placed);
