#pragma once

struct Channel;
struct Dataset;

// Which values the ends of the colour bar stand for, for the background scalar. Values outside
// the range clamp to its ends.
enum RangeMode {
  kRangePerStep = 0,      // minimum and maximum of the time step shown (each frame on its own scale)
  kRangeWholeDataset = 1, // minimum and maximum over every stored time step (one scale for all frames)
  kRangeFixed = 2,        // the minimum and maximum the user typed
};

// A closed interval of data values, minimum at bar position 0, maximum at position 100.
struct ValueRange {
  float minimum = 0.0f;
  float maximum = 0.0f;
};

// The range settings as the Framework holds them (rangeMode, rangeMin, rangeMax).
struct RangeSetting {
  int mode = kRangePerStep;
  float fixedMin = 0.0f;
  float fixedMax = 1.0f;
};

// Channel `channel` of time step index `timeStep`, or nullptr when the store does not hold it.
const Channel* storedChannel(const Dataset& dataset, int channel, int timeStep);

// Smallest minimum and largest maximum of `channel` over the stored time steps; {0, 0} when the
// dataset stores none of it.
ValueRange wholeDatasetRange(const Dataset& dataset, int channel);

// The range in force for `channel` at time step index `timeStep` (0-based). An unknown mode counts
// as per time step; a fixed range typed the wrong way round is used in order.
ValueRange rangeInForce(const Dataset& dataset, int channel, int timeStep, const RangeSetting& setting);

// Where value v lies on the range, 0..1, clamped at the ends. An empty range (a constant field)
// and NaN give 0.
float valueOnRange(float v, const ValueRange& range);

// Name of a mode for messages and the legend: "per time step", "whole dataset", "fixed".
const char* rangeModeName(int mode);
