#include "render/streamline_draw.h"

#include <GL/glew.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <vector>

#include "gpu/line_layer.h"
#include "render/reference_drawing.h"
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
  long serial = 0;                  // a new number for every set of batches built, for the caches made from them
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
    static long built = 0;
    batches = std::make_shared<SegmentBatches>();
    batches->serial = ++built;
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

// Where GL puts world points in the window: the matrices and the viewport in force.
struct WindowTransform {
  std::array<double, 16> modelview{}, projection{};
  std::array<int, 4> viewport{};
  bool operator!=(const WindowTransform& o) const {
    return modelview != o.modelview || projection != o.projection || viewport != o.viewport;
  }
};

WindowTransform currentTransform() {
  WindowTransform t;
  glGetDoublev(GL_MODELVIEW_MATRIX, t.modelview.data());
  glGetDoublev(GL_PROJECTION_MATRIX, t.projection.data());
  glGetIntegerv(GL_VIEWPORT, t.viewport.data());
  return t;
}

// Window coordinates (pixels) of the world point at `p` (x y z), as GL's transform gives them.
void toWindow(const WindowTransform& t, const float* p, double& wx, double& wy) {
  double eye[4], clip[4];
  for (int r = 0; r < 4; ++r)
    eye[r] = t.modelview[r] * p[0] + t.modelview[4 + r] * p[1] + t.modelview[8 + r] * p[2] + t.modelview[12 + r];
  for (int r = 0; r < 4; ++r)
    clip[r] = t.projection[r] * eye[0] + t.projection[4 + r] * eye[1] + t.projection[8 + r] * eye[2] +
              t.projection[12 + r] * eye[3];
  const double w = clip[3] != 0.0 ? clip[3] : 1.0;
  wx = t.viewport[0] + (clip[0] / w + 1.0) * 0.5 * t.viewport[2];
  wy = t.viewport[1] + (clip[1] / w + 1.0) * 0.5 * t.viewport[3];
}

// The segments wider than a pixel as quads in window coordinates, made from the batches of
// widths 2 and up for one transform, colour and alpha. Each quad covers what GL's aliased wide
// line covers: the segment moved by half its width across its major axis (up and down for a
// segment more horizontal than vertical, left and right otherwise), its ends across that axis
// through the end points. Its colours follow the line's too: a wide line's fragments across the
// major axis take the colour of the line's centre there, so the colour changes along the major
// axis alone, from the start's to the end's, as the quad's corners interpolate it.
struct WideQuads {
  long serial = 0; // of the batches the quads were made from
  WindowTransform transform;
  float alpha = -1.0f;
  float rgb[3] = {-1.0f, -1.0f, -1.0f};
  std::vector<float> positions; // x y per corner, four corners per segment
  std::vector<float> colours;   // r g b a per corner
  std::vector<GLuint> indices;  // two triangles per quad
};

void buildWideQuads(const SegmentBatches& batches, const WindowTransform& t, WideQuads& quads) {
  quads.positions.clear();
  quads.colours.clear();
  quads.indices.clear();
  for (int k = 2; k < SegmentBatches::kWidths; ++k) {
    const std::vector<float>& points = batches.positions[k];
    const std::vector<float>& colours = batches.colours[k];
    const double half = 0.5 * k;
    for (std::size_t s = 0; s + 6 <= points.size(); s += 6) {
      double x0, y0, x1, y1;
      toWindow(t, &points[s], x0, y0);
      toWindow(t, &points[s + 3], x1, y1);
      const double dx = x1 - x0, dy = y1 - y0;
      const double length2 = dx * dx + dy * dy;
      if (length2 <= 0.0)
        continue; // GL draws nothing for a segment of no length
      // Across the major axis.
      const bool xMajor = std::fabs(dx) >= std::fabs(dy);
      const double ox = xMajor ? 0.0 : half, oy = xMajor ? half : 0.0;
      const float* c0 = &colours[s / 6 * 8];
      const float* c1 = c0 + 4;
      const GLuint first = static_cast<GLuint>(quads.positions.size() / 2);
      const double corners[4][2] = {{x0 - ox, y0 - oy}, {x1 - ox, y1 - oy}, {x1 + ox, y1 + oy}, {x0 + ox, y0 + oy}};
      const float* cornerColours[4] = {c0, c1, c1, c0};
      for (int q = 0; q < 4; ++q) {
        quads.positions.insert(quads.positions.end(),
                               {static_cast<float>(corners[q][0]), static_cast<float>(corners[q][1])});
        quads.colours.insert(quads.colours.end(), cornerColours[q], cornerColours[q] + 4);
      }
      quads.indices.insert(quads.indices.end(), {first, first + 1, first + 2, first, first + 2, first + 3});
    }
  }
}

