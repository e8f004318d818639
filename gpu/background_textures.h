#pragma once

class BackgroundSlots;

// The pressure and temperature background textures of every time step:
// framework.pressureTextures[t] and temperatureTextures[t], t 0-based.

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

// These textures as the place where the step scheduling puts each finished step's images.
BackgroundSlots& backgroundTextureSlots();
