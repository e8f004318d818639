#pragma once

// display/: the GLUT display window: its creation, callbacks, loop and input, what a load
// starts, the off-screen picture, movie recording and batch mode.
// May include: render/, gpu/, compute/, state/, colormap/, streamlines/, flow/, dataset/, movie/, base/.

// glutInit once per process with an empty command line; false (one line on standard error) when
// there is no display to connect to.
bool initGlut();

// Creates the display window ("Display Window", windowWidth x windowHeight), registers the
// callbacks, builds the shaders and the arrow texture, initialises GLEW and DevIL. Returns 0, or 1
// on a failed initialisation (as initDisplayWindow). Sets displayReady first. Batch mode and the
// GL tests use it without entering GLUT's main loop.
int createDisplayWindow();

// First load: createDisplayWindow(), then recompute() (display/recompute.h) and GLUT's main loop
// (does not return on success). Returns 1 on a failed initialisation.
int initDisplayWindow();

// GLUT's reshape callback: viewport and projection.
void reshape(int width, int height);

// Called by the idle callback after each frame, so another toolkit (the control panel) can
// handle its pending events between frames. None by default.
void setIdlePump(void (*pump)());

// Where the display window opens on the screen, top-left corner in pixels; without a call the
// window manager places it. Only the first window creation reads it.
void setDisplayWindowPosition(int x, int y);

// Asks GLUT to resize the display window; its reshape callback then applies the size.
void resizeDisplayWindow(int windowId, int width, int height);
