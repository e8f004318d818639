/*
 * Turns the mouse position into a data position, looks up the reading there and writes its lines
 * in the window's top-left corner. The view handed to screenToData() is built from the same
 * camera, zoom and scale the frame uses, so the two must change together. The lines drawn are also
 * gathered in framework.probeText.
 */
#include <GL/glew.h>
#include <GL/freeglut.h>

#include <string>
#include <vector>

#include "colormap/probe.h"
#include "dataset/dataset.h"
#include "dataset/domain_box.h"
#include "render/probe_draw.h"
#include "state/framework.h"

namespace {

constexpr int kMargin = 8;      // pixels from the window's left and top edges
constexpr int kLineHeight = 20; // pixels per line of GLUT_BITMAP_HELVETICA_18

void bitmapText(int x, int y, const std::string& text) {
  glWindowPos2i(x, y);
  for (char c : text)
    glutBitmapCharacter(GLUT_BITMAP_HELVETICA_18, c);
}

} // namespace

void drawProbe(const DomainBox& box) {
  // Cleared before the early returns, so a failed lookup leaves the text empty.
  framework.probeText.clear();
  Dataset* dataset = framework.dataset.get();
  if (dataset == nullptr)
    return;
  ProbeView view;
  view.width = framework.windowWidth;
  view.height = framework.windowHeight;
  view.cameraX = framework.camera[0];
  view.cameraZ = framework.camera[2];
  view.eyeHeight = framework.camera[1] * framework.zoom;
  view.centerX = box.centerX();
  view.centerY = box.centerY();
  view.scale = framework.viewScale;
  double x = 0.0, y = 0.0;
  screenToData(view, framework.lastMouseX, framework.lastMouseY, x, y);
  ProbeReading reading;
  if (!probeAt(*dataset, framework.currentTimeStep - 1, x, y, reading))
    return;
  const std::vector<std::string> lines = probeLines(reading);

  // Saves the enables and the current colour; texturing is switched off because it would otherwise
  // tint the bitmap letters.
  glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_TEXTURE_1D);
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_BLEND);
  for (std::size_t k = 0; k < lines.size(); ++k) {
    // Rows count from the bottom: in a window 600 high the first baseline is 600 - 8 - 20 = 572,
    // the second 552.
    const int baseline = framework.windowHeight - kMargin - kLineHeight * static_cast<int>(k + 1);
    // A dark copy one pixel down and right keeps the text readable over light colours.
    glColor3f(0.0f, 0.0f, 0.0f);
    bitmapText(kMargin + 1, baseline - 1, lines[k]);
    glColor3f(1.0f, 1.0f, 1.0f);
    bitmapText(kMargin, baseline, lines[k]);
    framework.probeText += lines[k] + "\n";
  }
  glPopAttrib();
  // Must follow the pop, which brings back the earlier colour; white is left current.
  glColor3f(1.0f, 1.0f, 1.0f);
}
