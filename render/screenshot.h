#pragma once

// Ctrl+G: saves what the display window shows under the next free numbered name
// (render/screenshot.cpp). Needs the display window's context current.
void saveScreenshot();

// Draws the current frame into the back buffer (no swap, no animation step), reads it and writes it
// to `path` as an upright, opaque PNG of windowWidth x windowHeight. `overwrite` lets DevIL replace
// an existing file. Prints the messages of a failed save on standard error; false when no file was written.
bool saveScreenshotTo(const char* path, bool overwrite);
