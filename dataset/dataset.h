#pragma once

#include <cstdint>
#include <memory>

#include "dataset/grid.h"

constexpr int kChannelSlots = 16;                   // channels per time step
constexpr int kMaxTimeSteps = 200;                  // time steps per channel series
constexpr int kMaxFileChannels = kChannelSlots - 4; // scalar channels a file may carry (3 velocity + magnitude)

// One channel of one time step: a float per grid vertex with its range.
struct Channel {
  const Grid* grid;                // gives the vertex count
  std::unique_ptr<float[]> values; // value per vertex, indexed like grid->vertices
  float minimum;                   // smallest value written (NaN never counts)
  float maximum;                   // largest value written

  // Allocates a value per vertex of the grid and writes "ok" and a line end to standard output
  // (the end of the "Creating channel at" line).
  explicit Channel(const Grid& grid);
  // The same without the trace, for callers that write it themselves.
  Channel(const Grid& grid, bool announce);
};

// Everything one load produces: the grid, the channel store and the per-channel time series.
// Channels 0..2 are the velocity, 3 and 4 the scalars shown as pressure and temperature, 5 the
// velocity magnitude.
struct Dataset {
  int stepCount = 0;                                 // time steps to show (header count, lowered to what was stored)
  int loadingStep = 0;                               // index of the time step being read
  int channelCount = 0;                              // channels per time step
  std::unique_ptr<Channel*[]> series[kChannelSlots]; // series[c][t]: channel c of step t (owned)
  Grid grid;
  bool slotFree[kChannelSlots];
  Channel* current[kChannelSlots]; // owned while the slot is in use, else borrowed from series
  // Block read of one time-step file, kept between the steps of a load so that each step does
  // not take (and page in) fresh memory; the loader releases it when the scan ends.
  std::unique_ptr<float[]> stepBuffer;
  std::int64_t stepBufferSize = 0; // floats in stepBuffer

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
  // Moves the channels of slots 0 .. channelCount - 1 into entry t (below 200) of their series
  // and frees every slot; `current` keeps pointing at the stored records.
  void storeTimeStep(int t);
  // Makes entry t of every series current, in the slots that are free.
  void selectTimeStep(int t);

  // Reads time step `loadingStep` of the dataset whose base path (directory and base name) is
  // given: the grid file "<base>.gri" again, then "<base>.<index, 5 digits>.dat", and creates its
  // channels 0 .. N+2 in slots 0 .. N+2. False, with the reason on the error stream, when the
  // step cannot be read; nothing of it stays in the dataset then (dataset/loader.cpp).
  bool loadTimeStep(const char* basePath);

  // Number of time steps actually stored (series entries 0..storedSteps()-1 are filled).
  int storedSteps() const;
};
