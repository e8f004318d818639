#pragma once

// When the display draws its next frame (state/frame_pacing.cpp): a pure decision from what
// changed, how long ago the last frame was drawn and the frame cap, so that a display with
// nothing new to show leaves the cores to the work.

// The most frames per second `frameCap` may ask for; 0 draws back to back.
constexpr int kMaxFrameCap = 1000;
// A display with nothing new to show still draws this often, seconds.
constexpr double kQuietFrameInterval = 1.0;
// The longest the display waits before it looks again at its input and at the work, seconds.
constexpr double kLongestWait = 0.02;
// The shortest wait, seconds: a frame due sooner than this is drawn a little late, not spun for.
constexpr double kShortestWait = 0.0005;

struct FrameNeeds {
  bool changed = false;        // input, a setting, a published step or new results of the flow
  bool continuous = false;     // every frame differs: particles moving, a movie being recorded
  double nextStepIn = 1e30;    // seconds until the animation's next step is due
  double sinceLastFrame = 0.0; // seconds since the last frame was drawn
  int frameCap = 60;           // most frames per second; 0: back to back
};

struct FrameDecision {
  bool draw = false;
  double wait = 0.0; // when not drawing: seconds to wait before asking again
};

FrameDecision decideFrame(const FrameNeeds& needs);
