#pragma once

// The display's loop (display/frame_loop.cpp): what GLUT's display and idle callbacks run.

// One frame: publishes the time steps the workers finished, advances the animation, draws the
// frame (render/frame.h), hands it to a movie being recorded (display/movie_recording.h), swaps
// the buffers and measures the frame rate.
void render();

// How the animation advances while `animate` is set. Timed (the default): a step when more than
// animationSpeed seconds have passed since the last one. Per frame (batch mode): exactly one step
// per frame after the first frame drawn in this mode, so the output does not depend on timing.
void setFrameStepAnimation(bool perFrame);
