#pragma once

// Builds the pressure and temperature background textures of time step index t (0-based) into
// framework.pressureTextures[t] and temperatureTextures[t] (colormap/background_texture.cpp).
// A size the GL or the memory cannot take builds nothing and logs one line.
void buildEquidistantBackground(int t);
void buildResampledBackground(int t);
