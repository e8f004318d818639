#pragma once

// Steps of initDisplayWindow() that batch mode and the GL tests use without entering GLUT's main
// loop (framework/display_window_gl.cpp).

// glutInit once per process with an empty command line; false (one line on standard error) when
// there is no display to connect to.
bool initGlut();

// Creates the display window ("Display Window", windowWidth x windowHeight), registers the
// callbacks, builds the shaders and the arrow texture, initialises GLEW and DevIL. Returns 0, or 1
// on a failed initialisation (as initDisplayWindow). Sets displayReady first.
int createDisplayWindow();
