#pragma once

// One frame of the display window (framework/render_draw.cpp): timers, animation step, camera,
// background, arrow plot, streamlines, frame-rate text and transfer-function bars, buffer swap and
// the frame rate. A loaded dataset without time steps draws the bars over an empty domain.
void render();

// Draws the current state into the back buffer without timing, animation step or swap; render()
// and the screenshots use it.
void drawFrame();

// How the animation advances while `animate` is set. Timed (the default): a step when more than
// animationSpeed seconds have passed since the last one. Per frame (batch mode): exactly one step
// per frame after the first frame drawn in this mode, so the output does not depend on timing.
void setFrameStepAnimation(bool perFrame);
