#pragma once

#include <cstddef>
#include <memory>

// The memory of channel values. A load allocates many arrays of one size (a channel per float of
// each step's records) and touches every page of them once; on a virtual machine each first
// touch of a 4 KiB page is a costly trap. Arrays of at least kPooledChannelBytes therefore come
// from slabs of 32 MiB that the kernel is asked to back with 2 MiB pages, carved into pieces of
// one size each; a freed piece is taken again by the next array of its size (a later step, the
// next load of the same grid) without touching new pages, and a slab whose pieces are all free
// goes back to the system. Smaller arrays come from operator new. Allocation and release may happen on
// any thread.

// Arrays below this many bytes come from operator new.
constexpr std::size_t kPooledChannelBytes = 64 * 1024;

// Under AddressSanitizer every array comes from operator new, so that a read past one is still caught.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kChannelPoolInUse = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kChannelPoolInUse = false;
#else
constexpr bool kChannelPoolInUse = true;
#endif
#else
constexpr bool kChannelPoolInUse = true;
#endif

struct ChannelMemoryRelease {
  void operator()(float* values) const;
};
using ChannelValues = std::unique_ptr<float[], ChannelMemoryRelease>;

// An array of `count` floats (not initialised); throws std::bad_alloc when there is no memory.
ChannelValues allocateChannelValues(std::size_t count);

// What the pool holds: slabs mapped, and bytes of them in pieces handed out. For tests.
struct ChannelPoolUse {
  std::size_t slabs = 0;
  std::size_t bytesInUse = 0;
};
ChannelPoolUse channelPoolUse();
