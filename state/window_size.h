#pragma once

#include <string>

// Whether a display window of width x height pixels can be shown: both sizes at least 1 and, where
// a limit is known (above 0), within the screen and the GL viewport. "" when it can; else the
// reason as one sentence without its full stop, the same for the panel's "Apply" and for
// --set windowWidth / windowHeight.
std::string windowSizeProblem(int width, int height, int maxWidth, int maxHeight);
