/*
 * Presents an in-memory dataset as a velocity source. The constructor fixes the number of usable
 * steps and copies their times; step() then checks its index and hands out pointers into the
 * dataset's arrays.
 */
#include "flow/velocity_source.h"

#include <algorithm>

#include "dataset/dataset.h"

DatasetVelocity::DatasetVelocity(const Dataset& dataset) : dataset_(dataset) {
  int count = std::min({dataset.readSteps(), dataset.stepCount, static_cast<int>(dataset.stepTimes.size())});
  if (!dataset.grid.hasVertices() || !dataset.series[0] || !dataset.series[1])
    count = 0;
  // Only the steps whose two velocity channels are there count, from the first one on.
  int usable = 0;
  // Stopping at the first gap keeps step indices and times aligned: if step 2 of 0 .. 4 is
  // missing, count_ is 2.
  while (usable < count && dataset.series[0][usable] != nullptr && dataset.series[1][usable] != nullptr)
    ++usable;
  count_ = usable;
  times_.assign(dataset.stepTimes.begin(), dataset.stepTimes.begin() + usable);
}

const Grid& DatasetVelocity::grid() const {
  return dataset_.grid;
}

StepVelocity DatasetVelocity::step(int k) const {
  StepVelocity velocity;
  if (k < 0 || k >= count_)
    return velocity;
  velocity.u = dataset_.series[0][k]->values.get();
  velocity.v = dataset_.series[1][k]->values.get();
  return velocity;
}
