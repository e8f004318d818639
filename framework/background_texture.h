#pragma once

// Builds the pressure and temperature background textures of time step index t (0-based) into
// framework.pressureTextures[t] and temperatureTextures[t] (framework/background_texture.cpp).
// A size the GL or the memory cannot take builds nothing: the slot's older texture is released
// (the slot holds 0, which the frame does not draw), one line is logged and false returned.
bool buildEquidistantBackground(int t);
bool buildResampledBackground(int t);

// Releases the two textures of time step t (the slots then hold 0, which the frame does not draw).
void releaseBackgrounds(int t);
// Uploads images built elsewhere as the temperature and pressure textures of time step t, each
// with `texelsPerRow` texels per row and `rows` rows.
void uploadBackgrounds(int t, int texelsPerRow, int rows, const float* pressure, const float* temperature);
// Whether the background textures of all `steps` time steps can be built at the size the settings
// give (textureWidth x textureHeight, or one texel per vertex with equidistantGrid): within the
// GL's largest texture and, all steps together, within backgroundMemoryBudget(). On refusal logs
// one line and returns false; nothing has been built then.
bool backgroundSetAllowed(int steps);
