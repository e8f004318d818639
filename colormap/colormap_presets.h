#pragma once

#include <string>
#include <vector>

#include "colormap/control_point.h"

// Named colour maps that fill the colour bar. Each is a published table of colours at values
// 0..1; the bar gets control points sampled from it, which the user can then edit as any other.

// One row of a colour-map table: the value 0..1 it belongs to and its colour, 0..1.
struct ColormapRow {
  float value;
  float red;
  float green;
  float blue;
};

struct ColormapPreset {
  const char* name;        // as --set colormap=NAME and the panel's choice take it
  const char* description; // where the table comes from
  const ColormapRow* rows; // rising values, first 0, last 1
  int rowCount;
};

// Every preset, in the panel's order: "grey" (white to black, the bar without points), "viridis",
// "coolwarm", "blackwhite".
const std::vector<ColormapPreset>& colormapPresets();

// The preset called `name`, or nullptr.
const ColormapPreset* findColormap(const std::string& name);

// The preset's names separated by blanks, for messages and --help.
std::string colormapNames();

// The table's colour at value v (0..1, clamped), linear between rows.
void colormapColor(const ColormapPreset& preset, float v, float rgb[3]);

// Control points for the colour bar: one every `spacing` percent from 0 to 100, opaque, with the
// table's colour at their position, rounded to 0..255. "grey" gives no points: the bar's fixed
// end points already make its white-to-black ramp.
std::vector<ControlPoint> colormapPoints(const ColormapPreset& preset, int spacing = 5);
