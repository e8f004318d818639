#include "render/streamline_draw.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "state/framework.h"
#include "state/world_layout.h"
#include "streamlines/line_style.h"
#include "streamlines/streamline_store.h"

namespace {

void vertex(const Point3& p, float cx, float cy) {
  const Point3 w = worldPosition(p.x, p.y, cx, cy, framework.viewScale);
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

// The segments of the tapering and glyph-mapping styles, sorted by the width GL draws them
// with: an aliased line is as wide as its width rounded to a whole pixel, at least one. Each
// segment fades from full opacity at its start to the chosen alpha at its end, in the streamline
// colour (white unless chosen). Built once per set and style; only the colour and the alphas
// follow the panel.
struct SegmentBatches {
  static constexpr int kWidths = 8; // 1 .. 7 pixels; index 0 stays empty
  int style = 0;
  float cx = 0.0f, cy = 0.0f, scale = 1.0f;
  float alpha = -1.0f;
  float rgb[3] = {1.0f, 1.0f, 1.0f};
  std::vector<float> positions[kWidths]; // x y z per vertex, two vertices per segment
  std::vector<float> colours[kWidths];   // r g b a per vertex
};

int drawnWidth(float width) {
  const long rounded = std::lround(width);
  return static_cast<int>(std::clamp(rounded, 1L, static_cast<long>(SegmentBatches::kWidths - 1)));
}

const SegmentBatches& segmentBatches(const StreamlineSet& set, int style, float cx, float cy, float alpha) {
  auto batches = std::static_pointer_cast<SegmentBatches>(set.drawCache);
  const float scale = framework.viewScale;
  if (!batches || batches->style != style || batches->cx != cx || batches->cy != cy || batches->scale != scale) {
    batches = std::make_shared<SegmentBatches>();
    batches->style = style;
    batches->cx = cx;
    batches->cy = cy;
    batches->scale = scale;
    float width = 1.0f; // the width in force, carried from segment to segment as GL keeps it
    for (const Streamline* line : set.lines) {
      const std::vector<Point3>& points = line->points;
      if (points.size() < 2)
        continue;
      for (std::size_t j = 1; j < points.size(); ++j) {
        width = segmentWidth(style, *line, static_cast<int>(j), width);
        const int k = drawnWidth(width);
        for (const Point3& p : {points[j - 1], points[j]}) {
          const Point3 w = worldPosition(p.x, p.y, cx, cy, scale);
          batches->positions[k].insert(batches->positions[k].end(), {w.x, w.y, w.z});
        }
        batches->colours[k].insert(batches->colours[k].end(), {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0.0f});
      }
    }
    set.drawCache = batches;
  }
  if (batches->alpha != alpha) {
    for (std::vector<float>& colours : batches->colours) {
      for (std::size_t v = 7; v < colours.size(); v += 8)
        colours[v] = alpha; // the end vertex of each segment
    }
    batches->alpha = alpha;
  }
  const float* rgb = framework.streamlineColor;
  if (batches->rgb[0] != rgb[0] || batches->rgb[1] != rgb[1] || batches->rgb[2] != rgb[2]) {
    for (std::vector<float>& colours : batches->colours) {
      for (std::size_t v = 0; v < colours.size(); v += 4)
        std::copy(rgb, rgb + 3, colours.begin() + static_cast<std::ptrdiff_t>(v));
    }
    std::copy(rgb, rgb + 3, batches->rgb);
  }
  return *batches;
}

// Tapering and glyph mapping: one draw call per width for the whole set.
void drawSegmentBatches(const StreamlineSet& set, int style, float cx, float cy, float alpha) {
  const SegmentBatches& batches = segmentBatches(set, style, cx, cy, alpha);
  glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_COLOR_ARRAY);
  for (int k = 1; k < SegmentBatches::kWidths; ++k) {
    if (batches.positions[k].empty())
      continue;
    glLineWidth(static_cast<float>(k));
    glVertexPointer(3, GL_FLOAT, 0, batches.positions[k].data());
    glColorPointer(4, GL_FLOAT, 0, batches.colours[k].data());
    glDrawArrays(GL_LINES, 0, static_cast<GLsizei>(batches.positions[k].size() / 3));
  }
  glPopClientAttrib();
}

// Evenly spaced lines in the chosen style: added onto the frame (colour times alpha), or with
// lineBlend drawn over it at their alpha, so that dark lines show on a light background too.
void drawEvenlySpacedLines(const StreamlineSet& set, float cx, float cy) {
  const int style = framework.streamlineStyle;
  const float alpha = framework.streamlineAlpha;
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, framework.lineBlend ? GL_ONE_MINUS_SRC_ALPHA : GL_ONE);
  // Additive blending makes the order of the segments irrelevant, so they go by width; blended
  // over, only where segments of different widths cross does the order show, by a shade.
  if (style == kStyleTapering || style == kStyleGlyphMapping)
    drawSegmentBatches(set, style, cx, cy, alpha);
  for (const Streamline* line : set.lines) {
    const std::vector<Point3>& points = line->points;
    if (points.size() < 2)
      continue;
    if (style == kStyleTapering || style == kStyleGlyphMapping)
      continue; // drawn below, all segments of a width at once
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
