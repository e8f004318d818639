#pragma once

#include <string>

// Batch mode: the display window without the panel. Loads dat/NAME, draws a number of frames,
// records them as a movie, saves the last one, and returns the process exit status
// (display/batch.cpp).
struct BatchRun {
  std::string load;       // --load NAME: the dataset dat/NAME
  int frames = 1;         // --frames N: frames drawn, one time step each while animate is on
  std::string screenshot; // --screenshot FILE.png: the last frame; "" saves none
  int sizeWidth = 0;      // --size WxH: an off-screen picture of that size, pixels; 0 draws into the window
  int sizeHeight = 0;
  std::string movie;      // --movie FILE.mp4|.webm|.gif: every frame drawn, at movieFps; "" records none
};

int runBatch(const BatchRun& run);
