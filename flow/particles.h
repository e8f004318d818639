#pragma once

#include <cstdint>
#include <vector>

#include "flow/integrator.h"

// Live particles: many particles carried by the flow from frame to frame, each with a short trail
// of its last positions. A particle that leaves the domain, meets no data or reaches its age is
// placed anew at a random point of the domain. The random places depend only on the particle's
// number and how often it was placed, so the swarm moves the same whatever the threads that
// move it.

struct SwarmSettings {
  int count = 10000; // particles
  int age = 100;     // frames a particle lives before it is placed anew (at least 1)
  int trail = 8;     // positions kept per particle, the newest last (2 .. kMaxTrail)
};

constexpr int kMaxTrail = 32;
constexpr int kMaxParticles = 1000000;
constexpr int kMaxParticleAge = 1000000;

class ParticleSwarm {
public:
  // Places the particles at random points of the domain at time t, with random ages so that
  // they are not all placed anew in the same frame. The settings are clamped to their ranges.
  void reset(VelocitySampler& sampler, const SwarmSettings& settings, double t);

  // Puts the particles in the order of their places, tile by tile across the domain, for advance:
  // particles moved one after the other then read neighbouring parts of the grid, which a large
  // grid's velocity takes from the cache instead of the memory. The order changes nothing else.
  void orderByPlace(const DomainBox& box);

  // Moves the particles at positions begin .. end - 1 of the order (all particles, in number
  // order, until orderByPlace) from t0 to t1 (the trail shifts by one position) and ages them by
  // one frame; the ones that stopped or reached their age are placed anew at t1. Disjoint ranges
  // may be moved on different threads at once.
  void advance(VelocitySampler& sampler, const IntegrationSettings& settings, double t0, double t1, int begin, int end);

  int count() const { return static_cast<int>(x_.size()); }
  int trail() const { return trail_; }
  // The trails, particle by particle, oldest position first: trail() (x, y) pairs each, world
  // units, as floats for drawing.
  const std::vector<float>& trails() const { return trails_; }
  // Whether particle k has a place (a domain with hardly any data may leave one without).
  bool placed(int k) const { return placed_[static_cast<std::size_t>(k)] != 0; }
  const std::vector<std::uint8_t>& placedFlags() const { return placed_; }

private:
  // Puts particle k at a random point of the domain with data at time t; its trail collapses there.
  void place(VelocitySampler& sampler, int k, double t);

  int age_ = 100;
  int trail_ = 8;
  std::vector<double> x_;
  std::vector<double> y_;
  std::vector<int> ages_;                 // frames lived
  std::vector<std::uint32_t> placements_; // how often each particle was placed
  std::vector<std::uint8_t> placed_;
  std::vector<float> trails_;
  std::vector<int> order_; // particle numbers in the order advance takes them
};
