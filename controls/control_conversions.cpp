/*
 * Turns control texts and positions into numbers and back: a text without a number reads as 0, and
 * results out of range are clamped or become 0. The readers scan the characters by hand, so the
 * digits and the separator they accept do not depend on the locale. formatDecimal tests its own
 * output with readDecimal, so a change to what one accepts affects the other.
 */
#include "controls/control_conversions.h"

#include <cctype>
#include <climits>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

std::size_t skipBlanks(const std::string& text, std::size_t at) {
  // isspace is undefined for negative values, which a plain char above 127 can be; hence the cast.
  while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at])))
    ++at;
  return at;
}

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

int roundedEdge(int units, double scale) {
  return static_cast<int>(std::lround(units * scale));
}

} // namespace

int readInteger(const std::string& text) {
  std::size_t at = skipBlanks(text, 0);
  bool negative = false;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
    negative = text[at] == '-';
    ++at;
  }
  long long value = 0;
  for (; at < text.size() && isDigit(text[at]); ++at) {
    value = value * 10 + (text[at] - '0');
    // Stopping one past INT_MAX keeps long digit runs from overflowing and still lets
    // "-2147483648" reach INT_MIN exactly.
    if (value > static_cast<long long>(INT_MAX) + 1)
      value = static_cast<long long>(INT_MAX) + 1;
  }
  if (negative)
    value = -value;
  if (value > INT_MAX)
    return INT_MAX;
  if (value < INT_MIN)
    return INT_MIN;
  return static_cast<int>(value);
}

float readDecimal(const std::string& text) {
  // Take the longest prefix that has the shape of a decimal number and hand only that to
  // strtod, so "inf", "nan", hexadecimal floats and the locale's separator never count.
  std::size_t start = skipBlanks(text, 0);
  std::size_t at = start;
  if (at < text.size() && (text[at] == '+' || text[at] == '-'))
    ++at;
  std::size_t digits = 0;
  while (at < text.size() && isDigit(text[at]))
    ++at, ++digits;
  if (at < text.size() && text[at] == '.') {
    ++at;
    while (at < text.size() && isDigit(text[at]))
      ++at, ++digits;
  }
  if (digits == 0)
    return 0.0f;
  if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
    std::size_t exponent = at + 1;
    if (exponent < text.size() && (text[exponent] == '+' || text[exponent] == '-'))
      ++exponent;
    // The exponent counts once a digit follows it: "2e+" leaves `at` on the e and reads as 2.
    if (exponent < text.size() && isDigit(text[exponent])) {
      at = exponent;
      while (at < text.size() && isDigit(text[at]))
        ++at;
    }
  }
  std::string number = text.substr(start, at - start);
  // The C library reads its own locale's separator; swap the point for it.
  char separator = std::localeconv()->decimal_point[0];
  for (char& c : number) {
    if (c == '.')
      c = separator;
  }
  double value = std::strtod(number.c_str(), nullptr);
  // The bound lies under the largest float (about 3.4e38), so the cast below cannot overflow.
  if (!std::isfinite(value) || std::fabs(value) > 3.0e38)
    return 0.0f;
  return static_cast<float>(value);
}

float positionAsValue(int position) {
  return static_cast<float>(position);
}

float positionAsFraction(int position) {
  return static_cast<float>(position) / 100.0f;
}

int fractionAsPosition(float fraction, int low, int high) {
  if (!std::isfinite(fraction))
    return low;
  double position = std::round(static_cast<double>(fraction) * 100.0);
  // Compared as double before the cast, since a large fraction would not fit an int.
  if (position < low)
    return low;
  if (position > high)
    return high;
  return static_cast<int>(position);
}

float colorByteToFloat(unsigned char byte) {
  return static_cast<float>(byte) / 255.0f;
}

PixelRect dialogToPixels(const DialogRect& rect) {
  // With x 15 and width 67 the edges 22.5 and 123 become 23 and 123, a width of 100, where
  // rounding 67 * 1.5 alone would give 101.
  int left = roundedEdge(rect.x, kPixelsPerDialogUnitX);
  int top = roundedEdge(rect.y, kPixelsPerDialogUnitY);
  int right = roundedEdge(rect.x + rect.width, kPixelsPerDialogUnitX);
  int bottom = roundedEdge(rect.y + rect.height, kPixelsPerDialogUnitY);
  return PixelRect{left, top, right - left, bottom - top};
}

std::string formatDecimal(float value) {
  char buffer[64];
  for (int decimals = 1; decimals <= 6; ++decimals) {
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, static_cast<double>(value));
    // printf writes the locale's separator; the panel always shows a point.
    for (char* c = buffer; *c != '\0'; ++c) {
      if (*c == ',')
        *c = '.';
    }
    // 0.25 does not survive one decimal and returns as "0.25".
    if (readDecimal(buffer) == value)
      return buffer;
  }
  // Values such as 1e-7 come here, lost at six decimals; nine significant digits identify a float.
  std::snprintf(buffer, sizeof buffer, "%.9g", static_cast<double>(value));
  return buffer;
}
