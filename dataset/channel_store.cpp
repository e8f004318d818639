#include <algorithm>
#include <cmath>
#include <cstring>
#include <iostream>
#include <limits>

#include "dataset/dataset.h"
#include "dataset/step_cache.h"
#include "dataset/step_reader.h"

namespace {

// Extends [minimum, maximum] by values[0 .. count - 1] exactly as the loop
//   if (minimum > v) minimum = v; if (maximum < v) maximum = v;
// over the values in order would: a NaN never enters the range, and of equal candidates the
// first stays (which only tells for the sign of a zero). Eight running ranges over interleaved
// values (two groups of four lanes) break the dependency chain of that loop; merging them gives
// the same extremes, and a zero extreme is then given the sign of the first zero, as the
// sequential loop keeps it.
inline void keepLower(float& low, float v) {
  low = low > v ? v : low;
}
inline void keepHigher(float& high, float v) {
  high = high < v ? v : high;
}

// Four floats at a time, compared lane by lane with the same rule.
typedef float Lanes __attribute__((vector_size(16)));

inline Lanes loadLanes(const float* values) {
  Lanes lanes;
  std::memcpy(&lanes, values, sizeof lanes);
  return lanes;
}

void extendRange(const float* values, int count, float& minimum, float& maximum) {
  // Two running ranges of four lanes each over interleaved groups of values.
  const Lanes startLow = {minimum, minimum, minimum, minimum};
  const Lanes startHigh = {maximum, maximum, maximum, maximum};
  Lanes low0 = startLow, low1 = startLow, high0 = startHigh, high1 = startHigh;
  int k = 0;
  for (; k + 8 <= count; k += 8) {
    const Lanes a = loadLanes(values + k);
    const Lanes b = loadLanes(values + k + 4);
    low0 = low0 > a ? a : low0;
    low1 = low1 > b ? b : low1;
    high0 = high0 < a ? a : high0;
    high1 = high1 < b ? b : high1;
  }
  float newMinimum = minimum;
  float newMaximum = maximum;
  for (int lane = 0; lane < 4; ++lane) {
    keepLower(newMinimum, low0[lane]);
    keepLower(newMinimum, low1[lane]);
    keepHigher(newMaximum, high0[lane]);
    keepHigher(newMaximum, high1[lane]);
  }
  for (; k < count; ++k) {
    keepLower(newMinimum, values[k]);
    keepHigher(newMaximum, values[k]);
  }
  // A zero extreme that was not already the starting value came from the first zero: before it
  // nothing was at or below (above) zero, and after it no other zero replaces it.
  if (newMinimum == 0.0f && !(minimum == 0.0f)) {
    for (int first = 0; first < count; ++first) {
      if (values[first] == 0.0f) {
        newMinimum = values[first];
        break;
      }
    }
  }
  if (newMaximum == 0.0f && !(maximum == 0.0f)) {
    for (int first = 0; first < count; ++first) {
      if (values[first] == 0.0f) {
        newMaximum = values[first];
        break;
      }
    }
  }
  minimum = newMinimum;
  maximum = newMaximum;
}

// Copies each component c of interleaved records into values[c] and widens [minimum[c],
// maximum[c]] by them. The source is taken in blocks small enough to stay in the first-level
// cache, each block copied out component by component: the source is fetched from memory once
// instead of once per component, and the range is taken over the block just written.
void splitRecords(const float* source, int stride, int count, float* const* values, float* minimum, float* maximum) {
  constexpr int kBlock = 1024;
  for (int start = 0; start < count; start += kBlock) {
    const int length = count - start < kBlock ? count - start : kBlock;
    for (int c = 0; c < stride; ++c) {
      float* out = values[c] + start;
      const float* in = source + static_cast<std::int64_t>(start) * stride + c;
      for (int k = 0; k < length; ++k, in += stride)
        out[k] = *in;
      extendRange(out, length, minimum[c], maximum[c]);
    }
  }
}

void writeChannelTrace(std::ostream& trace, int slot, const Channel& channel) {
  trace << "Creating channel at " << slot << " ... "
        << "ok" << '\n';
  trace << "Maximum value in channel: " << channel.maximum << '\n';
  trace << "Minimum value in channel: " << channel.minimum << '\n';
}

// values[k] = |(vx, vy, vz)| at vertex k, and its range.
void fillMagnitude(Channel& magnitude, const Channel* vx, const Channel* vy, const Channel* vz) {
  const int count = magnitude.grid->vertexCount();
  float* values = magnitude.values.get();
  const float* xs = vx != nullptr ? vx->values.get() : nullptr;
  const float* ys = vy != nullptr ? vy->values.get() : nullptr;
  const float* zs = vz != nullptr ? vz->values.get() : nullptr;
  for (int k = 0; k < count; ++k) {
    // A missing component counts as zero; the sum is rounded to float before the root, and each
    // square before the sum (no fused multiply-add: the core is built with -ffp-contract=off).
    const float x = xs != nullptr ? xs[k] : 0.0f;
    const float y = ys != nullptr ? ys[k] : 0.0f;
    const float x2 = x * x;
    const float y2 = y * y;
    float sum = x2 + y2;
    if (zs != nullptr) {
      const float z = zs[k];
      const float z2 = z * z;
      sum = sum + z2;
    }
    values[k] = std::sqrt(sum);
  }
  extendRange(values, count, magnitude.minimum, magnitude.maximum);
}

// A channel holding the velocity magnitude of vx, vy and vz (vy and vz may be null).
std::unique_ptr<Channel> makeMagnitudeChannel(const Grid& grid, const Channel* vx, const Channel* vy,
                                              const Channel* vz) {
  auto magnitude = std::make_unique<Channel>(grid, false);
  fillMagnitude(*magnitude, vx, vy, vz);
  return magnitude;
}

} // namespace

