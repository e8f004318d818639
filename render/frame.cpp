/*
 * Composes one frame from the shared framework state, over the shown dataset or over an empty
 * domain. The step number is brought into range and the camera placed before the view matrix is
 * built, since both may change that state; the data is then drawn from background to lines, and
 * text, bars, legend and probe go on top. Drawing therefore isn't read-only: it can alter
 * currentTimeStep, zoom, the camera and the fit flags. The shader program is bound only around
 * background and arrows.
 */
#include "render/frame.h"

#include <GL/glew.h>
#include <GL/freeglut.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "base/bounded_format.h"
#include "colormap/bar_geometry.h"
#include "compute/flow_view.h"
#include "dataset/dataset.h"
#include "dataset/domain_box.h"
#include "gpu/shader_program.h"
#include "render/arrow_plot.h"
#include "render/background_draw.h"
#include "render/flow_draw.h"
#include "render/legend_draw.h"
#include "render/probe_draw.h"
#include "render/streamline_draw.h"
#include "render/transfer_bars.h"
#include "state/camera.h"
#include "state/framework.h"

namespace {

// Null covers both a missing program and one not marked usable; drawFrame() then neither binds nor
// unbinds a program.
ShaderProgram* usableShader() {
  ShaderProgram* shader = framework.shaderProgram;
  return (shader != nullptr && shader->usable) ? shader : nullptr;
}

void drawFrameRateText() {
  char text[kPathBufferSize];
  // Zero padding to six characters keeps the text's length steady below 1000 fps: 59.94 gives
  // "059.94 fps".
  boundedFormat(text, "%06.2f fps", framework.fps);
  const int width = glutBitmapLength(GLUT_BITMAP_HELVETICA_18, reinterpret_cast<const unsigned char*>(text));
  // Beside the colour bar, or in the top-right corner of a window too narrow for it there.
  const TextPlace place = frameRateTextPlace(framework.windowWidth, framework.windowHeight, width);
  // The colour must come before glWindowPos2i, which latches the current colour for the bitmaps
  // that follow.
  glColor3f(1.0f, 1.0f, 1.0f);
  // GL counts window rows from the bottom and place.baseline from the top: in a window 600 high, a
  // baseline of 20 becomes row 580.
  glWindowPos2i(place.x, framework.windowHeight - place.baseline);
  for (const char* c = text; *c != '\0'; ++c)
    glutBitmapCharacter(GLUT_BITMAP_HELVETICA_18, *c);
}

// The eye over the domain: fitted into the window (after a load, F, "Fit", a resize of a fitted
// view), or with fitView off at twice the domain's whole extent above its centre.
void placeCamera(const DomainBox& box) {
  if (framework.fitView) {
    framework.camera[1] = kFitEyeHeight;
    // The fit is worked out once per request; later frames keep the scale and camera position, so
    // changes made to them since aren't overwritten.
    if (framework.fitPending) {
      const int width = framework.windowWidth;
      const int height = framework.windowHeight;
      const ViewFit fit = fitDomain(box, width, height, editorLayout(width, height).top);
      framework.viewScale = fit.scale;
      framework.camera[0] = fit.cameraX;
      framework.camera[2] = fit.cameraZ;
      framework.fitPending = false;
      framework.viewFitted = true;
    }
  } else {
    framework.viewScale = 1.0f;
    framework.camera[1] = cameraHeight(box);
  }
  // A zoom set for a larger domain, or given on the command line, may lie below this one's
  // floor: the eye is kept where the plane is still seen.
  framework.zoom = std::max(framework.zoom, minimumZoom(framework.camera[1]));
}

} // namespace

bool hasTimeStepToShow() {
  const Dataset* dataset = framework.dataset.get();
  return dataset != nullptr && dataset->grid.hasVertices() && framework.timeStepCount > 0;
}

// An out-of-range step goes back to 1, not to the nearest end: step 12 of 10 becomes 1. With no
// steps it still yields 1, so check hasTimeStepToShow() first.
void keepTimeStepInRange() {
  if (framework.currentTimeStep < 1 || framework.currentTimeStep > framework.timeStepCount) {
    framework.currentTimeStep = 1;
  }
}

void drawFrame() {
  const bool shown = hasTimeStepToShow();
  DomainBox box;
  if (shown) {
    keepTimeStepInRange();
    box = domainBox(framework.dataset->grid);
    placeCamera(box);
  }

  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  const float eyeHeight = framework.camera[1] * framework.zoom;
  // Eye and target share x and z, so the view is straight down; with +Z as up, world +X points to
  // the screen's left.
  gluLookAt(framework.camera[0], eyeHeight, framework.camera[2], framework.camera[0], 0.0, framework.camera[2], 0.0,
            0.0, 1.0);

  if (shown)
    framework.dataset->selectTimeStep(framework.currentTimeStep - 1);
  // Read before addEndPoints(), so the flag reflects alphaPoints as they stand outside a frame.
  const bool alphaEdited = !framework.alphaPoints.empty();
  addEndPoints();

  glPushMatrix();
  ShaderProgram* shader = usableShader();
  if (shader != nullptr)
    glUseProgramObjectARB(shader->program);
  // The FTLE field takes the place of the scalar background; the same test picks the legend below,
  // so the two stay matched.
  if (shown && framework.showBackground && ftleShown(framework))
    drawFtleBackground(box.centerX(), box.centerY(), alphaEdited);
  else if (shown && framework.showBackground)
    drawBackground(framework.dataset->grid, box.centerX(), box.centerY(), alphaEdited);
  if (shown && framework.showArrows)
    drawArrowPlot(box.xmin, box.ymin, box.width(), box.height(), box.centerX(), box.centerY());
  glPopMatrix();
  if (shader != nullptr)
    glUseProgramObjectARB(0);

  if (shown && framework.showStreamlines)
    drawStreamlines(framework.currentTimeStep, box.centerX(), box.centerY());
  if (shown)
    drawFlowLines(box.centerX(), box.centerY());
  if (framework.showFps)
    drawFrameRateText();
  drawTransferFunctionBars();
  if (shown && framework.showBackground && framework.showLegend && ftleShown(framework))
    drawFtleLegend();
  else if (shown && framework.showBackground && framework.showLegend)
    drawLegend();
  // Without a probe the text is emptied, so that no reading from an earlier frame lingers.
  if (shown && framework.showProbe && framework.pointerInWindow)
    drawProbe(box);
  else
    framework.probeText.clear();
  // Pairs with addEndPoints() above; an early return between them would skip it.
  removeEndPoints();
  glFlush();
}
