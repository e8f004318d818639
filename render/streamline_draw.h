#pragma once

// Draws the streamlines of the chosen method for the 1-based time step, around the domain centre
// (render/streamline_draw.cpp).
void drawStreamlines(int currentTimeStep, float cx, float cy);
