#pragma once

#include <vector>

struct Dataset;

// Largest arrow count per axis that a frame draws: larger counts are lowered to it (logged once
// per setting), so a frame holds at most (kMaxArrowsPerAxis + 1)^2 arrows and keeps its rate
// whatever is typed into the panel. The panel refuses counts above it.
constexpr int kMaxArrowsPerAxis = 64;

// One arrow of the arrow plot, as computed from the current time step of a dataset.
struct ArrowGlyph {
  int vertex = 0; // grid vertex the arrow sits on (the one nearest to its lattice sample)
  float x = 0.0f; // that vertex's position, data units
  float y = 0.0f;
  float directionX = 1.0f; // velocity direction (vx / |v|, vy / |v|); (1, 0) where the velocity is zero
  float directionY = 0.0f;
  float size = 1.0f; // point size in pixels, at least 1 and always finite
};

// The arrows of a lattice of countX x countY intervals laid over the domain box (x0, y0, signed
// width and height), (countX + 1) x (countY + 1) of them at most, column by column, each on the grid
// vertex nearest to its sample. Their sizes grow linearly with the velocity magnitude (the speed
// channel of channelRoles, wherever the file's scalars put it) from 1 at the time step's minimum
// to 2 * max(stepX, stepY) * arrowSize at its maximum; a constant magnitude gives every arrow
// size 1. A vertex whose velocity has no data (NaN) gets no arrow.
//
// Uses the dataset's current velocity and speed channels and moves the grid's nearest-vertex
// cursor.
// Leaves `arrows` empty for a count below 1, a grid without vertices or missing channels.
// Counts above kMaxArrowsPerAxis are lowered to it.
void computeArrowLattice(Dataset& dataset, int countX, int countY, float arrowSize, float x0, float y0, float width,
                         float height, std::vector<ArrowGlyph>& arrows);
