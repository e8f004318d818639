#include "display/background_rebuild.h"

#include <GL/freeglut.h>

#include "base/progress.h"
#include "compute/step_schedule.h"
#include "dataset/dataset.h"
#include "display/frame_loop.h"
#include "gpu/background_build.h"
#include "gpu/background_textures.h"
#include "state/framework.h"

void rebuildBackgrounds() {
  requestFrame();
  if (framework.windowId != 0)
    glutSetWindow(framework.windowId);
  const bool streamed = framework.dataset != nullptr && framework.dataset->streamed();
  if (stepWorkRunning() || streamed) {
    // Steps still being computed would come with the old settings: start them again. A streamed
    // dataset builds the images of the steps around the one on screen, on the workers.
    startStepWork(true);
    return;
  }
  // The whole set is checked before the first texture is built: every step's textures are kept.
  bool built = framework.timeStepCount == 0 || backgroundSetAllowed(framework.timeStepCount);
  const int read = framework.dataset != nullptr ? framework.dataset->readSteps() : 0;
  for (int i = 0; i < framework.timeStepCount; ++i) {
    // A step never read (its reading failed or was cancelled) has nothing to build from.
    if (built && i < read) {
      const bool perVertex = framework.equidistantGrid || framework.backgroundMesh;
      built = perVertex ? buildEquidistantBackground(i) : buildResampledBackground(i);
    }
    if (!built || i >= read) {
      // The size is the same for every step: none gets a texture, and none keeps an older one.
      releaseBackgrounds(i);
    }
    reportProgress("Building background textures", i + 1, framework.timeStepCount);
  }
}
