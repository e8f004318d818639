#pragma once

// The unsteady flow in the frame (render/flow_draw.cpp), from the results of compute/flow_view.h,
// around the domain centre (cx, cy):
//  - the FTLE background: the field through the shader and the transfer functions as the other
//    backgrounds, black where a lattice point has no data; expects the shader program in use and
//    leaves it in use;
//  - live particles: fading trails, kept in a picture of their own (gpu/trail_layer.h);
//  - pathlines: whole, faint, and bright up to the time shown with a dot where the particle is
//    then (nothing of a pathline waits for the animation: it shows from its first frame);
//  - streaklines at their time;
//  - a marker at each seed of pathlines and streaklines.
// Each draw function sets the state it needs and restores what it changed.
void drawFtleBackground(float cx, float cy, bool alphaEdited);
void drawFlowLines(float cx, float cy);

// The FTLE background's legend: its range on the colour bar, named with direction and duration.
void drawFtleLegend();
