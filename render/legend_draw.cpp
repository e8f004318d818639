#include <GL/glew.h>
#include <GL/freeglut.h>

#include <algorithm>
#include <string>

#include "colormap/background.h"
#include "colormap/bar_geometry.h"
#include "colormap/legend.h"
#include "colormap/range_mode.h"
#include "dataset/dataset.h"
#include "gpu/background_textures.h"
#include "render/legend_draw.h"
#include "render/transfer_bars.h"
#include "state/framework.h"

// Letters are GLUT's stroke font, lines in the bars' plane: unlike bitmap text they scale with
// the window, so a 3840 x 2160 figure has the legend of an 800 x 600 one, only sharper.

namespace {

constexpr float kStrokeFontHeight = 119.05f; // GLUT_STROKE_ROMAN: units from baseline to cap top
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

// A small square in the no-data colour with "no data" after it, ending at the colour bar's right
// end on the name's line: the colour the background shows where a scalar has no value.
void drawNoDataKey(const Plane& plane) {
  const std::string text = "no data";
  const float textWidth = textLength(text) * kLegendLabelHeight / kStrokeFontHeight;
  const float right = barOffsetX(100.0f);
  const float textLeft = right + textWidth; // world +X is the screen's left
  const float side = kLegendNameHeight;
  const float boxRight = textLeft + 0.3f * side;
  const float boxLeft = boxRight + side;
  const float low = plane.cameraZ + kLegendNameBaseline;
  const float high = low + side;
  const float x0 = plane.cameraX + boxLeft;
  const float x1 = plane.cameraX + boxRight;
  glColor3fv(framework.noDataColor);
  glBegin(GL_QUADS);
  glVertex3f(x0, plane.height, low);
  glVertex3f(x1, plane.height, low);
  glVertex3f(x1, plane.height, high);
  glVertex3f(x0, plane.height, high);
  glEnd();
  glColor3f(1.0f, 1.0f, 1.0f);
  glBegin(GL_LINE_LOOP);
  glVertex3f(x0, plane.height, low);
  glVertex3f(x1, plane.height, low);
  glVertex3f(x1, plane.height, high);
  glVertex3f(x0, plane.height, high);
  glEnd();
  strokeText(plane, text, textLeft, kLegendNameBaseline, kLegendLabelHeight, 0.0f);
}

} // namespace

void drawLegend() {
  const Dataset* dataset = framework.dataset.get();
  if (dataset == nullptr || framework.timeStepCount < 1)
    return;
  // A scalar the dataset does not have shows no background, and no legend for it.
  const int channel = backgroundScalarChannel(*dataset, framework.backgroundChannel);
  if (channel < 0)
    return;
  const RangeSetting setting{framework.rangeMode, framework.rangeMin, framework.rangeMax};
  const ValueRange range = rangeInForce(*dataset, channel, framework.currentTimeStep - 1, setting);
  BackgroundTextureInfo shown;
  const bool noData =
      backgroundTextureInfo(framework.currentTimeStep - 1, framework.backgroundChannel == 40, shown) && shown.noData;
  drawLegendOf(range,
               std::string(scalarName(framework.backgroundChannel)) + " (" + rangeModeName(framework.rangeMode) + ")",
               noData);
}

void drawLegendOf(const ValueRange& range, const std::string& name, bool noData) {
  const std::vector<LegendLabel> labels = legendLabels(range, kMaxTicks);

  // Lines grow with the editor, as its letters do.
  const float editorPixels = static_cast<float>(barPlanePixelsPerUnit(framework.windowHeight) *
                                                editorScale(framework.windowWidth, framework.windowHeight));
  const Plane plane{framework.camera[0], framework.camera[2], framework.camera[1] * framework.zoom - kBarDepth,
                    std::max(1.0f, editorPixels / static_cast<float>(barPlanePixelsPerUnit(kReferenceWindowHeight)))};
  glPushAttrib(GL_ENABLE_BIT | GL_LINE_BIT | GL_CURRENT_BIT);
  beginEditorPlane();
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
    glVertex3f(x, plane.height, plane.cameraZ + kLegendTickTop);
  }
  glEnd();
  for (const LegendLabel& label : labels)
    strokeText(plane, label.text, barOffsetX(label.position), kLegendLabelBaseline, kLegendLabelHeight, 0.5f);
  strokeText(plane, name, barOffsetX(0.0f), kLegendNameBaseline, kLegendNameHeight, 0.0f);
  if (noData) {
    glLineWidth(plane.pixelsPerLine);
    drawNoDataKey(plane);
  }

  endEditorPlane();
  glColor3f(1.0f, 1.0f, 1.0f); // the next frame's text relies on white being current
  glPopAttrib();
}
