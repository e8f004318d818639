#pragma once

// Loads "arrow.bmp" from the working directory into a 2-D RGBA texture and returns its name
// (gpu/arrow_texture.cpp).
unsigned int loadArrowTexture();
