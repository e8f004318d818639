#include "display/frame_loop.h"

#include <GL/freeglut.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "base/timer.h"
#include "compute/flow_clock.h"
#include "compute/flow_view.h"
#include "compute/step_schedule.h"
#include "dataset/dataset.h"
#include "display/movie_recording.h"
#include "render/frame.h"
#include "state/frame_pacing.h"
#include "state/framework.h"

namespace {

// Created and started at the first frame, kept for the rest of the process.
Timer frameTimer;     // since the end of the previous frame
Timer animationTimer; // since the last change of time step
Timer flowTimer;      // since the start of the previous frame
bool timersStarted = false;
// How late the last step change came after its interval, carried into the next interval (at most
// one interval), so that the steps keep the rate animationSpeed gives however the frames fall.
double animationCarry = 0.0;

bool perFrameAnimation = false;
FlowClock flowClock; // the time shown
long framesInPerFrameMode = 0;
bool frameRequested = true;
long frameCount = 0;

} // namespace

void setFrameStepAnimation(bool perFrame) {
  perFrameAnimation = perFrame;
  framesInPerFrameMode = 0;
}

void requestFrame() {
  frameRequested = true;
}

long framesDrawn() {
  return frameCount;
}

void paceFrames() {
  if (framework.frameCap <= 0) {
    framework.drawRate = 0.0;
    render();
    return;
  }
  // Work finished since the last look may change the picture.
  if (publishFinishedSteps())
    frameRequested = true;
  if (flowViewHasNews())
    frameRequested = true;
  FrameNeeds needs;
  needs.changed = frameRequested;
  const bool stepShown = hasTimeStepToShow();
  const bool flowRuns = stepShown && framework.animate && flowMoves(framework);
  needs.continuous = recording() || flowRuns;
  if (stepShown && framework.animate && !flowRuns)
    needs.nextStepIn = framework.animationSpeed - (timersStarted ? animationTimer.elapsed() + animationCarry : 0.0);
  needs.sinceLastFrame = timersStarted ? frameTimer.elapsed() : kQuietFrameInterval;
  needs.frameCap = framework.frameCap;
  const FrameDecision decision = decideFrame(needs);
  if (!decision.draw) {
    waitForStepResult(decision.wait);
    return;
  }
  Timer drawing;
  drawing.start();
  render();
  // Pan and zoom follow the rate the display draws at while they change the view: the cap, or
  // fewer when a frame takes longer than the cap's interval.
  const double seconds = drawing.elapsed();
  const double cap = static_cast<double>(std::min(framework.frameCap, kMaxFrameCap));
  framework.drawRate = seconds > 0.0 ? std::min(cap, 1.0 / seconds) : cap;
}

void render() {
  // What changes from here on asks for the next frame.
  frameRequested = false;
  ++frameCount;
  if (!timersStarted) {
    frameTimer.start();
    animationTimer.start();
    flowTimer.start();
    timersStarted = true;
  }
  const double sinceLastStep = animationTimer.elapsed();
  // The flow's clock runs on the wall time from one frame's start to the next, drawing included.
  const double sinceLastFrame = flowTimer.elapsed();
  flowTimer.start();
  // Time steps finished on the workers are uploaded before the frame that may show them.
  publishFinishedSteps();

  if (hasTimeStepToShow()) {
    keepTimeStepInRange();
    const std::vector<double>& times = framework.dataset->stepTimes;
    if (flowMoves(framework) && !perFrameAnimation && !times.empty()) {
      // The flow moves: the time runs on between the steps, and the step follows it.
      if (flowClock.step != framework.currentTimeStep)
        flowClock = clockAtStep(times, framework.currentTimeStep);
      // At most one step's interval per frame, as the step animation moves: a frame that took
      // long (a load, a slow machine) slows the motion down instead of making it jump.
      // While a movie is recorded, each frame is 1 / fps seconds of the movie, so the movie plays
      // at the chosen speed however long the frame took to draw and encode.
      const double movieSeconds = movieSecondsPerFrame();
      const double frameTime = movieSeconds > 0.0 ? movieSeconds : sinceLastFrame;
      const double seconds =
          framework.animate ? std::min(frameTime, static_cast<double>(framework.animationSpeed)) : 0.0;
      flowClock = advanceFlowClock(times, framework.timeStepCount, flowClock, seconds, framework.animationSpeed,
                                   framework.stepTime,
                                   [](int step) { return nextShownTimeStep(step, framework.timeStepCount); });
      framework.currentTimeStep = flowClock.step;
      animationTimer.start();
    } else {
      const double interval = framework.animationSpeed;
      const bool advance = perFrameAnimation ? (framework.animate && framesInPerFrameMode > 0)
                                             : (framework.animate && sinceLastStep + animationCarry > interval);
      if (advance) {
        animationTimer.start();
        // Steps still being computed are waited for; after a cancel the missing ones are skipped.
        const int before = framework.currentTimeStep;
        framework.currentTimeStep = perFrameAnimation
                                        ? awaitNextShownTimeStep(framework.currentTimeStep, framework.timeStepCount)
                                        : nextShownTimeStep(framework.currentTimeStep, framework.timeStepCount);
        // A step that waited for its computation starts a fresh interval.
        animationCarry = framework.currentTimeStep != before && !perFrameAnimation
                             ? std::clamp(sinceLastStep + animationCarry - interval, 0.0, static_cast<double>(interval))
                             : 0.0;
      }
      flowClock = clockAtStep(times, framework.currentTimeStep);
    }
    framework.flowTime = flowClock.time;
  }
  if (perFrameAnimation)
    ++framesInPerFrameMode;
  // Particles, pathlines, streaklines and FTLE are computed on workers from the time shown; the
  // frame draws what they finished. Batch pictures wait for them, so each shows its own time.
  updateFlowView(framework.flowTime);
  if (perFrameAnimation)
    waitForFlowView();

  drawFrame();
  recordDrawnFrame(); // a movie being recorded takes the frame before the swap
  glutSwapBuffers();

  const double frameSeconds = frameTimer.elapsed();
  framework.fps = frameSeconds > 0.0 ? 1.0 / frameSeconds : 0.0;
  frameTimer.start();
  std::printf("- %06.2f frames/second \r", framework.fps);
}
