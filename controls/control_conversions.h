#pragma once

#include <string>

// Conversions between what the panel's controls hold (texts, trackbar positions, colour bytes,
// dialog units) and the values the Framework stores. Pure functions, no toolkit.

// The text read as a base-10 integer: optional blanks and sign, then the leading digits; a text
// without leading digits gives 0. Values beyond the int range saturate at its ends.
int readInteger(const std::string& text);

// The text read as a decimal number with a point as separator: optional blanks and sign,
// digits, an optional fraction and exponent; reading stops at the first character that does
// not fit. A text without a number, or one too large for a float, gives 0.
float readDecimal(const std::string& text);

// A trackbar position as the value it stands for: the position itself, or position / 100.
float positionAsValue(int position);
float positionAsFraction(int position);

// The trackbar position nearest to `fraction` * 100, kept within [low, high].
int fractionAsPosition(float fraction, int low, int high);

// A colour byte (0..255) as a float in 0..1.
float colorByteToFloat(unsigned char byte);

// Dialog units to pixels, for an 8-point dialog font at 96 dpi: 1.5 px across, 1.625 px down.
constexpr double kPixelsPerDialogUnitX = 1.5;
constexpr double kPixelsPerDialogUnitY = 1.625;

struct DialogRect {
  int x, y, width, height; // dialog units
};

struct PixelRect {
  int x, y, width, height; // pixels
};

// Edges are rounded, not sizes, so neighbouring controls keep touching where they touched.
PixelRect dialogToPixels(const DialogRect& rect);

// The dsep text shown in the panel for a distance: the shortest of "%.1f", "%.2f", ... "%.6g"
// that reads back as the same float.
std::string formatDecimal(float value);
