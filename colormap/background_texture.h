#pragma once

// Builds the pressure and temperature background textures of time step index t (0-based) into
// framework.pressureTextures[t] and temperatureTextures[t] (colormap/background_texture.cpp).
// A size the GL or the memory cannot take builds nothing: the slot's older texture is released
// (the slot holds 0, which the frame does not draw), one line is logged and false returned.
bool buildEquidistantBackground(int t);
bool buildResampledBackground(int t);

// Whether backgrounds of width x height texels fit the GL and the memory; on refusal one line
// is logged.
bool backgroundSizeAccepted(long long width, long long height);
// Releases the two textures of time step t (the slots then hold 0, which the frame does not draw).
void releaseBackgrounds(int t);
// Uploads images built elsewhere as the temperature and pressure textures of time step t, each
// with `texelsPerRow` texels per row and `rows` rows.
void uploadBackgrounds(int t, int texelsPerRow, int rows, const float* pressure, const float* temperature);
