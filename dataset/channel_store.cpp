#include <cmath>
#include <iostream>
#include <limits>

#include "dataset/dataset.h"

Channel::Channel(const Grid& grid)
    : grid(&grid), values(new float[grid.vertexCount() > 0 ? grid.vertexCount() : 0]),
      minimum(std::numeric_limits<float>::infinity()), maximum(-std::numeric_limits<float>::infinity()) {
  std::cout << "ok" << std::endl;
}

Dataset::Dataset() {
  for (int slot = 0; slot < kChannelSlots; ++slot) {
    slotFree[slot] = true;
    current[slot] = nullptr;
  }
}

Dataset::~Dataset() {
  for (int slot = 0; slot < kChannelSlots; ++slot) {
    if (!slotFree[slot]) deleteChannel(slot);
  }
  for (int c = 0; c < kChannelSlots; ++c) {
    if (!series[c]) continue;
    for (int t = 0; t < kMaxTimeSteps; ++t) delete series[c][t];
  }
}

int Dataset::createChannel() {
  for (int slot = 0; slot < kChannelSlots; ++slot) {
    if (!slotFree[slot]) continue;
    std::cout << "Creating channel at " << slot << " ... ";
    current[slot] = new Channel(grid);
    slotFree[slot] = false;
    return slot;
  }
  return -1;
}

void Dataset::deleteChannel(int slot) {
  if (slot < 0 || slot >= kChannelSlots) return;
  if (slotFree[slot]) {
    std::cout << "Tried to delete a non-existing channel at " << slot << "." << std::endl;
    return;
  }
  std::cout << "Deleting channel at " << slot << " ... ";
  if (current[slot] != nullptr) {
    delete current[slot];
    std::cout << "ok" << std::endl;
  }
  current[slot] = nullptr;
  slotFree[slot] = true;
}

void Dataset::fillChannel(Channel& channel, const float* source, int component, int stride) {
  const int count = channel.grid->vertexCount();
  for (int k = 0; k < count; ++k) {
    float v = source[component + static_cast<std::int64_t>(k) * stride];
    channel.values[k] = v;
    if (channel.minimum > v) channel.minimum = v;
    if (channel.maximum < v) channel.maximum = v;
  }
  std::cout << "Maximum value in channel: " << channel.maximum << std::endl;
  std::cout << "Minimum value in channel: " << channel.minimum << std::endl;
}

int Dataset::addMagnitudeChannel() {
  const Channel* vx = current[0];
  const Channel* vy = current[1];
  const Channel* vz = current[2];
  int slot = createChannel();
  if (slot < 0) return -1;
  ++channelCount;
  Channel& magnitude = *current[slot];
  const int count = grid.vertexCount();
  for (int k = 0; k < count; ++k) {
    // A missing component counts as zero; the sum is rounded to float before the root.
    const float x = vx != nullptr ? vx->values[k] : 0.0f;
    const float y = vy != nullptr ? vy->values[k] : 0.0f;
    const float x2 = x * x;
    const float y2 = y * y;
    float sum = x2 + y2;
    if (vz != nullptr) {
      const float z = vz->values[k];
      const float z2 = z * z;
      sum = sum + z2;
    }
    const float v = std::sqrt(sum);
    magnitude.values[k] = v;
    if (magnitude.minimum > v) magnitude.minimum = v;
    if (magnitude.maximum < v) magnitude.maximum = v;
  }
  return slot;
}

void Dataset::storeTimeStep(int t) {
  if (t < 0 || t >= kMaxTimeSteps) return;
  for (int c = 0; c < channelCount && c < kChannelSlots; ++c) {
    // Only a record the slot owns moves into the series; a borrowed one is there already.
    if (slotFree[c] || current[c] == nullptr) continue;
    if (!series[c]) {
      series[c].reset(new Channel*[kMaxTimeSteps]);
      for (int k = 0; k < kMaxTimeSteps; ++k) series[c][k] = nullptr;
    }
    delete series[c][t];
    series[c][t] = current[c];
    std::cout << "ok" << std::endl;
  }
  // A slot beyond the channel count has nowhere to go; it is released rather than lost.
  for (int slot = channelCount < 0 ? 0 : channelCount; slot < kChannelSlots; ++slot) {
    if (!slotFree[slot]) deleteChannel(slot);
  }
  for (int slot = 0; slot < kChannelSlots; ++slot) slotFree[slot] = true;
}

void Dataset::selectTimeStep(int t) {
  if (t < 0 || t >= kMaxTimeSteps) return;
  for (int c = 0; c < channelCount && c < kChannelSlots; ++c) {
    // A slot in use owns its record; replacing it would lose it.
    if (slotFree[c]) current[c] = series[c] ? series[c][t] : nullptr;
  }
}

int Dataset::storedSteps() const {
  if (channelCount <= 0 || !series[0]) return 0;
  int t = 0;
  while (t < kMaxTimeSteps && series[0][t] != nullptr) ++t;
  return t;
}
