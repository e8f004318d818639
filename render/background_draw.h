#pragma once

struct Grid;

// The colour-coded background of the time step shown (render/background_draw.cpp): a quad over
// the grid's corners around the domain centre (cx, cy), textured with the step's pressure or
// temperature texture (backgroundChannel) and mapped by the shader through the colour transfer
// function and, once the alpha bar holds a point (`alphaEdited`), the alpha transfer function,
// both read from one premultiplied table.
// Draws nothing when the load built no texture of this size. Expects the shader program in use.
void drawBackground(const Grid& grid, float cx, float cy, bool alphaEdited);

// Binds the transfer tables the shader's background phase reads: the premultiplied table on
// unit 4 (backgroundTransferTexture), or for the reference drawing the colour table on unit 2 and
// on unit 3 the alpha table once the alpha bar holds a point, full opacity before. Leaves unit 0
// active. The FTLE background uses it too.
void bindTransferTables(bool alphaEdited);
