#pragma once

#include <string>

#include "colormap/range_mode.h"

// The colour legend above the colour bar (render/legend_draw.cpp), drawn over the frame after the
// transfer-function bars: the background scalar's name, the range mode, and its
// values in data units at the bar's ends and at round ticks between. Lines and letters are drawn
// in the bars' plane, so they keep their place and grow with the window as the bars do.
void drawLegend();

// The same for any range and name (the FTLE background has its own); `noData` adds the key of
// the no-data colour.
void drawLegendOf(const ValueRange& range, const std::string& name, bool noData = false);
