#pragma once

// dataset/: one load's data: the grid and its file, the channel store, the reading of a dataset
// directory and the reader thread of its time steps, the cache of the steps of a dataset larger
// than its memory budget, the nearest-vertex search, the demo data.
// May include: base/.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <ostream>
#include <vector>

#include "dataset/channel_memory.h"
#include "dataset/grid.h"

constexpr int kChannelSlots = 16;                   // channels per time step
constexpr int kMaxFileChannels = kChannelSlots - 4; // scalar channels a file may carry (3 velocity + magnitude)

// One channel of one time step: a float per grid vertex with its range.
struct Channel {
  const Grid* grid;     // gives the vertex count
  ChannelValues values; // value per vertex, indexed like grid->vertices
  float minimum;        // smallest value written (NaN never counts)
  float maximum;        // largest value written

  // Allocates a value per vertex of the grid and writes "ok" and a line end to standard output
  // (the end of the "Creating channel at" line).
  explicit Channel(const Grid& grid);
  // The same without the trace, for callers that write it themselves.
  Channel(const Grid& grid, bool announce);
};

class StepCache;
class StepReader;

// Everything one load produces: the grid, the channel store and the per-channel time series.
// Channels 0..2 are the velocity, 3 and 4 the scalars shown as pressure and temperature, 5 the
// velocity magnitude.
//
// The time steps may be read on a thread of their own (StepReader) while other threads compute
// and the display shows the steps already there: the series entries of a step are written once,
// before the step counts as read, and never change afterwards. Every other field is set before
// the reading starts, on the thread that owns the dataset.
struct Dataset {
  int stepCount = 0;                                 // time steps to show (header count, lowered to what was stored)
  int channelCount = 0;                              // channels per time step
  std::unique_ptr<Channel*[]> series[kChannelSlots]; // series[c][t], t < seriesLength(): channel c of step t (owned)
  Grid grid;
  bool slotFree[kChannelSlots];
  Channel* current[kChannelSlots];    // owned while the slot is in use, else borrowed from series
  std::unique_ptr<StepReader> reader; // reads the later time steps after a load that returned early
  std::unique_ptr<StepCache> cache;   // the steps held of a dataset larger than its memory budget (streamed)
  std::vector<double> stepTimes;      // time of each step, time units (times.txt, else k x stepTime)

  Dataset();
  ~Dataset();
  Dataset(const Dataset&) = delete;
  Dataset& operator=(const Dataset&) = delete;

  // The lowest free slot, now owning a new channel; -1, silently, when all 16 are in use.
  int createChannel();
  // Releases the channel of an in-use slot; a free slot only gets its trace line.
  void deleteChannel(int slot);
  // Copies component `component` of a source with `stride` floats per vertex and widens the range.
  void fillChannel(Channel& channel, const float* source, int component, int stride);
  // createChannel and fillChannel for each component 0 .. stride - 1 of `source` in turn, with
  // the same trace and the same result, but reading the interleaved source only once. False,
  // with nothing created, when fewer than `stride` slots are free.
  bool createFilledChannels(const float* source, int stride);
  // A new channel with the velocity magnitude of slots 0..2 (2 may be empty); the new slot.
  int addMagnitudeChannel();
  // Moves the channels of slots 0 .. channelCount - 1 into entry t of their series (made longer
  // when t is beyond their end) and frees every slot; `current` keeps pointing at the stored
  // records. Only while no other thread reads the series.
  void storeTimeStep(int t);
  // Makes entry t of every series current, in the slots that are free. A step not read yet is
  // never selected: the current channels stay as they are. A streamed dataset pins the selected
  // step (reading it again when it was evicted) and unpins the one selected before.
  void selectTimeStep(int t);