int makeStepChannels(const Grid& grid, const float* source, int stride, std::unique_ptr<Channel>* channels,
                     std::ostream& trace) {
  if (stride <= 0 || stride >= kChannelSlots)
    return 0;
  float* values[kChannelSlots];
  float minimum[kChannelSlots];
  float maximum[kChannelSlots];
  for (int c = 0; c < stride; ++c) {
    channels[c] = std::make_unique<Channel>(grid, false);
    values[c] = channels[c]->values.get();
    minimum[c] = channels[c]->minimum;
    maximum[c] = channels[c]->maximum;
  }
  splitRecords(source, stride, grid.vertexCount(), values, minimum, maximum);
  for (int c = 0; c < stride; ++c) {
    channels[c]->minimum = minimum[c];
    channels[c]->maximum = maximum[c];
    writeChannelTrace(trace, c, *channels[c]);
  }
  channels[stride] = makeMagnitudeChannel(grid, channels[0].get(), stride > 1 ? channels[1].get() : nullptr,
                                          stride > 2 ? channels[2].get() : nullptr);
  // The trace of a step stored through the slots: the magnitude's slot, then one "ok" per
  // channel moved into its series.
  trace << "Creating channel at " << stride << " ... ok\n";
  for (int c = 0; c <= stride; ++c)
    trace << "ok\n";
  return stride + 1;
}

Channel::Channel(const Grid& grid) : Channel(grid, true) {}

Channel::Channel(const Grid& grid, bool announce)
    : grid(&grid), values(allocateChannelValues(grid.vertexCount() > 0 ? grid.vertexCount() : 0)),
      minimum(std::numeric_limits<float>::infinity()), maximum(-std::numeric_limits<float>::infinity()) {
  if (announce)
    std::cout << "ok" << std::endl;
}

Dataset::Dataset() {
  for (int slot = 0; slot < kChannelSlots; ++slot) {
    slotFree[slot] = true;
    current[slot] = nullptr;
  }
}

Dataset::~Dataset() {
  // The reader writes into the series: it stops before anything of them goes.
  reader.reset();
  for (int slot = 0; slot < kChannelSlots; ++slot) {
    if (!slotFree[slot])
      deleteChannel(slot);
  }
  for (int c = 0; c < kChannelSlots; ++c) {
    if (!series[c])
      continue;
    for (int t = 0; t < seriesLength_; ++t)
      delete series[c][t];
  }
}

int Dataset::createChannel() {
  for (int slot = 0; slot < kChannelSlots; ++slot) {
    if (!slotFree[slot])
      continue;
    std::cout << "Creating channel at " << slot << " ... ";
    current[slot] = new Channel(grid);
    slotFree[slot] = false;
    return slot;
  }
  return -1;
}