const WideQuads& wideQuads(const SegmentBatches& batches) {
  static WideQuads quads; // the set on screen; one set is drawn per frame
  const WindowTransform t = currentTransform();
  const float* rgb = batches.rgb;
  if (quads.serial != batches.serial || quads.transform != t || quads.alpha != batches.alpha ||
      quads.rgb[0] != rgb[0] || quads.rgb[1] != rgb[1] || quads.rgb[2] != rgb[2]) {
    buildWideQuads(batches, t, quads);
    quads.serial = batches.serial;
    quads.transform = t;
    quads.alpha = batches.alpha;
    std::copy(rgb, rgb + 3, quads.rgb);
  }
  return quads;
}

// Tapering and glyph mapping for the whole set: the segments one pixel wide as GL lines in one
// draw call, the wider ones as quads in another, in that order (the order of widths, which shows
// where segments blended over one another cross). The reference drawing draws every width as
// GL lines, one call per width.
void drawSegmentBatches(const StreamlineSet& set, int style, float cx, float cy, float alpha) {
  const SegmentBatches& batches = segmentBatches(set, style, cx, cy, alpha);
  const bool quads = !referenceDrawing();
  glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_COLOR_ARRAY);
  for (int k = 1; k < (quads ? 2 : SegmentBatches::kWidths); ++k) {
    if (batches.positions[k].empty())
      continue;
    glLineWidth(static_cast<float>(k));
    glVertexPointer(3, GL_FLOAT, 0, batches.positions[k].data());
    glColorPointer(4, GL_FLOAT, 0, batches.colours[k].data());
    glDrawArrays(GL_LINES, 0, static_cast<GLsizei>(batches.positions[k].size() / 3));
  }
  if (quads) {
    const WideQuads& wide = wideQuads(batches);
    if (!wide.indices.empty()) {
      const std::array<int, 4>& v = wide.transform.viewport;
      glMatrixMode(GL_PROJECTION);
      glPushMatrix();
      glLoadIdentity();
      glOrtho(v[0], v[0] + v[2], v[1], v[1] + v[3], -1.0, 1.0);
      glMatrixMode(GL_MODELVIEW);
      glPushMatrix();
      glLoadIdentity();
      glVertexPointer(2, GL_FLOAT, 0, wide.positions.data());
      glColorPointer(4, GL_FLOAT, 0, wide.colours.data());
      glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(wide.indices.size()), GL_UNSIGNED_INT, wide.indices.data());
      glPopMatrix();
      glMatrixMode(GL_PROJECTION);
      glPopMatrix();
      glMatrixMode(GL_MODELVIEW);
    }
  }
  glPopClientAttrib();
}

// What the line layer was painted with: while none of it changes, the layer holds the lines.
struct LayerKey {
  long serial = -1;
  WindowTransform transform;
  float alpha = -1.0f;
  float rgb[3] = {-1.0f, -1.0f, -1.0f};
  bool operator!=(const LayerKey& o) const {
    return serial != o.serial || transform != o.transform || alpha != o.alpha || rgb[0] != o.rgb[0] ||
           rgb[1] != o.rgb[1] || rgb[2] != o.rgb[2];
  }
};

// Tapering and glyph mapping added onto the frame (gpu/line_layer.h): the segments are drawn into
// the line layer when they, the view, the alpha or the colour changed, and the layer is added onto
// every frame.
void addSegmentLayer(const StreamlineSet& set, int style, float cx, float cy, float alpha) {
  static LayerKey painted;
  const SegmentBatches& batches = segmentBatches(set, style, cx, cy, alpha);
  LayerKey key;
  key.serial = batches.serial;
  key.transform = currentTransform();
  key.alpha = alpha;
  std::copy(batches.rgb, batches.rgb + 3, key.rgb);
  if (key != painted) {
    const std::array<int, 4>& v = key.transform.viewport;
    paintLineLayer(v[2], v[3], [&] {
      glEnable(GL_BLEND);
      glBlendFunc(GL_SRC_ALPHA, GL_ONE);
      drawSegmentBatches(set, style, cx, cy, alpha);
    });
    painted = key;
  }
  addLineLayer();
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
  if (style == kStyleTapering || style == kStyleGlyphMapping) {
    if (!framework.lineBlend && !referenceDrawing() && lineLayerAvailable())
      addSegmentLayer(set, style, cx, cy, alpha);
    else
      drawSegmentBatches(set, style, cx, cy, alpha);
  }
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
