/*
 * Measures elapsed seconds on the steady clock, using a tick length worked out at the first
 * start().
 */
#include "base/timer.h"

#include <chrono>

void Timer::start() {
  running = true;
  // now() multiplies by this length, so it must be set before the start time is read.
  if (!(secondsPerTick > 0.0)) {
    using Period = std::chrono::steady_clock::period;
    secondsPerTick = static_cast<double>(Period::num) / static_cast<double>(Period::den);
  }
  startSeconds = now();
  currentSeconds = startSeconds;
}

double Timer::now() const {
  auto ticks = std::chrono::steady_clock::now().time_since_epoch().count();
  return static_cast<double>(ticks) * secondsPerTick;
}

double Timer::elapsed() const {
  return (running ? now() : currentSeconds) - startSeconds;
}
