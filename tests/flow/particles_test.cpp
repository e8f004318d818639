// Live particles: trails that follow the flow, new places only where there is data, the same
// swarm whatever the threads that move it.

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

#include "flow/particles.h"
#include "tests/flow/flow_fixture.h"

namespace {

// Each test builds a flow on a 21 x 11 grid over 0..20 x 0..10, resets a swarm on it and advances
// it frame by frame, then reads the flat trail array back. That array holds x, y pairs, particle
// after particle, each trail running from its oldest point to the newest. Moving a particle needs
// a sampler and the integration settings, both made from the one field that the flow keeps alive.
struct Flow {
  explicit Flow(const FlowVelocity& velocity)
      : dataset(makeFlowDataset(21, 11, {0.0, 100.0}, rectilinear(21, 11, 0, 20, 0, 10), velocity)), source(*dataset),
        field(source), settings(integrationSettings(field, 1e-6, 0.0)) {}
  // The order of these members matters: each one is built from one above it, and C++ initialises
  // members in the order they are declared.
  std::unique_ptr<Dataset> dataset;
  DatasetVelocity source;
  FlowField field;
  IntegrationSettings settings;
};

void uniform(double, double, double, double& u, double& v) {
  u = 0.5;
  v = 0.25;
}

TEST(ParticleSwarmTest, TrailsFollowTheFlowAndEndAtTheParticle) {
  Flow flow(uniform);
  VelocitySampler sampler(flow.field);
  ParticleSwarm swarm;
  swarm.reset(sampler, SwarmSettings{200, 1000, 4}, 0.0);
  ASSERT_EQ(swarm.count(), 200);
  ASSERT_EQ(swarm.trail(), 4);
  // A copy, because advancing the swarm changes its trails.
  const std::vector<float> start = swarm.trails();
  for (int frame = 1; frame <= 3; ++frame)
    swarm.advance(sampler, flow.settings, 0.1 * (frame - 1), 0.1 * frame, 0, swarm.count());
  int followed = 0;
  for (int k = 0; k < swarm.count(); ++k) {
    // Four trail points of two floats make 8 per particle, so entries 6 and 7 are the newest
    // position.
    const float* before = &start[static_cast<std::size_t>(k) * 8];
    const float* trail = &swarm.trails()[static_cast<std::size_t>(k) * 8];
    ASSERT_TRUE(swarm.placed(k));
    // A particle that left through the right or top side was placed anew; the others moved.
    if (std::fabs(trail[6] - (before[6] + 0.15f)) > 1e-4f)
      continue;
    // Three frames of 0.1 at u = 0.5 move a particle by 0.15, and the four points hold exactly the
    // start and those three moves.
    for (int n = 0; n < 4; ++n) {
      EXPECT_NEAR(trail[2 * n], before[6] + 0.05f * n, 1e-4f) << "particle " << k << ", trail point " << n;
      EXPECT_NEAR(trail[2 * n + 1], before[7] + 0.025f * n, 1e-4f);
    }
    ++followed;
  }
  EXPECT_GT(followed, 150);
}

TEST(ParticleSwarmTest, ParticlesArePlacedOnlyWhereThereIsDataAndAnewWhenTheyAge) {
  // No data left of x = 10.
  Flow flow([](double x, double, double, double& u, double& v) {
    // The vertices stand at whole x, so those up to x = 9 are NaN. The cell from 9 to 10 has such
    // a corner too, which puts the first data at x = 10.
    u = x < 9.5 ? std::nan("") : 0.0;
    v = 0.0;
  });
  VelocitySampler sampler(flow.field);
  ParticleSwarm swarm;
  swarm.reset(sampler, SwarmSettings{500, 5, 2}, 0.0);
  std::vector<float> first = swarm.trails();
  for (int frame = 0; frame < 5; ++frame)
    swarm.advance(sampler, flow.settings, 0.0, 0.0, 0, swarm.count());
  int moved = 0;
  for (int k = 0; k < swarm.count(); ++k) {
    ASSERT_TRUE(swarm.placed(k));
    // With a trail of 2 there are 4 floats per particle, and offset 2 is the newest x.
    const float x = swarm.trails()[4 * static_cast<std::size_t>(k) + 2];
    EXPECT_GE(x, 10.0f) << "placed without data";
    // The flow stands still: only a new place moves a particle, and within 5 frames each gets one.
    if (x != first[4 * static_cast<std::size_t>(k) + 2])
      ++moved;
  }
  EXPECT_GT(moved, 490);
}

TEST(ParticleSwarmTest, TheSwarmIsTheSameWhateverThreadsMoveIt) {
  Flow flow([](double x, double y, double t, double& u, double& v) {
    u = -(y - 5.0) * (1.0 + 0.01 * t);
    v = (x - 10.0);
  });
  VelocitySampler one(flow.field);
  ParticleSwarm alone, shared;
  // A lifetime of 7 within 12 frames makes particles age out during the run, so the comparison
  // covers new places as well as motion.
  alone.reset(one, SwarmSettings{3000, 7, 5}, 0.0);
  shared.reset(one, SwarmSettings{3000, 7, 5}, 0.0);
  ASSERT_EQ(alone.trails(), shared.trails());
  for (int frame = 0; frame < 12; ++frame) {
    const double t0 = 0.05 * frame, t1 = t0 + 0.05;
    alone.advance(one, flow.settings, t0, t1, 0, alone.count());
    std::vector<std::thread> threads;
    for (int part = 0; part < 3; ++part) {
      threads.emplace_back([&, part] {
        // Every thread has a sampler of its own; only the field and the swarm are shared, and the
        // ranges 0..999, 1000..1999 and 2000..2999 do not overlap.
        VelocitySampler own(flow.field);
        shared.advance(own, flow.settings, t0, t1, part * 1000, part * 1000 + 1000);
      });
    }
    // All parts must finish the frame before the next one starts from their positions.
    for (std::thread& thread : threads)
      thread.join();
  }
  // Exact equality, without a tolerance: the split must not change even the rounding.
  EXPECT_EQ(alone.trails(), shared.trails());
  EXPECT_EQ(alone.placedFlags(), shared.placedFlags());
}

} // namespace
