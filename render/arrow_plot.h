#pragma once

#include "compute/arrow_lattice.h"

// Arrow plot of the current time step's velocity (render/arrow_plot.cpp). Domain box
// (x0, y0, signed width and height) and its centre (cx, cy), in world units.
//
// A count below 1 draws no arrows. Without a glyph texture or a usable shader program the arrows
// are drawn as plain white points, which still show where the field is sampled.
void drawArrowPlot(float x0, float y0, float width, float height, float cx, float cy);
