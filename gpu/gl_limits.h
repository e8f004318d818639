#pragma once

// What the GL of the display window allows (gpu/gl_limits.cpp). Ask only once the display
// window exists (framework.displayReady with a window id).

struct GlLimits {
  int maxTextureSize = 0;   // GL_MAX_TEXTURE_SIZE; 0 when no GL context answered
  int maxViewportWidth = 0; // GL_MAX_VIEWPORT_DIMS
  int maxViewportHeight = 0;
};

// The limits of the display's GL context, asked once and then remembered.
GlLimits displayGlLimits();
