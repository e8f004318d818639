#include "colormap/legend.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// Interior ticks closer than this to an end (in bar percent) would overprint the end's label.
constexpr float kClearOfEnds = 8.0f;

} // namespace

std::vector<double> tickValues(double low, double high, int maxTicks) {
  std::vector<double> ticks;
  if (!std::isfinite(low) || !std::isfinite(high) || !(high > low) || maxTicks < 2)
    return ticks;
  const double span = high - low;
  // Candidate steps rise through 1, 2, 2.5, 5 times 10^k from below span / maxTicks; the first one
  // that fits at most maxTicks ticks in the range is the finest that does.
  static const double kMantissas[] = {1.0, 2.0, 2.5, 5.0};
  double decade = std::pow(10.0, std::floor(std::log10(span / maxTicks)));
  for (int round = 0; round < 8; ++round, decade *= 10.0) {
    for (double mantissa : kMantissas) {
      const double step = mantissa * decade;
      const double first = std::ceil(low / step);
      const double last = std::floor(high / step);
      if (last - first + 1.0 > maxTicks)
        continue;
      for (double k = first; k <= last; k += 1.0) {
        const double v = k * step;
        ticks.push_back(std::fabs(v) < step * 1e-9 ? 0.0 : v); // no "-0"
      }
      return ticks;
    }
  }
  return ticks;
}

std::string formatAxisValue(double value, double step) {
  char text[64];
  step = std::fabs(step);
  if (!std::isfinite(value) || !(step > 0.0) || !std::isfinite(step)) {
    std::snprintf(text, sizeof text, "%.6g", value);
    return text;
  }
  // Decimals down to the step's leading digit, one more for steps such as 0.25.
  const double exponent = std::floor(std::log10(step) + 1e-9); // log10(1e-4) may fall just short of -4
  const double mantissa = step / std::pow(10.0, exponent);
  int decimals = static_cast<int>(-exponent) + (std::fabs(mantissa - std::round(mantissa)) > 1e-6 ? 1 : 0);
  const double magnitude = std::max(std::fabs(value), step);
  if (magnitude >= 1e6 || magnitude < 1e-3) {
    // Far from 1: a mantissa with the digits that tell the ticks apart.
    const int digits = std::clamp(static_cast<int>(std::floor(std::log10(magnitude)) - exponent), 0, 9);
    std::snprintf(text, sizeof text, "%.*e", digits, value);
    return text;
  }
  decimals = std::clamp(decimals, 0, 9);
  std::snprintf(text, sizeof text, "%.*f", decimals, std::fabs(value) < step * 1e-9 ? 0.0 : value);
  return text;
}

std::vector<LegendLabel> legendLabels(const ValueRange& range, int maxTicks) {
  std::vector<LegendLabel> labels;
  const double low = range.minimum;
  const double high = range.maximum;
  if (!std::isfinite(low) || !std::isfinite(high))
    return labels;
  if (!(high > low)) {
    labels.push_back({0.0f, formatAxisValue(low, 0.0)});
    return labels;
  }
  const std::vector<double> ticks = tickValues(low, high, maxTicks);
  const double step = ticks.size() >= 2 ? ticks[1] - ticks[0] : (high - low);
  // The ends carry one digit more than the ticks: they are the exact extremes, not round values.
  labels.push_back({0.0f, formatAxisValue(low, step / 10.0)});
  for (double v : ticks) {
    const float position = static_cast<float>((v - low) / (high - low) * 100.0);
    if (position < kClearOfEnds || position > 100.0f - kClearOfEnds)
      continue;
    labels.push_back({position, formatAxisValue(v, step)});
  }
  labels.push_back({100.0f, formatAxisValue(high, step / 10.0)});
  return labels;
}

const char* scalarName(int backgroundChannel) {
  return backgroundChannel == 40 ? "Pressure" : "Temperature";
}
