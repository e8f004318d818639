#pragma once

#include "colormap/transfer_function.h"

// Colour transfer function: frames colorPoints, fills framework.colorTable and uploads entries
// 0..98 as the 1-D texture framework.colorTexture on unit 2 ("rgb_texture"), then the background's
// premultiplied tables (backgroundTransferTexture) made from it. Makes the display window current
// itself; leaves unit 2 active and no program in use.
void buildColorTexture();

// Alpha transfer function: the same for alphaPoints, alphaTable, alphaTexture on unit 3
// ("rgb2_texture").

// The table the background's shader reads on unit 4 ("transfer_texture"): the colour function
// times the opacity of the alpha function once the alpha bar holds a point (`alphaEdited`) and its
// texture is built, the colour function at full strength before (colormap/premultiplied_table.h).
// Both are rebuilt with the transfer textures; 0 before the colour function's first build.
unsigned int backgroundTransferTexture(bool alphaEdited);
void buildAlphaTexture();

// A 1-D texture of full opacity that the frame binds on unit 3 while the alpha bar holds no point,
// so that the background shows the colour map at full strength. Created on the first call.
unsigned int opaqueAlphaTexture();

// Sort framework.colorPoints / alphaPoints, then rebuild the table and its texture
// (buildColorTexture / buildAlphaTexture; need the display window).
void sortColorPoints();
void sortAlphaPoints();
