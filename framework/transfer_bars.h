#pragma once

// The two transfer-function editors at the bottom of the display.
// addEndPoints / removeEndPoints: framework/transfer_bars.cpp; drawing: transfer_bars_draw.cpp.
void addEndPoints();
void drawTransferFunctionBars();
void removeEndPoints();