void Dataset::deleteChannel(int slot) {
  if (slot < 0 || slot >= kChannelSlots)
    return;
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
  float* values = channel.values.get();
  const float* in = source + component;
  for (int k = 0; k < count; ++k, in += stride)
    values[k] = *in;
  extendRange(values, count, channel.minimum, channel.maximum);
  std::cout << "Maximum value in channel: " << channel.maximum << std::endl;
  std::cout << "Minimum value in channel: " << channel.minimum << std::endl;
}

bool Dataset::createFilledChannels(const float* source, int stride) {
  int slots[kChannelSlots];
  int found = 0;
  for (int slot = 0; slot < kChannelSlots && found < stride; ++slot) {
    if (slotFree[slot])
      slots[found++] = slot;
  }
  if (stride <= 0 || found < stride)
    return false;

  float* values[kChannelSlots];
  float minimum[kChannelSlots];
  float maximum[kChannelSlots];
  for (int c = 0; c < stride; ++c) {
    Channel* channel = new Channel(grid, false);
    current[slots[c]] = channel;
    slotFree[slots[c]] = false;
    values[c] = channel->values.get();
    minimum[c] = channel->minimum;
    maximum[c] = channel->maximum;
  }
  splitRecords(source, stride, grid.vertexCount(), values, minimum, maximum);
  for (int c = 0; c < stride; ++c) {
    Channel& channel = *current[slots[c]];
    channel.minimum = minimum[c];
    channel.maximum = maximum[c];
    // Plain line ends: storeTimeStep flushes the whole time step's trace at once.
    writeChannelTrace(std::cout, slots[c], channel);
  }
  return true;
}

int Dataset::addMagnitudeChannel() {
  const Channel* vx = current[0];
  const Channel* vy = current[1];
  const Channel* vz = current[2];
  int slot = createChannel();
  if (slot < 0)
    return -1;
  ++channelCount;
  fillMagnitude(*current[slot], vx, vy, vz);
  return slot;
}

void Dataset::storeTimeStep(int t) {
  if (t < 0)
    return;
  if (t >= seriesLength_)
    reserveSteps(t + 1);
  for (int c = 0; c < channelCount && c < kChannelSlots; ++c) {
    // Only a record the slot owns moves into the series; a borrowed one is there already.
    if (slotFree[c] || current[c] == nullptr)
      continue;
    prepareSeries(c + 1);
    delete series[c][t];
    series[c][t] = current[c];
    std::cout << "ok" << '\n';
  }
  // One flush per time step instead of one per line: the trace of a stored step is complete in
  // the file or console at once.
  std::cout.flush();
  // A slot beyond the channel count has nowhere to go; it is released rather than lost.
  for (int slot = channelCount < 0 ? 0 : channelCount; slot < kChannelSlots; ++slot) {
    if (!slotFree[slot])
      deleteChannel(slot);
  }
  for (int slot = 0; slot < kChannelSlots; ++slot)
    slotFree[slot] = true;
  int read = readCount_.load();
  while (read < seriesLength_ && series[0] && series[0][read] != nullptr)
    ++read;
  readCount_.store(read, std::memory_order_release);
}

void Dataset::selectTimeStep(int t) {
  if (streamed()) {
    if (t < 0 || t >= seriesLength_ || channelCount <= 0)
      return;
    if (t != selectedPin_) {
      std::string error;
      if (!cache->pin(t, nullptr, error))
        return;
      if (selectedPin_ >= 0)
        cache->unpin(selectedPin_);
      selectedPin_ = t;
    }
  } else if (t < 0 || t >= seriesLength_ || t >= readSteps()) {
    return;
  }
  for (int c = 0; c < channelCount && c < kChannelSlots; ++c) {
    // A slot in use owns its record; replacing it would lose it.
    if (slotFree[c])
      current[c] = series[c] ? series[c][t] : nullptr;
  }
}

int Dataset::storedSteps() const {
  if (channelCount <= 0)
    return 0;
  return std::max(readCount_.load(std::memory_order_acquire), expectedCount_.load(std::memory_order_acquire));
}

int Dataset::readSteps() const {
  return channelCount > 0 ? readCount_.load(std::memory_order_acquire) : 0;
}

void Dataset::prepareSeries(int count) {
  for (int c = 0; c < count && c < kChannelSlots; ++c) {
    if (!series[c])
      series[c].reset(new Channel*[static_cast<std::size_t>(seriesLength_)]()); // every entry empty
  }
}

