/*
 * Advances the displayed time in two stages: the position moves by elapsed seconds, then the time
 * is interpolated between the two step times around it. The caller's nextStep decides whether a
 * step boundary may be crossed. The functions keep no state, so the caller must feed each returned
 * clock into the next call.
 */
#include "compute/flow_clock.h"

#include <algorithm>
#include <cmath>

namespace {

double stepTime(const std::vector<double>& times, int step) {
  if (times.empty())
    return 0.0;
  return times[static_cast<std::size_t>(std::clamp(step - 1, 0, static_cast<int>(times.size()) - 1))];
}

} // namespace

FlowClock clockAtStep(const std::vector<double>& times, int step) {
  FlowClock clock;
  clock.step = std::max(step, 1);
  clock.position = clock.step - 1;
  clock.time = stepTime(times, clock.step);
  return clock;
}

FlowClock advanceFlowClock(const std::vector<double>& times, int count, FlowClock clock, double seconds,
                           double secondsPerStep, double singleInterval, const std::function<int(int)>& nextStep) {
  count = std::min(count, static_cast<int>(times.size()));
  if (count < 1)
    return clock;
  // The divisor has a floor of 1e-3, so a zero or negative secondsPerStep cannot divide by zero.
  const double moved = seconds > 0.0 ? seconds / std::max(secondsPerStep, 1e-3) : 0.0;
  if (count == 1) {
    clock.step = 1;
    clock.position += moved;
    clock.time += moved * (singleInterval > 0.0 ? singleInterval : 1.0);
    return clock;
  }
  // A step set from outside: the clock starts there.
  if (clock.step < 1 || clock.step > count || !(clock.position >= clock.step - 1 && clock.position <= clock.step))
    clock = clockAtStep(times, std::clamp(clock.step, 1, count));
  clock.position += moved;
  while (clock.position >= clock.step) {
    const int next = nextStep(clock.step);
    if (next == clock.step) {
      clock.position = clock.step; // waits for the next step at the end of this one's interval
      break;
    }
    if (next < clock.step) {
      clock.step = next; // round again from the start
      clock.position = next - 1;
      break;
    }
    clock.step = next;
    // Overshoot carries into the next step; if steps were skipped, the position is raised to the
    // new step's start.
    clock.position = std::max(clock.position, static_cast<double>(next - 1));
  }
  const int k = clock.step - 1;
  // With times 0, 0.5, 1.5 and position 1.6 in step 2, the share is 0.6 and the time 1.1.
  const double share = std::clamp(clock.position - k, 0.0, 1.0);
  clock.time = k + 1 < count ? times[static_cast<std::size_t>(k)] +
                                   share * (times[static_cast<std::size_t>(k) + 1] - times[static_cast<std::size_t>(k)])
                             : times[static_cast<std::size_t>(k)];
  return clock;
}
