#pragma once

#include <functional>
#include <string>

// Screenshots: "MevraFramework%04d.png" in the working directory, numbers 0000 to 9998.

constexpr int kScreenshotNameSize = 1024;
constexpr int kLastScreenshotNumber = 9998;

// The first name whose file does not exist according to `exists`, trying 0 .. 9998; the name with
// 9998 when all are taken (framework/screenshot.cpp, no GL).
std::string findScreenshotName(const std::function<bool(const char* name)>& exists);
// The same with the file system of the working directory.
std::string findScreenshotName();

// Ctrl+G: saves what the display window shows under the next free numbered name
// (framework/screenshot_gl.cpp). Needs the display window's context current.
void saveScreenshot();

// Draws the current frame into the back buffer (no swap, no animation step), reads it and writes it
// to `path` as an upright, opaque PNG of windowWidth x windowHeight. `overwrite` lets DevIL replace
// an existing file. Prints the messages of a failed save on standard error; false when no file was written.
bool saveScreenshotTo(const char* path, bool overwrite);
