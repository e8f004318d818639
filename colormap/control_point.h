#pragma once

// One transfer-function control point: colour and alpha 0..255, position 0..100 (percent).
struct ControlPoint {
  int red = 0;
  int green = 0;
  int blue = 0;
  int alpha = 0;
  int position = 0;
};

// Entries of a sampled transfer function: one per percent of the bar, positions 0..99.
constexpr int kTransferEntries = 100;
