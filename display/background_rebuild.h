#pragma once

// Builds the background textures of every time step again, with the range settings in force
// (display/background_rebuild.cpp): on the display's thread when no work runs, otherwise by
// starting the steps' work again. The range controls of the panel call it.
void rebuildBackgrounds();
