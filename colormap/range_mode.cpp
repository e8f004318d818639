/*
 * Decides which data values the two ends of the colour bar stand for. rangeInForce chooses by mode
 * between the shown step's own extremes, a scan over the steps read and the typed pair;
 * valueOnRange then places a value on such a range. Nothing is remembered between calls, so the
 * scan runs again each time.
 */
#include "colormap/range_mode.h"

#include <algorithm>
#include <cmath>

#include "colormap/background.h"
#include "dataset/dataset.h"

const Channel* storedChannel(const Dataset& dataset, int channel, int timeStep) {
  if (channel < 0 || channel >= kChannelSlots || !dataset.series[channel])
    return nullptr;
  if (timeStep < 0 || timeStep >= dataset.seriesLength())
    return nullptr;
  // A streamed dataset holds what its cache holds, also beyond its reading; the caller has the
  // step pinned.
  if (!dataset.streamed() && timeStep >= dataset.readSteps())
    return nullptr;
  const Channel* c = dataset.series[channel][timeStep];
  return (c != nullptr && c->values) ? c : nullptr;
}

ValueRange wholeDatasetRange(const Dataset& dataset, int channel) {
  ValueRange range;
  bool any = false;
  // Steps beyond the reading have no part in the range yet, so it can widen while a dataset is
  // still being read.
  const int steps = std::min(dataset.readSteps(), dataset.seriesLength());
  for (int t = 0; t < steps; ++t) {
    float low = 0.0f;
    float high = 0.0f;
    if (dataset.streamed()) {
      // The steps are not all held: the reading kept each one's range.
      if (!dataset.stepRange(channel, t, low, high))
        continue;
    } else {
      const Channel* c = storedChannel(dataset, channel, t);
      if (c == nullptr)
        continue;
      low = c->minimum;
      high = c->maximum;
    }
    // A NaN bound fails this comparison, as a reversed pair does, and the step is left out.
    if (!(low <= high))
      continue;
    // The first usable step replaces the initial zeros; otherwise data from 5 to 9 would report 0
    // to 9.
    range.minimum = any ? std::min(range.minimum, low) : low;
    range.maximum = any ? std::max(range.maximum, high) : high;
    any = true;
  }
  return range;
}

ValueRange rangeInForce(const Dataset& dataset, int channel, int timeStep, const RangeSetting& setting) {
  switch (setting.mode) {
  case kRangeWholeDataset:
    return wholeDatasetRange(dataset, channel);
  case kRangeFixed:
    return {std::min(setting.fixedMin, setting.fixedMax), std::max(setting.fixedMin, setting.fixedMax)};
  default: {
    const Channel* c = storedChannel(dataset, channel, timeStep);
    return c != nullptr ? ValueRange{c->minimum, c->maximum} : ValueRange{};
  }
  }
}

float valueOnRange(float v, const ValueRange& range) {
  return std::clamp(normalisedValue(v, range.minimum, range.maximum), 0.0f, 1.0f);
}

const char* rangeModeName(int mode) {
  switch (mode) {
  case kRangeWholeDataset:
    return "whole dataset";
  case kRangeFixed:
    return "fixed";
  default:
    return "per time step";
  }
}
