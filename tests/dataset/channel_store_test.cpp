#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "dataset/dataset.h"

namespace {

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

constexpr float kInf = std::numeric_limits<float>::infinity();
const float kNaN = std::numeric_limits<float>::quiet_NaN();

// A dataset whose grid announces `count` vertices; the store needs no coordinates.
void giveVertices(Dataset& data, int sizeI, int sizeJ) {
  data.grid.sizeI = sizeI;
  data.grid.sizeJ = sizeJ;
}

TEST(ChannelStore, CreatingTakesTheLowestFreeSlotAndStoringFreesThemAll) {
  Dataset data;
  giveVertices(data, 2, 2);
  CaptureStdout();
  for (int expected = 0; expected < 6; ++expected)
    EXPECT_EQ(data.createChannel(), expected);
  std::string trace = GetCapturedStdout();
  EXPECT_EQ(trace.substr(0, 26), "Creating channel at 0 ... ");
  EXPECT_EQ(trace.substr(26, 29), "ok\nCreating channel at 1 ... ");
  for (int slot = 0; slot < 6; ++slot)
    EXPECT_FALSE(data.slotFree[slot]);

  data.channelCount = 6;
  CaptureStdout();
  data.storeTimeStep(0);
  EXPECT_EQ(GetCapturedStdout(), "ok\nok\nok\nok\nok\nok\n");
  for (int slot = 0; slot < kChannelSlots; ++slot)
    EXPECT_TRUE(data.slotFree[slot]) << slot;
  CaptureStdout();
  EXPECT_EQ(data.createChannel(), 0);
  GetCapturedStdout();
}

TEST(ChannelStore, FullStoreRefusesSilently) {
  Dataset data;
  giveVertices(data, 1, 1);
  CaptureStdout();
  for (int slot = 0; slot < kChannelSlots; ++slot)
    data.createChannel();
  GetCapturedStdout();
  CaptureStdout();
  EXPECT_EQ(data.createChannel(), -1);
  EXPECT_EQ(GetCapturedStdout(), "");
}

TEST(ChannelStore, DeletingTracesAndFreesOnlyUsedSlots) {
  Dataset data;
  giveVertices(data, 1, 1);
  CaptureStdout();
  data.createChannel();
  data.createChannel();
  data.createChannel();
  GetCapturedStdout();

  CaptureStdout();
  data.deleteChannel(3);
  EXPECT_EQ(GetCapturedStdout(), "Tried to delete a non-existing channel at 3.\n");
  EXPECT_TRUE(data.slotFree[3]);
  EXPECT_FALSE(data.slotFree[2]);

  CaptureStdout();
  data.deleteChannel(1);
  EXPECT_EQ(GetCapturedStdout(), "Deleting channel at 1 ... ok\n");
  EXPECT_TRUE(data.slotFree[1]);
  EXPECT_EQ(data.current[1], nullptr);

  // Slots still in use are released in slot order when the dataset goes.
  CaptureStdout();
  {
    Dataset doomed;
    giveVertices(doomed, 1, 1);
    doomed.createChannel();
    doomed.createChannel();
  }
  EXPECT_EQ(GetCapturedStdout(), "Creating channel at 0 ... ok\nCreating channel at 1 ... ok\n"
                                 "Deleting channel at 0 ... ok\nDeleting channel at 1 ... ok\n");
}

TEST(ChannelStore, FillCopiesOneComponentAndTracksTheRange) {
  struct Case {
    const char* name;
    std::vector<float> component; // values at component 4 of a stride-6 source, one per vertex
    float minimum;
    float maximum;
    const char* trace;
  };
  const Case cases[] = {
      {"plain", {4, -2.5f, 16, 10}, -2.5f, 16, "Maximum value in channel: 16\nMinimum value in channel: -2.5\n"},
      {"six digits",
       {1.0f / 3.0f, 2, 3, 4},
       1.0f / 3.0f,
       4,
       "Maximum value in channel: 4\nMinimum value in channel: 0.333333\n"},
      {"NaN is stored but never the range",
       {kNaN, 7, kNaN, -1},
       -1,
       7,
       "Maximum value in channel: 7\nMinimum value in channel: -1\n"},
      {"all NaN keeps the empty range",
       {kNaN, kNaN, kNaN, kNaN},
       kInf,
       -kInf,
       "Maximum value in channel: -inf\nMinimum value in channel: inf\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Dataset data;
    giveVertices(data, 2, 2);
    std::vector<float> source(4 * 6, 1000.0f); // every other component is out of range
    for (int k = 0; k < 4; ++k)
      source[4 + 6 * k] = c.component[k];
    CaptureStdout();
    Channel& channel = *data.current[data.createChannel()];
    GetCapturedStdout();
    CaptureStdout();
    data.fillChannel(channel, source.data(), 4, 6);
    EXPECT_EQ(GetCapturedStdout(), c.trace);
    for (int k = 0; k < 4; ++k) {
      if (std::isnan(c.component[k])) {
        EXPECT_TRUE(std::isnan(channel.values[k])) << k;
      } else {
        EXPECT_EQ(channel.values[k], c.component[k]) << k;
      }
    }
    EXPECT_EQ(channel.minimum, c.minimum);
    EXPECT_EQ(channel.maximum, c.maximum);
  }
}

// The loader fills a time step's channels in one pass; the result and the trace must be those
// of createChannel and fillChannel in turn, down to the sign of a zero extreme.
TEST(ChannelStore, OnePassFillMatchesCreateAndFillInTurn) {
  constexpr int kStride = 6;
  constexpr int kVertices = 3001; // several blocks, and a tail of odd length
  std::vector<float> source(kVertices * kStride);
  unsigned state = 7;
  for (int k = 0; k < kVertices; ++k) {
    float* r = &source[k * kStride];
    state = state * 1664525u + 1013904223u;
    r[0] = static_cast<float>(static_cast<int>(state >> 12) % 2001 - 1000) * 0.25f; // mixed signs
    r[1] = k == 0 ? -0.0f : 0.0f;                                                   // all zero, the first one negative
    r[2] = k < 2000 ? 1.0f + k : (k % 2 == 0 ? 0.0f : -0.0f);                       // positive, then zeros from +0
    r[3] = k < 1500 ? -1.0f - k : (k % 2 == 0 ? -0.0f : 0.0f);                      // negative, then zeros from -0
    r[4] = k % 7 == 3 ? kNaN : static_cast<float>(k % 13) - 6.0f;                   // NaN among the values
    r[5] = kNaN;                                                                    // nothing but NaN
  }
  Dataset inTurn;
  Dataset onePass;
  giveVertices(inTurn, kVertices, 1);
  giveVertices(onePass, kVertices, 1);
  CaptureStdout();
  for (int c = 0; c < kStride; ++c)
    inTurn.fillChannel(*inTurn.current[inTurn.createChannel()], source.data(), c, kStride);
  const std::string expectedTrace = GetCapturedStdout();
  CaptureStdout();
  ASSERT_TRUE(onePass.createFilledChannels(source.data(), kStride));
  EXPECT_EQ(GetCapturedStdout(), expectedTrace);
  for (int c = 0; c < kStride; ++c) {
    SCOPED_TRACE(c);
    const Channel& a = *inTurn.current[c];
    const Channel& b = *onePass.current[c];
    EXPECT_FALSE(onePass.slotFree[c]);
    EXPECT_EQ(std::memcmp(a.values.get(), b.values.get(), kVertices * sizeof(float)), 0);
    // The range as the one-at-a-time comparison gives it, compared bit for bit.
    float minimum = kInf;
    float maximum = -kInf;
    for (int k = 0; k < kVertices; ++k) {
      const float v = source[k * kStride + c];
      if (minimum > v)
        minimum = v;
      if (maximum < v)
        maximum = v;
    }
    for (const Channel* channel : {&a, &b}) {
      EXPECT_EQ(std::memcmp(&channel->minimum, &minimum, sizeof(float)), 0) << channel->minimum << " " << minimum;
      EXPECT_EQ(std::memcmp(&channel->maximum, &maximum, sizeof(float)), 0) << channel->maximum << " " << maximum;
    }
  }
  // The zero extremes keep the sign of the first zero, as the one-at-a-time comparison does.
  EXPECT_TRUE(std::signbit(onePass.current[1]->minimum));
  EXPECT_TRUE(std::signbit(onePass.current[1]->maximum));
  EXPECT_FALSE(std::signbit(onePass.current[2]->minimum));
  EXPECT_TRUE(std::signbit(onePass.current[3]->maximum));
  EXPECT_EQ(onePass.current[5]->minimum, kInf);
  // Not enough free slots: nothing is created.
  Dataset full;
  giveVertices(full, kVertices, 1);
  CaptureStdout();
  for (int slot = 0; slot < kChannelSlots - 2; ++slot)
    full.createChannel();
  GetCapturedStdout();
  EXPECT_FALSE(full.createFilledChannels(source.data(), 3));
  EXPECT_TRUE(full.slotFree[kChannelSlots - 1]);
}

TEST(ChannelStore, MagnitudeChannelFollowsTheVelocitySlots) {
  struct Case {
    const char* name;
    int velocitySlots; // 2: no z component in slot 2
    std::vector<float> x, y, z;
    std::vector<float> expected;
  };
  const Case cases[] = {
      {"3-4-0 triangle", 3, {3, 0, 1}, {4, 0, 2}, {0, 0, 2}, {5, 0, 3}},
      {"z counts", 3, {0, 1, 0}, {0, 2, 0}, {2, 2, -6}, {2, 3, 6}},
      {"empty slot 2: planar only", 2, {3, 6, 0}, {4, 8, 1}, {}, {5, 10, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Dataset data;
    giveVertices(data, 3, 1);
    const std::vector<float>* components[] = {&c.x, &c.y, &c.z};
    CaptureStdout();
    for (int s = 0; s < c.velocitySlots; ++s) {
      Channel& channel = *data.current[data.createChannel()];
      for (int k = 0; k < 3; ++k)
        channel.values[k] = (*components[s])[k];
    }
    data.channelCount = c.velocitySlots;
    const int slot = data.addMagnitudeChannel();
    EXPECT_EQ(GetCapturedStdout().find("Maximum"), std::string::npos) << "no range lines for the magnitude";
    ASSERT_EQ(slot, c.velocitySlots);
    EXPECT_EQ(data.channelCount, c.velocitySlots + 1);
    const Channel& magnitude = *data.current[slot];
    for (int k = 0; k < 3; ++k)
      EXPECT_FLOAT_EQ(magnitude.values[k], c.expected[k]) << k;
    EXPECT_FLOAT_EQ(magnitude.minimum, *std::min_element(c.expected.begin(), c.expected.end()));
    EXPECT_FLOAT_EQ(magnitude.maximum, *std::max_element(c.expected.begin(), c.expected.end()));
  }
}

TEST(ChannelStore, SelectingATimeStepBorrowsItsRecords) {
  Dataset data;
  giveVertices(data, 1, 1);
  CaptureStdout();
  for (int t = 0; t < 3; ++t) {
    for (int c = 0; c < 4; ++c) {
      Channel& channel = *data.current[data.createChannel()];
      channel.values[0] = static_cast<float>(10 * t + c);
    }
    data.channelCount = 4;
    data.storeTimeStep(t);
  }
  GetCapturedStdout();
  for (int t : {1, 0, 2}) {
    SCOPED_TRACE(t);
    data.selectTimeStep(t);
    for (int c = 0; c < 4; ++c) {
      ASSERT_NE(data.series[c][t], nullptr);
      EXPECT_EQ(data.current[c], data.series[c][t]);
      EXPECT_EQ(data.current[c]->values[0], static_cast<float>(10 * t + c));
    }
    for (int slot = 0; slot < kChannelSlots; ++slot)
      EXPECT_TRUE(data.slotFree[slot]);
  }
  EXPECT_EQ(data.storedSteps(), 3);
  // The series grew to the steps stored, and no further.
  EXPECT_EQ(data.seriesLength(), 3);
}

TEST(ChannelStore, OwnedRecordsAreNeverLostOrSharedByMisuse) {
  Dataset data;
  giveVertices(data, 1, 1);
  CaptureStdout();
  data.createChannel();
  data.channelCount = 1;
  data.storeTimeStep(0);
  // A slot in use keeps its own record when a time step is selected.
  data.createChannel();
  Channel* owned = data.current[0];
  data.selectTimeStep(0);
  EXPECT_EQ(data.current[0], owned);
  data.storeTimeStep(1);
  // Storing again with nothing in use moves nothing: no record sits in two entries.
  data.storeTimeStep(2);
  EXPECT_EQ(data.series[0][2], nullptr);
  // A slot beyond the channel count is released, not dropped.
  data.createChannel();
  data.createChannel();
  data.storeTimeStep(3);
  EXPECT_NE(GetCapturedStdout().find("Deleting channel at 1 ... ok"), std::string::npos);
  EXPECT_EQ(data.series[0][1], owned);
}

} // namespace
