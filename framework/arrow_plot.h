#pragma once

// Largest arrow count per axis that a frame draws: larger counts are lowered to it (logged once
// per setting), so a frame holds at most (kMaxArrowsPerAxis + 1)^2 arrows and keeps its rate
// whatever is typed into the panel. The panel refuses counts above it.
constexpr int kMaxArrowsPerAxis = 64;

// Arrow plot of the current time step's velocity (framework/arrow_plot_draw.cpp). Domain box
// (x0, y0, signed width and height) and its centre (cx, cy), in world units.
//
// A count below 1 draws no arrows. Without a glyph texture or a usable shader program the arrows
// are drawn as plain white points, which still show where the field is sampled.
void drawArrowPlot(float x0, float y0, float width, float height, float cx, float cy);
