#pragma once

// The two transfer-function editors at the bottom of the display.
// addEndPoints / removeEndPoints: render/bar_end_points.cpp; drawing: render/transfer_bars.cpp.
void addEndPoints();
void drawTransferFunctionBars();
void removeEndPoints();
