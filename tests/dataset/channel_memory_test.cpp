/*
 * Checks the memory behind allocateChannelValues through the counters that channelPoolUse reports.
 * Each test takes a snapshot of the counters, allocates arrays, writes a seeded pattern with fill,
 * verifies it with holds, frees the arrays and expects the counters back at the snapshot.
 * kChannelPoolInUse chooses between the pool's expected numbers and those of plain operator new.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <thread>
#include <vector>

#include "dataset/channel_memory.h"

namespace {

// 256 x 256 floats: a channel of a 256 x 256 grid, pooled.
constexpr std::size_t kCount = 256 * 256;

// Seeds are small whole numbers, so each sum is exact in a float and holds can compare with plain
// equality.
void fill(float* values, std::size_t count, float seed) {
  for (std::size_t k = 0; k < count; ++k)
    values[k] = seed + static_cast<float>(k % 1000);
}

bool holds(const float* values, std::size_t count, float seed) {
  for (std::size_t k = 0; k < count; ++k) {
    if (values[k] != seed + static_cast<float>(k % 1000))
      return false;
  }
  return true;
}

TEST(ChannelMemory, ArraysKeepTheirValuesAndFreedOnesAreTakenAgain) {
  const ChannelPoolUse before = channelPoolUse();
  std::vector<ChannelValues> arrays;
  for (int k = 0; k < 300; ++k) { // more than one slab's worth
    arrays.push_back(allocateChannelValues(kCount));
    fill(arrays.back().get(), kCount, static_cast<float>(k));
  }
  // All 300 arrays are alive here, so a repeated address would mean one piece handed out twice.
  std::set<const float*> firstAddresses;
  for (const ChannelValues& a : arrays)
    firstAddresses.insert(a.get());
  EXPECT_EQ(firstAddresses.size(), arrays.size()) << "two arrays share memory";
  // Every other one goes, and as many come back: into the places just freed, others untouched.
  for (int k = 0; k < 300; k += 2)
    arrays[static_cast<std::size_t>(k)].reset();
  // Taken with 150 pieces free: the refill below must fit into those and leave this slab count
  // unchanged.
  const ChannelPoolUse half = channelPoolUse();
  for (int k = 0; k < 300; k += 2) {
    arrays[static_cast<std::size_t>(k)] = allocateChannelValues(kCount);
    fill(arrays[static_cast<std::size_t>(k)].get(), kCount, -static_cast<float>(k));
  }
  for (int k = 0; k < 300; ++k)
    EXPECT_TRUE(holds(arrays[static_cast<std::size_t>(k)].get(), kCount, k % 2 == 0 ? -k : k)) << k;
  if (kChannelPoolInUse) {
    for (int k = 0; k < 300; k += 2)
      EXPECT_EQ(firstAddresses.count(arrays[static_cast<std::size_t>(k)].get()), 1u) << "a freed piece was not reused";
    EXPECT_EQ(channelPoolUse().slabs, half.slabs) << "reuse mapped new slabs";
    EXPECT_GT(channelPoolUse().slabs, before.slabs + 1);
    EXPECT_EQ(channelPoolUse().bytesInUse, before.bytesInUse + 300 * kCount * sizeof(float));
  } else {
    EXPECT_EQ(channelPoolUse().slabs, 0u) << "under AddressSanitizer every array comes from operator new";
  }
  arrays.clear();
  EXPECT_EQ(channelPoolUse().slabs, before.slabs) << "a slab whose pieces are all free stays mapped";
  EXPECT_EQ(channelPoolUse().bytesInUse, before.bytesInUse);
}

TEST(ChannelMemory, SmallEmptyAndVeryLargeArrays) {
  const ChannelPoolUse before = channelPoolUse();
  struct Case {
    std::size_t count;
    bool pooled; // counted in the pool's bytes
  };
  const Case cases[] = {
      {0, false},
      {1, false},
      {kPooledChannelBytes / sizeof(float) - 1, false},
      {kPooledChannelBytes / sizeof(float), true},
      {5 * 1000 * 1000, true}, // 20 MB: a mapping of its own
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    ChannelValues values = allocateChannelValues(c.count);
    ASSERT_NE(values.get(), nullptr);
    fill(values.get(), c.count, 3.0f);
    EXPECT_TRUE(holds(values.get(), c.count, 3.0f));
    // Pooled sizes count rounded up to a multiple of 64 bytes: 100 bytes would count as (100 + 63)
    // / 64 * 64 = 128.
    const std::size_t expected = kChannelPoolInUse && c.pooled ? (c.count * sizeof(float) + 63) / 64 * 64 : 0;
    EXPECT_EQ(channelPoolUse().bytesInUse - before.bytesInUse, expected);
    values.reset();
    EXPECT_EQ(channelPoolUse().bytesInUse, before.bytesInUse);
    EXPECT_EQ(channelPoolUse().slabs, before.slabs);
  }
  // The byte size of this many floats exceeds SIZE_MAX, so the call must throw rather than let the
  // product wrap around.
  EXPECT_THROW(allocateChannelValues(SIZE_MAX / 2), std::bad_alloc);
}

// Readers of a load allocate and free channels on several threads at once.
TEST(ChannelMemory, ThreadsAllocateAndFreeAtOnce) {
  const ChannelPoolUse before = channelPoolUse();
  std::vector<std::thread> threads;
  // Sized before the threads start; each thread writes its own element and the main thread reads
  // after the joins, so no lock is needed.
  std::vector<int> faults(4, 0);
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([t, &faults] {
      std::vector<ChannelValues> mine;
      for (int round = 0; round < 40; ++round) {
        mine.push_back(allocateChannelValues(kCount / 4));
        fill(mine.back().get(), kCount / 4, static_cast<float>(100 * t + round));
        if (round % 3 == 2)
          mine.erase(mine.begin());
      }
      for (std::size_t k = 0; k < mine.size(); ++k) {
        // Rounds 2, 5, ... 38 each dropped the oldest array, 13 in all, so 27 survive in order:
        // element 0 is from round 13, element 26 from round 39.
        const int round = static_cast<int>(k + (40 - mine.size()));
        if (!holds(mine[k].get(), kCount / 4, static_cast<float>(100 * t + round)))
          ++faults[static_cast<std::size_t>(t)];
      }
    });
  }
  for (std::thread& thread : threads)
    thread.join();
  for (int f : faults)
    EXPECT_EQ(f, 0);
  // Each thread's arrays die with its function, so the joins guarantee that they have been
  // returned.
  EXPECT_EQ(channelPoolUse().bytesInUse, before.bytesInUse);
  EXPECT_EQ(channelPoolUse().slabs, before.slabs);
}

} // namespace