void Dataset::reserveSteps(int steps) {
  if (steps <= seriesLength_)
    return;
  for (int c = 0; c < kChannelSlots; ++c) {
    if (!series[c])
      continue;
    std::unique_ptr<Channel*[]> longer(new Channel*[static_cast<std::size_t>(steps)]());
    std::copy(series[c].get(), series[c].get() + seriesLength_, longer.get());
    series[c] = std::move(longer);
  }
  seriesLength_ = steps;
}

void Dataset::streamSteps(std::unique_ptr<StepCache> streamCache) {
  cache = std::move(streamCache);
  passed_.assign(static_cast<std::size_t>(seriesLength_), 0);
  for (int c = 0; c < kChannelSlots; ++c)
    stepRanges_[c].clear();
}

bool Dataset::stepRange(int c, int t, float& minimum, float& maximum) const {
  if (c < 0 || c >= kChannelSlots || t < 0 || t >= readSteps())
    return false;
  const std::vector<float>& ranges = stepRanges_[c];
  if (2 * static_cast<std::size_t>(t) + 1 >= ranges.size())
    return false;
  minimum = ranges[2 * static_cast<std::size_t>(t)];
  maximum = ranges[2 * static_cast<std::size_t>(t) + 1];
  return true;
}

void Dataset::storeReadStep(int t, std::unique_ptr<Channel>* channels, int count) {
  if (t < 0 || count <= 0 || count > kChannelSlots)
    return;
  if (streamed()) {
    if (t >= seriesLength_)
      return;
    // The first step (read before the reading thread starts) sizes the tables and the series.
    if (channelCount == 0) {
      prepareSeries(count);
      for (int c = 0; c < count; ++c)
        stepRanges_[c].assign(2 * static_cast<std::size_t>(seriesLength_), 0.0f);
      channelCount = count;
    }
    for (int c = 0; c < count && c < channelCount; ++c) {
      stepRanges_[c][2 * static_cast<std::size_t>(t)] = channels[c]->minimum;
      stepRanges_[c][2 * static_cast<std::size_t>(t) + 1] = channels[c]->maximum;
    }
    cache->offer(t, channels, count);
    std::lock_guard<std::mutex> lock(readMutex_);
    passed_[static_cast<std::size_t>(t)] = 1;
    int read = readCount_.load();
    while (read < seriesLength_ && passed_[static_cast<std::size_t>(read)])
      ++read;
    readCount_.store(read, std::memory_order_release);
    readChanged_.notify_all();
    return;
  }
  if (t >= seriesLength_) {
    // A reader stores only the entries its opening reserved; anything else runs alone.
    if (expectedCount_.load() > 0)
      return;
    reserveSteps(t + 1);
  }
  prepareSeries(count);
  std::lock_guard<std::mutex> lock(readMutex_);
  for (int c = 0; c < count; ++c) {
    delete series[c][t];
    series[c][t] = channels[c].release();
  }
  if (channelCount == 0)
    channelCount = count;
  // Steps may be stored out of order (several threads reading): the count takes in every stored
  // step that follows without a gap.
  int read = readCount_.load();
  if (t == read) {
    ++read;
    while (read < seriesLength_ && series[0][read] != nullptr)
      ++read;
    readCount_.store(read, std::memory_order_release);
  }
  readChanged_.notify_all();
}

bool Dataset::reading() const {
  std::lock_guard<std::mutex> lock(readMutex_);
  return expectedCount_.load() > 0;
}

void Dataset::beginReading(int total) {
  std::lock_guard<std::mutex> lock(readMutex_);
  expectedCount_.store(total, std::memory_order_release);
}

void Dataset::endReading() {
  std::lock_guard<std::mutex> lock(readMutex_);
  expectedCount_.store(0, std::memory_order_release);
  readChanged_.notify_all();
}

bool Dataset::waitForStep(int t, const std::atomic<bool>& cancel) const {
  std::unique_lock<std::mutex> lock(readMutex_);
  readChanged_.wait(lock, [&] { return t < readCount_.load() || expectedCount_.load() == 0 || cancel.load(); });
  return t < readCount_.load() && !cancel.load();
}

bool Dataset::waitForReading(const std::atomic<bool>& cancel) const {
  std::unique_lock<std::mutex> lock(readMutex_);
  readChanged_.wait(lock, [&] { return expectedCount_.load() == 0 || cancel.load(); });
  return !cancel.load();
}

void Dataset::wakeWaiters() const {
  std::lock_guard<std::mutex> lock(readMutex_);
  readChanged_.notify_all();
}