  // Streams the steps: from here on the series hold only what `streamCache` holds, and the reading
  // in progress (the one pass over every step) keeps each step's range and offers the step to the
  // cache. Only before the reading starts, with the series sized for every step.
  void streamSteps(std::unique_ptr<StepCache> streamCache);
  bool streamed() const { return cache != nullptr; }
  // The minimum and maximum channel c had at step t, kept by a streamed dataset's reading for
  // every step it passed (t < readSteps()); false when not known.
  bool stepRange(int c, int t, float& minimum, float& maximum) const;

  // Stores the channels of a step read in one piece as entry t of series 0 .. count - 1 (the
  // dataset owns them from here) and counts the step as read when it is the next one, together
  // with the steps after it stored before (steps read on several threads come out of order). The first
  // step stored sets channelCount. When a reader thread stores steps while others read, the series
  // arrays must exist (prepareSeries) and hold entry t (reserveSteps); without a reading in
  // progress they are made longer as needed.
  void storeReadStep(int t, std::unique_ptr<Channel>* channels, int count);
  // Allocates the series arrays of `count` channels, before any thread reads them.
  void prepareSeries(int count);
  // Makes every series array hold at least `steps` entries (new ones empty). Only while no other
  // thread reads or writes the series: the opening of a dataset sizes them for all its files, and
  // entries beyond their end are never stored by a reader.
  void reserveSteps(int steps);
  // Entries each series array holds.
  int seriesLength() const { return seriesLength_; }

  // Steps stored or still being read: series entries 0 .. storedSteps() - 1 are filled once the
  // reading in progress (if any) has ended without a fault.
  int storedSteps() const;
  // Steps read completely: series entries 0 .. readSteps() - 1 may be read from any thread.
  int readSteps() const;
  // Whether steps are still being read into the dataset.
  bool reading() const;
  // A reader is about to fill steps readSteps() .. total - 1.
  void beginReading(int total);
  // The reading has ended (done, failed or cancelled); wakes every waiter.
  void endReading();
  // Waits until step t is read (true), or until the reading has ended without it or `cancel` is
  // raised (false). Whoever raises `cancel` calls wakeWaiters afterwards.
  bool waitForStep(int t, const std::atomic<bool>& cancel) const;
  // Waits until the reading has ended; false when `cancel` was raised first.
  bool waitForReading(const std::atomic<bool>& cancel) const;
  void wakeWaiters() const;

private:
  int seriesLength_ = 0;
  int selectedPin_ = -1;                         // streamed: the step selectTimeStep pinned
  std::vector<char> passed_;                     // streamed: the steps the reading has passed
  std::vector<float> stepRanges_[kChannelSlots]; // streamed: minimum and maximum per step, pairwise
  std::atomic<int> readCount_{0};                // series entries 0 .. readCount_ - 1 are complete
  std::atomic<int> expectedCount_{0};            // steps the reading in progress will have read; 0 when none
  mutable std::mutex readMutex_;
  mutable std::condition_variable readChanged_;
};

// The channels of a dataset by what they hold. A time-step file carries the velocity (channels
// 0..2) and N scalars (3 .. N + 2); the load puts the velocity magnitude after them, in the last
// channel. "Pressure" is the first scalar and "Temperature" the second, wherever the file puts
// them; -1 where the dataset has none (a file of one scalar has no temperature, one without
// scalars neither). The speed is always the magnitude channel.
struct ChannelRoles {
  int pressure = -1;
  int temperature = -1;
  int speed = -1;
};
ChannelRoles channelRoles(const Dataset& dataset);

// The channels of one time step from its interleaved records (`stride` floats per vertex, below
// kChannelSlots): one per component, then the velocity magnitude of components 0..2, into
// channels[0 .. stride]; writes the trace that creating, filling and storing them in slots
// 0 .. stride writes, and returns their number (0 for a stride out of range). The dataset's slots
// are not touched, so this may run beside the thread that shows the dataset.
int makeStepChannels(const Grid& grid, const float* source, int stride, std::unique_ptr<Channel>* channels,
                     std::ostream& trace);
