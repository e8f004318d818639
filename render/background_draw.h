#pragma once

struct Grid;

// The colour-coded background of the time step shown (render/background_draw.cpp): a quad over
// the grid's corners around the domain centre (cx, cy), textured with the step's pressure or
// temperature texture (backgroundChannel) and mapped by the shader through the colour transfer
// function and, once the alpha bar holds a point (`alphaEdited`), the alpha transfer function.
// Draws nothing when the load built no texture of this size. Expects the shader program in use.
void drawBackground(const Grid& grid, float cx, float cy, bool alphaEdited);
