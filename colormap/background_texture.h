#pragma once

// Builds the pressure and temperature background textures of time step index t (0-based) into
// framework.pressureTextures[t] and temperatureTextures[t] (colormap/background_texture.cpp).
// A size the GL or the memory cannot take builds nothing: the slot's older texture is released
// (the slot holds 0, which the frame does not draw), one line is logged and false returned.
bool buildEquidistantBackground(int t);
bool buildResampledBackground(int t);
