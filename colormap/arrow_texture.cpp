/*
 * Returns 0, the name OpenGL reserves for no texture.
 */
#include "colormap/arrow_texture.h"

unsigned int loadArrowTexture() { return 0; }
