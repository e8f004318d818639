#pragma once

// The display's loop (display/frame_loop.cpp): what GLUT's display and idle callbacks run.

// One frame: publishes the time steps the workers finished, advances the animation, draws the
// frame (render/frame.h), hands it to a movie being recorded (display/movie_recording.h), swaps
// the buffers and measures the frame rate.
void render();

// What GLUT's idle callback runs: a frame when something changed (requestFrame(), a published
// step, new results of the flow), when the animation's next step is due, while particles move or
// a movie is recorded, and once a second otherwise; never more than `frameCap` frames a second
// (0: a frame every time, back to back). Otherwise it waits a little, leaving the cores to the
// work.
void paceFrames();

// The next paced frame is wanted: input, a setting, a load.
void requestFrame();

// Frames render() has drawn since the process started.
long framesDrawn();

// How the animation advances while `animate` is set. Timed (the default): a step when more than
// animationSpeed seconds have passed since the last one. Per frame (batch mode): exactly one step
// per frame after the first frame drawn in this mode, so the output does not depend on timing.
void setFrameStepAnimation(bool perFrame);
