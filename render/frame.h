#pragma once

// render/: drawing one frame into the current GL context: background, arrow plot, streamlines,
// transfer-function bars, legend, probe, frame-rate text, and the screenshot of a frame.
// May include: gpu/, compute/, state/, colormap/, streamlines/, flow/, dataset/, movie/, base/.

// One frame of the display window (render/frame.cpp): camera, background, arrow plot,
// streamlines, frame-rate text, transfer-function bars, legend and probe. A loaded dataset
// without time steps draws the bars over an empty domain.

// Draws the current state into the back buffer without timing, animation step or swap; render()
// (display/frame_loop.h) and the screenshots use it.
void drawFrame();

// Whether there is a time step to show: a dataset with vertices and at least one stored step.
bool hasTimeStepToShow();

// The time step shown stays within 1..timeStepCount, also after a load of a shorter dataset.
void keepTimeStepInRange();
