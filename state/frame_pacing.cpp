#include "state/frame_pacing.h"

#include <algorithm>

FrameDecision decideFrame(const FrameNeeds& needs) {
  if (needs.frameCap <= 0)
    return {true, 0.0};
  const double interval = 1.0 / std::min(needs.frameCap, kMaxFrameCap);
  const bool wanted =
      needs.changed || needs.continuous || needs.nextStepIn <= 0.0 || needs.sinceLastFrame >= kQuietFrameInterval;
  // Never sooner than the cap allows after the previous frame.
  const double capWait = interval - needs.sinceLastFrame;
  if (wanted) {
    if (capWait <= 0.0)
      return {true, 0.0};
    return {false, std::clamp(capWait, kShortestWait, kLongestWait)};
  }
  // Nothing to show yet: look again when the next step or the quiet frame is due, and at least
  // every kLongestWait for input and finished work.
  const double due = std::min(needs.nextStepIn, kQuietFrameInterval - needs.sinceLastFrame);
  return {false, std::clamp(std::max(due, capWait), kShortestWait, kLongestWait)};
}
