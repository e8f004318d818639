#include "streamlines/streamline_draw.h"

#include <GL/gl.h>

#include "framework/framework.h"
#include "framework/world_layout.h"
#include "streamlines/line_style.h"
#include "streamlines/streamline_store.h"

namespace {

void vertex(const Point3& p, float cx, float cy) {
  const Point3 w = worldPosition(p.x, p.y, cx, cy);
  glVertex3f(w.x, w.y, w.z);
}

// Euler and Runge-Kutta lines: opaque white strips of width 1.
void drawPlainLines(const StreamlineSet& set, float cx, float cy) {
  glColor3f(1.0f, 1.0f, 1.0f);
  for (const Streamline* line : set.lines) {
    glBegin(GL_LINE_STRIP);
    for (const Point3& p : line->points)
      vertex(p, cx, cy);
    glEnd();
  }
}

// Evenly spaced lines, added onto the frame (colour times alpha) in the chosen style.
void drawEvenlySpacedLines(const StreamlineSet& set, float cx, float cy) {
  const int style = framework.streamlineStyle;
  const float alpha = framework.streamlineAlpha;
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE);
  float width = 1.0f; // the width in force, carried from segment to segment as GL keeps it
  for (const Streamline* line : set.lines) {
    const std::vector<Point3>& points = line->points;
    if (points.size() < 2)
      continue;
    if (style == kStyleTapering || style == kStyleGlyphMapping) {
      // One primitive per segment: the width cannot change inside glBegin / glEnd. Each segment
      // fades from full white at its start to the chosen alpha at its end.
      for (std::size_t j = 1; j < points.size(); ++j) {
        width = segmentWidth(style, *line, static_cast<int>(j), width);
        glLineWidth(width);
        glBegin(GL_LINES);
        glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
        vertex(points[j - 1], cx, cy);
        glColor4f(1.0f, 1.0f, 1.0f, alpha);
        vertex(points[j], cx, cy);
        glEnd();
      }
      continue;
    }
    glBegin(GL_LINE_STRIP);
    for (std::size_t j = 0; j < points.size(); ++j) {
      if (style == kStyleTextureGeneration) {
        const float grey = textureGrey(framework.styleFunction, static_cast<int>(j));
        glColor4f(grey, grey, grey, alpha);
      } else {
        glColor4f(framework.streamlineColor[0], framework.streamlineColor[1], framework.streamlineColor[2], alpha);
      }
      vertex(points[j], cx, cy);
    }
    glEnd();
  }
}

} // namespace

void drawStreamlines(int currentTimeStep, float cx, float cy) {
  glColor3f(1.0f, 1.0f, 1.0f);
  const StreamlineStore* store = framework.streamlines.get();
  const std::vector<std::unique_ptr<StreamlineSet>>* sets = nullptr;
  if (store != nullptr) {
    switch (framework.integrator) {
    case 10:
      sets = &store->eulerSets;
      break;
    case 20:
      sets = &store->rungeKuttaSets;
      break;
    case 30:
      sets = &store->evenlySpacedSets;
      break;
    default:
      break;
    }
  }
  if (sets == nullptr || currentTimeStep < 1 || static_cast<std::size_t>(currentTimeStep) > sets->size())
    return;
  const StreamlineSet* stepSet = (*sets)[currentTimeStep - 1].get();
  if (stepSet == nullptr)
    return; // the step is still being computed, or its computation was cancelled
  const StreamlineSet& set = *stepSet;

  // Blending, line width, enables and shading come back as the caller had them.
  glPushAttrib(GL_COLOR_BUFFER_BIT | GL_ENABLE_BIT | GL_LINE_BIT | GL_LIGHTING_BIT);
  glDisable(GL_TEXTURE_1D);
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_LIGHTING);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_LINE_SMOOTH);
  glDisable(GL_BLEND);
  glShadeModel(GL_SMOOTH); // colour and alpha vary along each segment
  glLineWidth(1.0f);
  if (framework.integrator == 30) {
    drawEvenlySpacedLines(set, cx, cy);
  } else {
    drawPlainLines(set, cx, cy);
  }
  glPopAttrib();
  // The frame-rate text drawn next relies on white.
  glColor3f(1.0f, 1.0f, 1.0f);
}
