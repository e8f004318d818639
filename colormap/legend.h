#pragma once

#include <string>
#include <vector>

#include "colormap/range_mode.h"

// The colour legend: the background scalar's name and its values in data units along the colour
// bar, so that a colour can be read as a value (also in screenshots and batch pictures).

// Round tick values (1, 2, 2.5 or 5 times a power of ten apart) within [low, high], at most
// maxTicks of them and as many as that allows. Empty for an empty or reversed range, for
// maxTicks below 2 and for values that are not finite.
std::vector<double> tickValues(double low, double high, int maxTicks);

// The text of a value on an axis whose ticks are `step` apart: the decimals that tell neighbouring
// ticks apart, no more ("0.25", "-1.5", "-2000", "1000.00020"); values of a million and more, or
// below 0.001, in exponent form ("2.5e-07").
std::string formatAxisValue(double value, double step);

// One label of the legend: a position on the colour bar (0..100) and its text.
struct LegendLabel {
  float position = 0.0f;
  std::string text;
};

// The labels of a range: its two ends, and the round ticks between them that keep clear of the
// ends. A constant field (minimum equal to maximum) gets one label at position 0: every value
// is shown there.
std::vector<LegendLabel> legendLabels(const ValueRange& range, int maxTicks);

// "Pressure" for backgroundChannel 40, "Temperature" otherwise (the panel's radio buttons).
const char* scalarName(int backgroundChannel);
