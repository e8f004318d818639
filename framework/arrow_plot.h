#pragma once

// Arrow plot of the current time step's velocity (framework/arrow_plot_draw.cpp). Domain box
// (x0, y0, signed width and height) and its centre (cx, cy), in world units.
void drawArrowPlot(float x0, float y0, float width, float height, float cx, float cy);
