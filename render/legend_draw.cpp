#include <GL/glew.h>
#include <GL/freeglut.h>

#include <algorithm>
#include <string>

#include "colormap/bar_geometry.h"
#include "colormap/legend.h"
#include "colormap/range_mode.h"
#include "dataset/dataset.h"
#include "render/legend_draw.h"
#include "state/framework.h"

// Letters are GLUT's stroke font, lines in the bars' plane: unlike bitmap text they scale with
// the window, so a 3840 x 2160 figure has the legend of an 800 x 600 one, only sharper.

namespace {

constexpr float kStrokeFontHeight = 119.05f; // GLUT_STROKE_ROMAN: units from baseline to cap top
constexpr float kLabelHeight = 0.05f;        // world units on the bars' plane (about 8 pixels of 600)
constexpr float kNameHeight = 0.06f;
// Offsets from camera z, as in bar_geometry.h: the labels sit above the colour markers' tops.
constexpr float kTickTop = -1.29f; // tick marks run from the colour bar's top edge up to this
constexpr float kLabelBaseline = -1.28f;
constexpr float kNameBaseline = -1.2f;
constexpr int kMaxTicks = 6;

struct Plane {
  float cameraX;
  float cameraZ;
  float height; // world Y of the bars' plane
  float pixelsPerLine;
};

float textLength(const std::string& text) {
  return static_cast<float>(glutStrokeLength(GLUT_STROKE_ROMAN, reinterpret_cast<const unsigned char*>(text.c_str())));
}

// Draws `text` with its baseline at depth offset dz and, by `align` (0 left, 0.5 centre), placed
// around world x offset dx from the eye; a dark outline first keeps it readable over any colour.
void strokeText(const Plane& plane, const std::string& text, float dx, float dz, float height, float align) {
  const float scale = height / kStrokeFontHeight;
  // Text x runs to the right of the screen (world -X), text y up the screen (world +Z).
  static const GLfloat kTextToWorld[16] = {-1, 0, 0, 0, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 1};
  for (int pass = 0; pass < 2; ++pass) {
    glLineWidth(plane.pixelsPerLine * (pass == 0 ? 3.5f : 1.2f));
    if (pass == 0)
      glColor3f(0.0f, 0.0f, 0.0f);
    else
      glColor3f(1.0f, 1.0f, 1.0f);
    glPushMatrix();
    glTranslatef(plane.cameraX + dx, plane.height, plane.cameraZ + dz);
    glMultMatrixf(kTextToWorld);
    glScalef(scale, scale, scale);
    glTranslatef(-align * textLength(text), 0.0f, 0.0f);
    for (char c : text)
      glutStrokeCharacter(GLUT_STROKE_ROMAN, c);
    glPopMatrix();
  }
}

} // namespace

void drawLegend() {
  const Dataset* dataset = framework.dataset.get();
  if (dataset == nullptr || framework.timeStepCount < 1)
    return;
  const RangeSetting setting{framework.rangeMode, framework.rangeMin, framework.rangeMax};
  const ValueRange range =
      rangeInForce(*dataset, scalarChannel(framework.backgroundChannel), framework.currentTimeStep - 1, setting);
  drawLegendOf(range,
               std::string(scalarName(framework.backgroundChannel)) + " (" + rangeModeName(framework.rangeMode) + ")");
}

void drawLegendOf(const ValueRange& range, const std::string& name) {
  const std::vector<LegendLabel> labels = legendLabels(range, kMaxTicks);

  const Plane plane{framework.camera[0], framework.camera[2], framework.camera[1] * framework.zoom - kBarDepth,
                    std::max(1.0f, static_cast<float>(framework.windowHeight) / kReferenceWindowHeight)};
  glPushAttrib(GL_ENABLE_BIT | GL_LINE_BIT | GL_CURRENT_BIT);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_LIGHTING);
  glDisable(GL_TEXTURE_1D);
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_BLEND);
  glEnable(GL_LINE_SMOOTH);

  glLineWidth(plane.pixelsPerLine);
  glColor3f(1.0f, 1.0f, 1.0f);
  glBegin(GL_LINES);
  for (const LegendLabel& label : labels) {
    const float x = plane.cameraX + barOffsetX(label.position);
    glVertex3f(x, plane.height, plane.cameraZ + kColorBarHigh);
    glVertex3f(x, plane.height, plane.cameraZ + kTickTop);
  }
  glEnd();
  for (const LegendLabel& label : labels)
    strokeText(plane, label.text, barOffsetX(label.position), kLabelBaseline, kLabelHeight, 0.5f);
  strokeText(plane, name, barOffsetX(0.0f), kNameBaseline, kNameHeight, 0.0f);

  glColor3f(1.0f, 1.0f, 1.0f); // the next frame's text relies on white being current
  glPopAttrib();
}
