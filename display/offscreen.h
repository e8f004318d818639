#pragma once

#include <string>

// Off-screen pictures of any size the GL allows, independent of the screen: a framebuffer object
// with a colour and a depth renderbuffer in the display window's GL context.

// What the GL allows; 0 where it does not say.
struct OffscreenLimits {
  int maxRenderbufferSize = 0;
  int maxViewportWidth = 0;
  int maxViewportHeight = 0;
};

// Whether a width x height picture fits the limits and the memory available; on false, `reason`
// holds one line.
bool offscreenSizeFits(int width, int height, const OffscreenLimits& limits, std::string& reason);

// The current context's limits (display/offscreen.cpp).
OffscreenLimits queryOffscreenLimits();

// Creates the framebuffer and binds it, so that every following frame is drawn into it and
// screenshots read it; sets the viewport and projection to width x height (reshape()). Needs the
// display window's context current and GLEW initialised. On false nothing is bound.
bool beginOffscreen(int width, int height, std::string& reason);
