#include <GL/glew.h>
#include <GL/freeglut.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "base/bounded_format.h"
#include "colormap/shader_program.h"
#include "dataset/dataset.h"
#include "dataset/domain_box.h"
#include "framework/arrow_plot.h"
#include "framework/camera.h"
#include "framework/framework.h"
#include "framework/overlays.h"
#include "framework/render.h"
#include "framework/step_loading.h"
#include "framework/streamline_draw.h"
#include "framework/timer.h"
#include "framework/transfer_bars.h"
#include "framework/transfer_texture.h"
#include "framework/world_layout.h"

namespace {

// Created and started at the first frame, kept for the rest of the process.
Timer frameTimer;     // since the end of the previous frame
Timer animationTimer; // since the last change of time step
bool timersStarted = false;

bool perFrameAnimation = false;
long framesInPerFrameMode = 0;

// Whether there is a time step to show: a dataset with vertices and at least one stored step.
bool hasTimeStepToShow() {
  const Dataset* dataset = framework.dataset.get();
  return dataset != nullptr && dataset->grid.hasVertices() && framework.timeStepCount > 0;
}

// The time step shown stays within 1..timeStepCount, also after a load of a shorter dataset.
void keepTimeStepInRange() {
  if (framework.currentTimeStep < 1 || framework.currentTimeStep > framework.timeStepCount) {
    framework.currentTimeStep = 1;
  }
}

ShaderProgram* usableShader() {
  ShaderProgram* shader = framework.shaderProgram;
  return (shader != nullptr && shader->usable) ? shader : nullptr;
}

void setRenderPhase(int phase) {
  if (ShaderProgram* shader = usableShader()) {
    glUniform1iARB(glGetUniformLocationARB(shader->program, "render_phase"), phase);
  }
}

void vertexAt(const float* vertex, float cx, float cy) {
  Point3 p = worldPosition(vertex[0], vertex[1], cx, cy);
  glVertex3f(p.x, p.y, p.z);
}

void drawBackground(const Grid& grid, float cx, float cy, bool alphaEdited) {
  const int slot = framework.currentTimeStep - 1;
  const unsigned int texture =
      framework.backgroundChannel == 40 ? framework.pressureTextures[slot] : framework.temperatureTextures[slot];
  if (texture == 0)
    return; // the load built no texture of this size

  glPushMatrix();
  // The transfer functions: colour on unit 2; on unit 3 the alpha function once the alpha bar
  // holds a point, full opacity before.
  glActiveTexture(GL_TEXTURE2);
  glBindTexture(GL_TEXTURE_1D, framework.colorTexture);
  glActiveTexture(GL_TEXTURE3);
  glBindTexture(GL_TEXTURE_1D,
                (alphaEdited && framework.alphaTexture != 0) ? framework.alphaTexture : opaqueAlphaTexture());
  glActiveTexture(GL_TEXTURE0);
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, texture);
  setRenderPhase(0);
  glColor3f(1.0f, 1.0f, 1.0f); // without shaders the grey texture shows as it is

  const int lastI = grid.dimX() - 1;
  const int lastJ = grid.dimY() - 1;
  glBegin(GL_QUADS);
  glMultiTexCoord2f(GL_TEXTURE0, 0.0f, 0.0f);
  vertexAt(grid.vertex(grid.vertexIndex(0, 0)), cx, cy);
  glMultiTexCoord2f(GL_TEXTURE0, 1.0f, 0.0f);
  vertexAt(grid.vertex(grid.vertexIndex(0, lastJ)), cx, cy);
  glMultiTexCoord2f(GL_TEXTURE0, 1.0f, 1.0f);
  vertexAt(grid.vertex(grid.vertexIndex(lastI, lastJ)), cx, cy);
  glMultiTexCoord2f(GL_TEXTURE0, 0.0f, 1.0f);
  vertexAt(grid.vertex(grid.vertexIndex(lastI, 0)), cx, cy);
  glEnd();
  glDisable(GL_TEXTURE_2D);
  glPopMatrix();
}

void drawFrameRateText() {
  glPushMatrix();
  char text[kPathBufferSize];
  boundedFormat(text, "%06.2f fps", framework.fps);
  const float eyeHeight = framework.camera[1] * framework.zoom;
  glColor3f(1.0f, 1.0f, 1.0f);
  glRasterPos3f(framework.camera[0] - 1.5f, eyeHeight - 4.5f, framework.camera[2] - 1.5f);
  for (const char* c = text; *c != '\0'; ++c)
    glutBitmapCharacter(GLUT_BITMAP_HELVETICA_18, *c);
  glPopMatrix();
}

} // namespace

void setFrameStepAnimation(bool perFrame) {
  perFrameAnimation = perFrame;
  framesInPerFrameMode = 0;
}

void drawFrame() {
  const bool shown = hasTimeStepToShow();
  DomainBox box;
  if (shown) {
    keepTimeStepInRange();
    box = domainBox(framework.dataset->grid);
    framework.camera[1] = cameraHeight(box);
    // A zoom set for a larger domain, or given on the command line, may lie below this one's
    // floor: the eye is kept where the plane is still seen.
    framework.zoom = std::max(framework.zoom, minimumZoom(framework.camera[1]));
  }

  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  const float eyeHeight = framework.camera[1] * framework.zoom;
  gluLookAt(framework.camera[0], eyeHeight, framework.camera[2], framework.camera[0], 0.0, framework.camera[2], 0.0,
            0.0, 1.0);

  if (shown)
    framework.dataset->selectTimeStep(framework.currentTimeStep - 1);
  const bool alphaEdited = !framework.alphaPoints.empty();
  addEndPoints();

  glPushMatrix();
  ShaderProgram* shader = usableShader();
  if (shader != nullptr)
    glUseProgramObjectARB(shader->program);
  if (shown && framework.showBackground)
    drawBackground(framework.dataset->grid, box.centerX(), box.centerY(), alphaEdited);
  if (shown && framework.showArrows)
    drawArrowPlot(box.xmin, box.ymin, box.width(), box.height(), box.centerX(), box.centerY());
  glPopMatrix();
  if (shader != nullptr)
    glUseProgramObjectARB(0);

  if (shown && framework.showStreamlines)
    drawStreamlines(framework.currentTimeStep, box.centerX(), box.centerY());
  if (framework.showFps)
    drawFrameRateText();
  drawTransferFunctionBars();
  if (shown && framework.showBackground && framework.showLegend)
    drawLegend();
  if (shown && framework.showProbe && framework.pointerInWindow)
    drawProbe(box);
  else
    framework.probeText.clear();
  removeEndPoints();
  glFlush();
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
  glutSwapBuffers();

  const double frameSeconds = frameTimer.elapsed();
  framework.fps = frameSeconds > 0.0 ? 1.0 / frameSeconds : 0.0;
  frameTimer.start();
  std::printf("- %06.2f frames/second \r", framework.fps);
}
