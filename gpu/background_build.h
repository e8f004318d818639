#pragma once

// The display thread's own background builders (the workers build theirs in compute/step_work.h):
// they fill the pressure and temperature images of time step index t (0-based) into the scratch
// fields framework.pressurePixels and temperaturePixels and upload them into
// framework.pressureTextures[t] and temperatureTextures[t], with the range settings in force.
// The mesh background uses the equidistant builder's images (one texel per vertex).
// A size the GL or the memory cannot take builds nothing: the slot's older texture is released
// (the slot holds 0, which the frame does not draw), one line is logged and false returned.
bool buildEquidistantBackground(int t);
bool buildResampledBackground(int t);
