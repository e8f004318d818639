#pragma once

// The two transfer-function editors at the bottom of the display.
// addEndPoints / removeEndPoints: render/bar_end_points.cpp; drawing: render/transfer_bars.cpp.
void addEndPoints();
void drawTransferFunctionBars();
void removeEndPoints();

// Matrix for drawing at editor offsets on the bars' plane (colormap/bar_geometry.h): pushes the
// modelview matrix and scales about the middle of the window's bottom edge by editorScale(), so
// that points given at camera x + dx, camera z + dz land where the editor's pixel layout says.
// endEditorPlane pops it.
void beginEditorPlane();
void endEditorPlane();
