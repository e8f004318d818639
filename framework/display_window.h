#pragma once

// The GLUT display window (framework/display_window_gl.cpp).

// First load: creates the window, registers the callbacks, builds shaders and the arrow texture,
// initialises GLEW and DevIL, runs recompute() and enters GLUT's main loop (does not return on
// success). Returns 1 on a failed initialisation.
int initDisplayWindow();

// Every load: rebuilds what depends on the dataset (background textures, streamlines, colour
// transfer-function texture).
void recompute();

// Builds the background textures of every time step again, with the range settings in force.
void rebuildBackgrounds();

// GLUT's reshape callback: viewport and projection.
void reshape(int width, int height);

// Called by the idle callback after each frame, so another toolkit (the control panel) can
// handle its pending events between frames. None by default.
void setIdlePump(void (*pump)());

// Where the display window opens on the screen, top-left corner in pixels; without a call the
// window manager places it. Only the first window creation reads it.
void setDisplayWindowPosition(int x, int y);
