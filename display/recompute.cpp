#include "display/recompute.h"

#include <GL/glew.h>
#include <GL/freeglut.h>

#include <algorithm>
#include <string>

#include "colormap/background.h"
#include "compute/step_schedule.h"
#include "dataset/dataset.h"
#include "display/frame_loop.h"
#include "gpu/background_mesh.h"
#include "gpu/transfer_textures.h"
#include "state/framework.h"
#include "state/transfer_at_load.h"

namespace {

// Time steps the display can show: what the dataset stored.
int showableTimeSteps(const Dataset* dataset) {
  if (dataset == nullptr || !dataset->grid.hasVertices())
    return 0;
  return std::clamp(std::min(dataset->stepCount, dataset->storedSteps()), 0, dataset->seriesLength());
}

} // namespace

void recompute() {
  requestFrame();
  if (framework.windowId != 0)
    glutSetWindow(framework.windowId);
  Dataset* dataset = framework.dataset.get();
  framework.timeStepCount = showableTimeSteps(dataset);
  // The display starts on a step that is already read (the first one is, after every load).
  if (framework.currentTimeStep < 1 || framework.currentTimeStep > framework.timeStepCount ||
      (dataset != nullptr && !dataset->streamed() && framework.currentTimeStep > dataset->readSteps())) {
    framework.currentTimeStep = 1;
  }

  // The mesh of the grid shown before goes; the first frame that draws the new one builds it.
  releaseBackgroundMesh();
  if (dataset != nullptr) {
    const std::string missing = missingScalarMessage(*dataset, framework.backgroundChannel);
    if (!missing.empty())
      framework.log(missing.c_str());
  }

  // The steps are computed on the workers, the current one first; the display shows each as soon
  // as it is there and stays responsive (and cancellable) meanwhile.
  startStepWork(true);
  glShadeModel(GL_SMOOTH);
  setLoadTransferPoints(framework);
  buildColorTexture();
  if (!framework.alphaPoints.empty())
    sortAlphaPoints();
  opaqueAlphaTexture();
}
