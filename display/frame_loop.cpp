#include "display/frame_loop.h"

#include <GL/freeglut.h>

#include <cstdio>

#include "base/timer.h"
#include "compute/step_schedule.h"
#include "display/movie_recording.h"
#include "render/frame.h"
#include "state/framework.h"

namespace {

// Created and started at the first frame, kept for the rest of the process.
Timer frameTimer;     // since the end of the previous frame
Timer animationTimer; // since the last change of time step
bool timersStarted = false;

bool perFrameAnimation = false;
long framesInPerFrameMode = 0;

} // namespace

void setFrameStepAnimation(bool perFrame) {
  perFrameAnimation = perFrame;
  framesInPerFrameMode = 0;
}

void render() {
  if (!timersStarted) {
    frameTimer.start();
    animationTimer.start();
    timersStarted = true;
  }
  const double sinceLastStep = animationTimer.elapsed();
  // Time steps finished on the workers are uploaded before the frame that may show them.
  publishFinishedSteps();

  if (hasTimeStepToShow()) {
    keepTimeStepInRange();
    const bool advance = perFrameAnimation ? (framework.animate && framesInPerFrameMode > 0)
                                           : (framework.animate && sinceLastStep > framework.animationSpeed);
    if (advance) {
      animationTimer.start();
      // Steps still being computed are waited for; after a cancel the missing ones are skipped.
      framework.currentTimeStep = nextShownTimeStep(framework.currentTimeStep, framework.timeStepCount);
    }
  }
  if (perFrameAnimation)
    ++framesInPerFrameMode;

  drawFrame();
  recordDrawnFrame(); // a movie being recorded takes the frame before the swap
  glutSwapBuffers();

  const double frameSeconds = frameTimer.elapsed();
  framework.fps = frameSeconds > 0.0 ? 1.0 / frameSeconds : 0.0;
  frameTimer.start();
  std::printf("- %06.2f frames/second \r", framework.fps);
}
