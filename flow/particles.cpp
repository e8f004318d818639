/*
 * Keeps a swarm in parallel arrays indexed by particle number, while order_ is a permutation that
 * decides only who is moved when. reset sizes the arrays and so comes first; each advance then
 * either carries a particle on through advect or hands it to place. Random numbers are hashes of
 * the particle's own counters, not draws from a shared generator, so no particle's path depends on
 * another's.
 */
#include "flow/particles.h"

#include <algorithm>
#include <cstring>

namespace {

// SplitMix64 (Steele, Lea and Flood 2014): a well-mixed 64-bit value of a 64-bit key.
std::uint64_t mix(std::uint64_t key) {
  key += 0x9E3779B97F4A7C15ull;
  key = (key ^ (key >> 30)) * 0xBF58476D1CE4E5B9ull;
  key = (key ^ (key >> 27)) * 0x94D049BB133111EBull;
  return key ^ (key >> 31);
}

// A number in [0, 1) from the key.
double unit(std::uint64_t key) {
  // The top 53 bits, as many as a double holds exactly, times 2^-53: the result stays below 1.
  return static_cast<double>(mix(key) >> 11) * (1.0 / 9007199254740992.0);
}

std::uint64_t keyOf(int particle, std::uint32_t placement, int attempt, int coordinate) {
  // The coordinate takes bits 0-1 and the attempt, below 16, bits 2-5. Particle 1, placement 2,
  // attempt 3, coordinate 1 gives 2^32 + 512 + 12 + 1.
  return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(particle)) << 32) ^
         (static_cast<std::uint64_t>(placement) << 8) ^ (static_cast<std::uint64_t>(attempt) << 2) ^
         static_cast<std::uint64_t>(coordinate);
}

// Random points tried for a new place before the particle waits for the next frame.
constexpr int kPlacementAttempts = 16;

} // namespace

void ParticleSwarm::reset(VelocitySampler& sampler, const SwarmSettings& settings, double t) {
  const int count = std::clamp(settings.count, 0, kMaxParticles);
  age_ = std::max(1, settings.age);
  trail_ = std::clamp(settings.trail, 2, kMaxTrail);
  x_.assign(static_cast<std::size_t>(count), 0.0);
  y_.assign(static_cast<std::size_t>(count), 0.0);
  ages_.assign(static_cast<std::size_t>(count), 0);
  placements_.assign(static_cast<std::size_t>(count), 0);
  placed_.assign(static_cast<std::size_t>(count), 0);
  trails_.assign(static_cast<std::size_t>(count) * static_cast<std::size_t>(trail_) * 2, 0.0f);
  order_.resize(static_cast<std::size_t>(count));
  for (int k = 0; k < count; ++k)
    order_[static_cast<std::size_t>(k)] = k;
  for (int k = 0; k < count; ++k) {
    place(sampler, k, t);
    // Must follow place, which zeroes the age. Coordinate 3 keeps this key apart from those of x
    // and y; with age_ = 100, a draw of 0.37 starts at age 37.
    ages_[static_cast<std::size_t>(k)] = static_cast<int>(unit(mix(keyOf(k, 0, 0, 3))) * age_);
  }
}

void ParticleSwarm::place(VelocitySampler& sampler, int k, double t) {
  const std::size_t n = static_cast<std::size_t>(k);
  const DomainBox& box = sampler.field().box();
  // Counts up even when every attempt fails, so the next call tries new points instead of the same
  // ones.
  const std::uint32_t placement = placements_[n]++;
  placed_[n] = 0;
  ages_[n] = 0;
  for (int attempt = 0; attempt < kPlacementAttempts; ++attempt) {
    const double x = box.xmin + unit(keyOf(k, placement, attempt, 0)) * box.width();
    const double y = box.ymin + unit(keyOf(k, placement, attempt, 1)) * box.height();
    double u = 0.0, v = 0.0;
    if (sampler.velocity(x, y, t, u, v) != SampleStatus::Inside)
      continue;
    x_[n] = x;
    y_[n] = y;
    placed_[n] = 1;
    float* trail = &trails_[n * static_cast<std::size_t>(trail_) * 2];
    // Filling the whole trail leaves no segment from the old place to the new one.
    for (int m = 0; m < trail_; ++m) {
      trail[2 * m] = static_cast<float>(x);
      trail[2 * m + 1] = static_cast<float>(y);
    }
    return;
  }
}

void ParticleSwarm::orderByPlace(const DomainBox& box) {
  // A counting sort by tile: kTiles x kTiles tiles over the box, taken row by row.
  constexpr int kTiles = 256;
  const double scaleX = box.width() != 0.0f ? kTiles / static_cast<double>(box.width()) : 0.0;
  const double scaleY = box.height() != 0.0f ? kTiles / static_cast<double>(box.height()) : 0.0;
  std::vector<int> tiles(x_.size());
  std::vector<int> first(kTiles * kTiles + 1, 0);
  for (std::size_t k = 0; k < x_.size(); ++k) {
    // With width 512 the scale is 0.5, so an offset of 100 falls in column 50; an offset of 512
    // gives 256 and is clamped to 255.
    const int tx = std::clamp(static_cast<int>((x_[k] - box.xmin) * scaleX), 0, kTiles - 1);
    const int ty = std::clamp(static_cast<int>((y_[k] - box.ymin) * scaleY), 0, kTiles - 1);
    tiles[k] = ty * kTiles + tx;
    // Counted one entry late so that the running sum turns counts into start positions: tiles
    // holding 2, 0 and 3 particles start at 0, 2 and 2.
    ++first[static_cast<std::size_t>(tiles[k]) + 1];
  }
  for (std::size_t t = 1; t < first.size(); ++t)
    first[t] += first[t - 1];
  for (std::size_t k = 0; k < x_.size(); ++k)
    order_[static_cast<std::size_t>(first[static_cast<std::size_t>(tiles[k])]++)] = static_cast<int>(k);
}

void ParticleSwarm::advance(VelocitySampler& sampler, const IntegrationSettings& settings, double t0, double t1,
                            int begin, int end) {
  begin = std::max(begin, 0);
  end = std::min(end, count());
  for (int position = begin; position < end; ++position) {
    const int k = order_[static_cast<std::size_t>(position)];
    const std::size_t n = static_cast<std::size_t>(k);
    // An unplaced particle does not age; it tries for a place again on each call.
    if (!placed_[n] || ++ages_[n] >= age_) {
      place(sampler, k, t1);
      continue;
    }
    PathPoint p{x_[n], y_[n], t0};
    // p is a local copy, so the partial move of a particle that stopped early is discarded.
    if (advect(sampler, settings, p, t1) != PathEnd::Reached) {
      place(sampler, k, t1);
      continue;
    }
    x_[n] = p.x;
    y_[n] = p.y;
    float* trail = &trails_[n * static_cast<std::size_t>(trail_) * 2];
    // Source and destination overlap, hence memmove. Dropping the oldest pair turns A, B, C into
    // B, C, C, and the new position then overwrites the last.
    std::memmove(trail, trail + 2, sizeof(float) * 2 * static_cast<std::size_t>(trail_ - 1));
    trail[2 * trail_ - 2] = static_cast<float>(p.x);
    trail[2 * trail_ - 1] = static_cast<float>(p.y);
  }
}
