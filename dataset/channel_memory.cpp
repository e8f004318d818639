#include "dataset/channel_memory.h"

#include <sys/mman.h>

#include <cstdint>
#include <mutex>
#include <new>
#include <unordered_map>
#include <vector>

namespace {

constexpr std::size_t kSlabBytes = std::size_t{32} << 20; // a slab, aligned to its own size
constexpr std::size_t kPieceAlignment = 64;

// One slab: pieces of one size, carved from its start; freed pieces are taken again first.
struct Slab {
  char* base = nullptr;
  std::size_t piece = 0;   // bytes per piece
  std::size_t carved = 0;  // pieces carved so far (from the start)
  std::size_t live = 0;    // pieces handed out and not freed
  std::vector<char*> free; // freed pieces
};

struct Pool {
  std::mutex mutex;
  std::unordered_map<std::uintptr_t, Slab> slabs;           // by base address
  std::unordered_map<std::uintptr_t, std::size_t> mappings; // arrays too large for a slab: bytes mapped
  std::size_t bytesInUse = 0;
};

Pool& pool() {
  // Never destroyed: channels of a dataset that outlives main's locals may still be freed at exit.
  static Pool* instance = new Pool;
  return *instance;
}

void adviseHugePages(void* start, std::size_t bytes) {
#ifdef MADV_HUGEPAGE
  ::madvise(start, bytes, MADV_HUGEPAGE); // only advice: a kernel without it gives small pages
#else
  (void)start;
  (void)bytes;
#endif
}

// A fresh slab aligned to kSlabBytes, or null when the system has no memory for it.
char* mapSlab() {
  void* raw = ::mmap(nullptr, 2 * kSlabBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED)
    return nullptr;
  const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(raw);
  const std::uintptr_t aligned = (start + kSlabBytes - 1) & ~(kSlabBytes - 1);
  // The parts before and after the aligned slab go back at once.
  if (aligned > start)
    ::munmap(raw, aligned - start);
  const std::uintptr_t end = start + 2 * kSlabBytes;
  if (end > aligned + kSlabBytes)
    ::munmap(reinterpret_cast<void*>(aligned + kSlabBytes), end - (aligned + kSlabBytes));
  char* slab = reinterpret_cast<char*>(aligned);
  adviseHugePages(slab, kSlabBytes);
  return slab;
}

float* takePiece(Pool& p, std::size_t piece) {
  // A freed piece first: its pages are touched already. Then a piece not carved yet.
  for (auto& [base, slab] : p.slabs) {
    if (slab.piece == piece && !slab.free.empty()) {
      char* at = slab.free.back();
      slab.free.pop_back();
      ++slab.live;
      return reinterpret_cast<float*>(at);
    }
  }
  for (auto& [base, slab] : p.slabs) {
    if (slab.piece == piece && (slab.carved + 1) * piece <= kSlabBytes) {
      char* at = slab.base + slab.carved * piece;
      ++slab.carved;
      ++slab.live;
      return reinterpret_cast<float*>(at);
    }
  }
  char* base = mapSlab();
  if (base == nullptr)
    return nullptr;
  Slab& slab = p.slabs[reinterpret_cast<std::uintptr_t>(base)];
  slab.base = base;
  slab.piece = piece;
  slab.carved = 1;
  slab.live = 1;
  return reinterpret_cast<float*>(base);
}

} // namespace

void ChannelMemoryRelease::operator()(float* values) const {
  if (values == nullptr)
    return;
  Pool& p = pool();
  const std::uintptr_t address = reinterpret_cast<std::uintptr_t>(values);
  {
    std::lock_guard<std::mutex> lock(p.mutex);
    auto slab = p.slabs.find(address & ~(kSlabBytes - 1));
    if (slab != p.slabs.end()) {
      p.bytesInUse -= slab->second.piece;
      slab->second.free.push_back(reinterpret_cast<char*>(values));
      if (--slab->second.live == 0) {
        ::munmap(slab->second.base, kSlabBytes);
        p.slabs.erase(slab);
      }
      return;
    }
    auto mapping = p.mappings.find(address);
    if (mapping != p.mappings.end()) {
      p.bytesInUse -= mapping->second;
      ::munmap(values, mapping->second);
      p.mappings.erase(mapping);
      return;
    }
  }
  ::operator delete(values);
}

ChannelValues allocateChannelValues(std::size_t count) {
  if (count > SIZE_MAX / sizeof(float))
    throw std::bad_alloc();
  const std::size_t bytes = count * sizeof(float);
  if (bytes < kPooledChannelBytes || !kChannelPoolInUse) {
    // Through operator new, which throws when there is no memory (and which a program may replace).
    return ChannelValues(static_cast<float*>(::operator new(bytes > 0 ? bytes : 1)));
  }
  const std::size_t piece = (bytes + kPieceAlignment - 1) / kPieceAlignment * kPieceAlignment;
  Pool& p = pool();
  std::lock_guard<std::mutex> lock(p.mutex);
  float* values = nullptr;
  if (piece <= kSlabBytes / 2) {
    values = takePiece(p, piece);
  } else {
    void* mapped = ::mmap(nullptr, piece, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped != MAP_FAILED) {
      adviseHugePages(mapped, piece);
      p.mappings[reinterpret_cast<std::uintptr_t>(mapped)] = piece;
      values = static_cast<float*>(mapped);
    }
  }
  if (values == nullptr)
    throw std::bad_alloc();
  p.bytesInUse += piece;
  return ChannelValues(values);
}

ChannelPoolUse channelPoolUse() {
  Pool& p = pool();
  std::lock_guard<std::mutex> lock(p.mutex);
  ChannelPoolUse use;
  use.slabs = p.slabs.size();
  use.bytesInUse = p.bytesInUse;
  return use;
}
