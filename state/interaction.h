#pragma once

#include "colormap/bar_geometry.h"
#include "state/framework.h"

// What the display window's mouse and keyboard do to the Framework, without GL or GLUT: each
// function takes one event and the state, changes the state, and tells its GLUT adapter
// (display/input.cpp) what else to do. Point lists are kept sorted here already; the adapter
// rebuilds the transfer-function textures of the lists that changed.

// GLUT's values for the events that matter.
constexpr int kLeftButton = 0;
constexpr int kRightButton = 2;
constexpr int kButtonDown = 0;
constexpr int kButtonUp = 1;
constexpr int kKeyUp = 101;
constexpr int kKeyDown = 103;
constexpr unsigned char kDeleteKey = 127;
constexpr unsigned char kCtrlG = 7;
constexpr unsigned char kFitKey = 'f'; // and 'F': fit the domain into the window again

// The modal colour chooser, opened with the colour in `rgb` (black). Returns true when the user
// confirmed, with the chosen red, green and blue (0..255) in `rgb`. Set by the control panel; while
// it is null (batch mode, tests) a right press on a colour point changes nothing.
extern bool (*chooseColor)(int rgb[3]);

// Work left to the adapter after an event.
struct InputEffect {
  bool colorPointsChanged = false; // rebuild the colour transfer function
  bool alphaPointsChanged = false; // rebuild the alpha transfer function
  bool screenshot = false;         // save a screenshot of the window
  bool viewChanged = false;        // camera or zoom moved
};

// Button press or release at (x, y) in window pixels.
InputEffect mouseEvent(Framework& fw, int button, int state, int x, int y);
// Motion with a button held.
InputEffect motionEvent(Framework& fw, int x, int y);
// Motion without a button: tracks the hovered points.
InputEffect passiveMotionEvent(Framework& fw, int x, int y);
// A character key; `ctrl` tells whether the Ctrl modifier was down.
InputEffect keyEvent(Framework& fw, unsigned char key, bool ctrl);
// A special key (arrows).
InputEffect specialKeyEvent(Framework& fw, int key);

// The editor layout of the Framework's current window size.
EditorLayout currentLayout(const Framework& fw);

// Fits the view again at the next frame, at zoom 1 (the key F and the panel's "Fit"); with
// fitView off it only resets the zoom and the pan.
void requestFit(Framework& fw);
