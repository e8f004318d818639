#pragma once

class BackgroundSlots;

// The pressure and temperature background textures of every time step:
// framework.pressureTextures[t] and temperatureTextures[t], t 0-based. Each texel holds the
// scalar placed on the range (luminance) and whether it has data (alpha), as 32-bit floats
// (colormap/background.h).

// Releases the two textures of time step t (the slots then hold 0, which the frame does not draw).
void releaseBackgrounds(int t);
// Uploads images built elsewhere as the temperature and pressure textures of time step t, each
// with `texelsPerRow` texels per row and `rows` rows. A null image leaves its slot empty (the
// dataset has no such scalar). `pressureNoData` and `temperatureNoData` tell whether some texel of
// the image has no data (the legend then shows the no-data colour).
void uploadBackgrounds(int t, int texelsPerRow, int rows, const float* pressure, const float* temperature,
                       bool pressureNoData = false, bool temperatureNoData = false);
// Whether the background textures of all `steps` time steps can be built at the size the settings
// give (textureWidth x textureHeight, or one texel per vertex with equidistantGrid or
// backgroundMesh): within the GL's largest texture and, all steps together, within
// backgroundMemoryBudget(). On refusal logs one line and returns false; nothing has been built then.
bool backgroundSetAllowed(int steps);

// What the frame needs to know of the texture in slot t of the pressure (`pressure` true) or the
// temperature textures: its size, and whether some texel has no data. False for an empty slot.
struct BackgroundTextureInfo {
  int texelsPerRow = 0;
  int rows = 0;
  bool noData = false;
};
bool backgroundTextureInfo(int t, bool pressure, BackgroundTextureInfo& info);

// These textures as the place where the step scheduling puts each finished step's images.
BackgroundSlots& backgroundTextureSlots();
