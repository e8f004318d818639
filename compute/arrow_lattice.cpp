/*
 * Turns the current time step's velocity into a list of arrow glyphs by walking a regular lattice
 * over the box and snapping each sample to a grid vertex. Position, direction and size are then
 * read at that vertex, not at the sample, so neighbouring samples can yield arrows on the same
 * vertex. The list is cleared first, so an early return leaves it empty.
 */
#include "compute/arrow_lattice.h"

#include <algorithm>
#include <cmath>

#include "dataset/dataset.h"

void computeArrowLattice(Dataset& dataset, int countX, int countY, float arrowSize, float x0, float y0, float width,
                         float height, std::vector<ArrowGlyph>& arrows) {
  arrows.clear();
  Grid& grid = dataset.grid;
  const Channel* vx = dataset.current[0];
  const Channel* vy = dataset.current[1];
  const Channel* vz = dataset.current[2];
  const int speed = channelRoles(dataset).speed; // the magnitude channel, after the file's scalars
  const Channel* magnitude = speed >= 0 ? dataset.current[speed] : nullptr;
  if (countX < 1 || countY < 1 || !grid.hasVertices() || vx == nullptr || vy == nullptr || vz == nullptr ||
      magnitude == nullptr || !vx->values || !vy->values || !vz->values || !magnitude->values) {
    return;
  }
  countX = std::min(countX, kMaxArrowsPerAxis);
  countY = std::min(countY, kMaxArrowsPerAxis);
  arrows.reserve(static_cast<std::size_t>(countX + 1) * static_cast<std::size_t>(countY + 1));

  const float stepX = width / static_cast<float>(countX);
  const float stepY = height / static_cast<float>(countY);
  const float largest = std::fmax(2.0f * stepX, 2.0f * stepY);
  const float minimum = magnitude->minimum;
  const float maximum = magnitude->maximum;
  // Written as a negation so that a NaN range also counts as constant; the size division below
  // then never runs on it.
  const bool constantMagnitude = !(maximum > minimum);

  float px = x0;
  for (int i = 0; i <= countX; ++i) {
    float py = y0;
    for (int j = 0; j <= countY; ++j) {
      ArrowGlyph arrow;
      arrow.vertex = grid.nearestVertex(px, py, 0.0f);
      const float* position = grid.vertex(arrow.vertex);
      arrow.x = position[0];
      arrow.y = position[1];

      const float u = vx->values[arrow.vertex];
      const float v = vy->values[arrow.vertex];
      const float w = vz->values[arrow.vertex];
      // Advanced before the NaN test, because the continue would otherwise leave py on the same
      // sample row.
      py += stepY;
      if (std::isnan(u) || std::isnan(v) || std::isnan(w))
        continue; // no data there: no arrow
      // The out-of-plane part w counts in the length, so the drawn direction can be shorter than
      // 1: (3, 0, 4) gives length 5 and direction (0.6, 0).
      const float length = std::sqrt(u * u + v * v + w * w);
      const float dx = u / length;
      const float dy = v / length;
      // A vertex at rest (or with an unusable velocity) keeps the fixed direction +x and the
      // smallest size, so no 0 / 0 ever reaches the shader.
      const bool resting = !(length > 0.0f) || !std::isfinite(dx) || !std::isfinite(dy);
      if (!resting) {
        arrow.directionX = dx;
        arrow.directionY = dy;
        if (!constantMagnitude) {
          const float m = magnitude->values[arrow.vertex];
          // With minimum 0, maximum 10, m 5, largest 0.5 and arrowSize 40 the size is 0.5 * 0.5 *
          // 40 = 10.
          const float size = (m - minimum) / (maximum - minimum) * largest * arrowSize;
          if (size > 1.0f && std::isfinite(size))
            arrow.size = size;
        }
      }
      arrows.push_back(arrow);
    }
    px += stepX;
  }
}
