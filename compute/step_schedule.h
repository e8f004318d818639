#pragma once

// compute/: the work on the time steps: the worker pool, the step runner (one step's backgrounds
// and streamlines), the scheduling of a load's or a Calculate's steps, the display's side of the
// background reading, the exports' streamline computation, the arrow lattice.
// May include: state/, colormap/, streamlines/, flow/, dataset/, movie/, base/.

#include <atomic>

// The time steps of a load (backgrounds and streamlines) or of "Calculate" (streamlines only)
// are computed on worker threads; the display's thread publishes each finished step between
// frames: it uploads the step's textures and puts its sets into framework.streamlines.
// Everything here is called from the display's thread only.
//
// Cancelling keeps what was published: every time step is either complete (its textures and
// all three sets) or empty (no sets; after a load also no textures); nothing half-computed is
// ever shown.

// Cancels any running work (publishing what had finished), then starts computing every time
// step of framework.dataset: the current step first, then the ones after it. Steps still being
// read are computed as soon as they are in; the reading itself goes on. With `backgrounds`
// the steps' background textures are rebuilt too (a load), otherwise only the streamlines
// ("Calculate"; a step whose textures are missing, after a Cancel, gets them too, so that every
// shown step is complete). Returns at once.
void startStepWork(bool backgrounds);
// After a load that failed and kept the dataset shown: its reading goes on where the cancel before
// the load stopped it, and the steps not published yet are computed (with their textures when
// they have none). What was published stays.
void resumeStepWork();
// Pairs of background images (pressure and temperature) the step workers hold at most at once:
// two per thread, being computed or waiting to be uploaded. The background set's memory
// check counts them.
int stepImagePairsHeld();
// Whether steps are still being computed, or the loaded dataset's steps still read.
bool stepWorkRunning();
// Stops the work and the reading of the dataset's steps: finished steps are published, the
// others stay empty (and are skipped when they were never read); logs what is left.
void cancelStepWork();
// Passes on what the reading of the dataset's steps produced and publishes the steps finished
// since the last call; at the end logs "Streamlines calculated!". Returns whether anything came
// that a frame may show: a step, steps read, the end of the work.
bool publishFinishedSteps();
// The display's pause between two looks at its input and its work: returns when a computed step
// is ready to publish, or after `seconds` (at once when the work has ended).
void waitForStepResult(double seconds);
// Waits until time step `step` (1-based) is published, or the work has ended.
void waitForTimeStep(int step);
// Waits until every step is published (batch and export). A raised `stop` flag (looked at every
// kStopCheckInterval) cancels the work instead: the answer is then false.
bool waitForStepWork(const std::atomic<bool>* stop = nullptr);
// Whether time step `step` (1-based) can be shown: published, or not part of any work.
bool timeStepReady(int step);
// The step animation moves to after `step`: the next one while it is ready; while work runs,
// `step` itself until the next is ready; after a cancelled run the next ready step.
int nextShownTimeStep(int step, int count);
// The same for frames that each show the next step (batch runs, movies): a next step still being
// computed (of a streamed dataset, as the window moves on) is waited for.
int awaitNextShownTimeStep(int step, int count);
// Worker threads; 0 (the default) uses every core.
void setStepThreads(int threads);

// Where the background images of a finished time step go: the display's textures. Set by the
// display window when it is created (gpu/background_textures.h); without it no step computes
// backgrounds. Called on the display's thread only.
class BackgroundSlots {
public:
  virtual ~BackgroundSlots() = default;
  // Whether the backgrounds of `steps` time steps may be built at the size the settings give; on
  // refusal one line is logged and nothing is built.
  virtual bool allowSet(int steps) = 0;
  // Empties the slots of time step t (0-based).
  virtual void release(int t) = 0;
  // Time steps that have slots (some may be empty).
  virtual int slotCount() const { return 0; }
  // Takes the images of time step t, each `rows` rows of `texelsPerRow` texels
  // (colormap/background.h); a null image stands for a scalar the dataset does not have. The flags
  // tell whether some texel of an image has no data.
  virtual void upload(int t, int texelsPerRow, int rows, const float* pressure, const float* temperature,
                      bool pressureNoData, bool temperatureNoData) = 0;
};
void setBackgroundSlots(BackgroundSlots* slots);

// Stops the workers and the reader for good and waits for them: the process is ending, and the
// Framework's teardown releases the dataset they read.
void stopStepWorkForExit();

// Where the progress of the work goes: the stage ("Reading time steps" while a load's steps are
// still read, then "Time steps"), steps done of total, and whether it still runs.
using StepProgressSink = void (*)(const char* stage, int done, int total, bool running);
void setStepProgressSink(StepProgressSink sink);
