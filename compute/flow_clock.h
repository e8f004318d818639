#pragma once

#include <functional>
#include <vector>

// The display's clock while the flow moves (live particles, pathlines, streaklines): the time
// shown runs continuously between the steps, one step interval per `secondsPerStep` seconds (the
// animation's speed), so that the motion is smooth at any speed. The step shown is the one whose
// interval holds the time; the last step is shown for as long as the others, at its own time,
// before the clock starts again at the first.

struct FlowClock {
  double position = 0.0; // steps gone since the first step's time: step k's interval is k - 1 .. k
  int step = 1;          // step shown, from 1
  double time = 0.0;     // time shown, time units
};

// The clock `seconds` later. `times` holds the time of steps 1 .. count (index 0 .. count - 1);
// `nextStep(step)` is the step the animation may move to after `step` (the same while the next is
// not ready: the clock then waits at the end of the step's interval; a smaller one when it starts
// again). A step set from outside (keys, settings) restarts the clock at that step's time. With
// one step the time runs on, `singleInterval` per secondsPerStep.
FlowClock advanceFlowClock(const std::vector<double>& times, int count, FlowClock clock, double seconds,
                           double secondsPerStep, double singleInterval, const std::function<int(int)>& nextStep);

// The clock standing at step `step`'s time.
FlowClock clockAtStep(const std::vector<double>& times, int step);
