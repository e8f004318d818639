/*
 * Defines the arrow plot call with an empty body; nothing is drawn.
 */
#include "framework/arrow_plot.h"

void drawArrowPlot(float, float, float, float, float, float) {}
