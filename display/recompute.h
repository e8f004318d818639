#pragma once

// After every load (display/recompute.cpp): sets timeStepCount and the step shown, starts the
// computation of every time step on the workers (backgrounds and streamlines), and builds the
// colour and alpha transfer-function textures from the points the load starts with. Returns at
// once; the steps are shown as they are published.
void recompute();
