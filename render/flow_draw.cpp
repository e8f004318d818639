#include "render/flow_draw.h"

#include <GL/glew.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "compute/flow_settings.h"
#include "compute/flow_view.h"
#include "gpu/ftle_texture.h"
#include "gpu/particle_buffers.h"
#include "gpu/trail_layer.h"
#include "gpu/shader_program.h"
#include "gpu/shader_setup.h"
#include "render/background_draw.h"
#include "render/legend_draw.h"
#include "render/reference_drawing.h"
#include "state/framework.h"

namespace {

// Data (x, y, 0) to the world's (cx - x, 0, y - cy), as worldPosition places every point.
void pushDataToWorld(float cx, float cy) {
  static const GLfloat kDataToWorld[16] = {-1, 0, 0, 0, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 1};
  glPushMatrix();
  glTranslatef(cx, 0.0f, -cy);
  glMultMatrixf(kDataToWorld);
}

// The range the FTLE's colours stand for: the fixed range when it is chosen, else the field's.
ValueRange ftleRange(const FlowViewResults& results) {
  if (framework.rangeMode == kRangeFixed)
    return ValueRange{std::min(framework.rangeMin, framework.rangeMax),
                      std::max(framework.rangeMin, framework.rangeMax)};
  return ValueRange{results.ftleLow, results.ftleHigh};
}

void quad(const FtleLattice& lattice) {
  // Texel centres sit on the lattice points, which span the domain box.
  const float s0 = 0.5f / lattice.ni, s1 = 1.0f - s0;
  const float t0 = 0.5f / lattice.nj, t1 = 1.0f - t0;
  glBegin(GL_QUADS);
  glTexCoord2f(s0, t0);
  glVertex2d(lattice.x0, lattice.y0);
  glTexCoord2f(s1, t0);
  glVertex2d(lattice.x1, lattice.y0);
  glTexCoord2f(s1, t1);
  glVertex2d(lattice.x1, lattice.y1);
  glTexCoord2f(s0, t1);
  glVertex2d(lattice.x0, lattice.y1);
  glEnd();
}

// Colours of the lines: pathlines amber, streaklines cyan, particles white.
constexpr float kPathColour[3] = {1.0f, 0.62f, 0.12f};
constexpr float kStreakColour[3] = {0.25f, 0.9f, 1.0f};

struct Vertex {
  float x, y;
};
struct Colour {
  GLubyte r, g, b, a;
};

Colour colourOf(const float rgb[3], float alpha) {
  auto byte = [](float v) { return static_cast<GLubyte>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
  return Colour{byte(rgb[0]), byte(rgb[1]), byte(rgb[2]), byte(alpha)};
}

// What the trail layer's strokes were drawn for: when the view changes (camera, zoom, window,
// dataset) or the particles start anew, what the layer holds no longer lies under them.
struct LayerView {
  float cameraX = 0.0f, cameraZ = 0.0f, eyeHeight = 0.0f, cx = 0.0f, cy = 0.0f;
  int width = 0, height = 0, start = -1;
  bool operator!=(const LayerView& o) const {
    return cameraX != o.cameraX || cameraZ != o.cameraZ || eyeHeight != o.eyeHeight || cx != o.cx || cy != o.cy ||
           width != o.width || height != o.height || start != o.start;
  }
};

// The live particles: each delivery of moved particles adds their newest strokes to the trail
// layer, which fades the older ones; the frame shows the layer. One stroke per particle and move,
// however long the trails.
void drawParticles(const FlowViewResults& results, float cx, float cy) {
  static LayerView painted;
  static int paintedVersion = -1;
  const int count = results.particleCount, trail = results.trail;
  if (count < 1 || trail < 2 || results.trails.size() != static_cast<std::size_t>(count) * trail * 2 ||
      results.placed.size() != static_cast<std::size_t>(count) || !trailLayerAvailable())
    return;
  GLint viewport[4] = {0, 0, 0, 0};
  glGetIntegerv(GL_VIEWPORT, viewport);
  const LayerView view{
      framework.camera[0], framework.camera[2],  framework.camera[1] * framework.zoom, cx, cy, viewport[2],
      viewport[3],         results.particleStart};
  if (view != painted) {
    clearTrailLayer(viewport[2], viewport[3]);
    painted = view;
    paintedVersion = -1;
  }
  if (results.particleVersion != paintedVersion) {
    const ParticleBuffers& buffers =
        particleBuffers(results.particleVersion, count, trail, results.trails, results.placed);
    // A stroke keeps 1 - 1 / particleTrail of its strength at each move after it.
    const float keep = 1.0f - 1.0f / static_cast<float>(std::max(2, framework.particleTrail));
    paintTrailLayer(viewport[2], viewport[3], keep, [&] {
      glColor4f(0.95f, 0.95f, 0.95f, 0.95f); // premultiplied: nearly opaque white
      glLineWidth(1.0f);
      glEnableClientState(GL_VERTEX_ARRAY);
      glBindBuffer(GL_ARRAY_BUFFER, buffers.positions);
      glVertexPointer(2, GL_FLOAT, 0, nullptr);
      glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers.segments);
      glDrawElements(GL_LINES, buffers.segmentIndices, GL_UNSIGNED_INT, nullptr);
      glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
      glBindBuffer(GL_ARRAY_BUFFER, 0);
      glDisableClientState(GL_VERTEX_ARRAY);
    });
    paintedVersion = results.particleVersion;
  }
  drawTrailLayer(); // over the whole viewport, whatever the matrices
}

// Where a path is at time t (its points' times run from the first towards the last).
bool pointAt(const std::vector<PathPoint>& points, double t, Vertex& at) {
  if (points.empty())
    return false;
  const double first = points.front().t, last = points.back().t;
  const double direction = last >= first ? 1.0 : -1.0;
  if (direction * (t - first) < 0.0 || direction * (t - last) > 0.0)
    return false;
  for (std::size_t k = 1; k < points.size(); ++k) {
    if (direction * (t - points[k].t) <= 0.0) {
      const PathPoint& a = points[k - 1];
      const PathPoint& b = points[k];
      const double share = b.t != a.t ? (t - a.t) / (b.t - a.t) : 1.0;
      at = Vertex{static_cast<float>(a.x + share * (b.x - a.x)), static_cast<float>(a.y + share * (b.y - a.y))};
      return true;
    }
  }
  at = Vertex{static_cast<float>(points.back().x), static_cast<float>(points.back().y)};
  return true;
}

// Every point of every pathline once, bright up to the time shown and faint after it: the work
// of a frame is the same at any time of the animation.
void drawPathlines(const FlowViewResults& results, double now) {
  static std::vector<Vertex> vertices;
  static std::vector<Colour> colours;
  std::vector<Vertex> heads;
  const Colour bright = colourOf(kPathColour, 0.95f), faint = colourOf(kPathColour, 0.3f);
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_COLOR_ARRAY);
  glLineWidth(1.5f);
  for (const Pathline& line : results.pathlines) {
    const std::vector<PathPoint>& points = line.points;
    Vertex head;
    const bool moving = pointAt(points, now, head);
    if (points.size() >= 2) {
      const double direction = points.back().t >= points.front().t ? 1.0 : -1.0;
      vertices.clear();
      colours.clear();
      bool passed = false; // the vertices after the head are faint
      for (std::size_t k = 0; k < points.size(); ++k) {
        const bool ahead = direction * (now - points[k].t) < 0.0;
        if (ahead && !passed && moving) {
          // The colour changes at the head, not along the segment that holds it.
          vertices.push_back(head);
          colours.push_back(bright);
          vertices.push_back(head);
          colours.push_back(faint);
        }
        passed = passed || ahead;
        vertices.push_back(Vertex{static_cast<float>(points[k].x), static_cast<float>(points[k].y)});
        colours.push_back(ahead ? faint : bright);
      }
      glVertexPointer(2, GL_FLOAT, 0, vertices.data());
      glColorPointer(4, GL_UNSIGNED_BYTE, 0, colours.data());
      glDrawArrays(GL_LINE_STRIP, 0, static_cast<GLsizei>(vertices.size()));
    }
    if (moving)
      heads.push_back(head);
  }
  glDisableClientState(GL_COLOR_ARRAY);
  if (!heads.empty()) {
    glColor4f(kPathColour[0], kPathColour[1], kPathColour[2], 1.0f);
    glPointSize(5.0f);
    glVertexPointer(2, GL_FLOAT, 0, heads.data());
    glDrawArrays(GL_POINTS, 0, static_cast<GLsizei>(heads.size()));
  }
  glDisableClientState(GL_VERTEX_ARRAY);
}

void drawStreaklines(const FlowViewResults& results) {
  static std::vector<Vertex> vertices;
  glEnableClientState(GL_VERTEX_ARRAY);
  glColor4f(kStreakColour[0], kStreakColour[1], kStreakColour[2], 0.95f);
  glLineWidth(1.5f);
  glPointSize(2.5f);
  for (const std::vector<PathPoint>& line : results.streaklines) {
    vertices.resize(line.size());
    for (std::size_t k = 0; k < line.size(); ++k)
      vertices[k] = Vertex{static_cast<float>(line[k].x), static_cast<float>(line[k].y)};
    glVertexPointer(2, GL_FLOAT, 0, vertices.data());
    glDrawArrays(line.size() >= 2 ? GL_LINE_STRIP : GL_POINTS, 0, static_cast<GLsizei>(vertices.size()));
  }
  glDisableClientState(GL_VERTEX_ARRAY);
}

// A seed: a white dot in a dark ring, visible over any background.
void drawSeeds(const std::vector<Seed>& seeds) {
  std::vector<Vertex> vertices;
  for (const Seed& seed : seeds)
    vertices.push_back(Vertex{static_cast<float>(seed.x), static_cast<float>(seed.y)});
  if (vertices.empty())
    return;
  glEnableClientState(GL_VERTEX_ARRAY);
  glVertexPointer(2, GL_FLOAT, 0, vertices.data());
  glColor4f(0.0f, 0.0f, 0.0f, 1.0f);
  glPointSize(8.0f);
  glDrawArrays(GL_POINTS, 0, static_cast<GLsizei>(vertices.size()));
  glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
  glPointSize(5.0f);
  glDrawArrays(GL_POINTS, 0, static_cast<GLsizei>(vertices.size()));
  glDisableClientState(GL_VERTEX_ARRAY);
}

} // namespace

void drawFtleBackground(float cx, float cy, bool alphaEdited) {
  const FlowViewResults& results = flowView();
  if (!results.hasFtle)
    return; // the first field is still being computed
  uploadFtleTextures(results.ftleVersion, results.lattice, results.ftle, ftleRange(results));
  if (ftleValueTexture() == 0)
    return;
  ShaderProgram* shader = framework.shaderProgram;
  const bool shading = shader != nullptr && shader->usable;
  // The background phase's own program, or the program of every phase for the reference drawing;
  // the program in use comes back at the end.
  const GLhandleARB previous = shading ? glGetHandleARB(GL_PROGRAM_OBJECT_ARB) : 0;
  if (shading && !referenceDrawing())
    shader = phaseProgram(0);
  if (shading)
    glUseProgramObjectARB(shader->program);
  glPushAttrib(GL_ENABLE_BIT | GL_TEXTURE_BIT | GL_CURRENT_BIT | GL_COLOR_BUFFER_BIT);
  pushDataToWorld(cx, cy);
  // As the other backgrounds: the transfer tables, and the values on unit 0, read by the
  // shader's background phase.
  bindTransferTables(alphaEdited);
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, ftleValueTexture());
  if (shading) {
    shader->setSampler("background", 0);
    glUniform1iARB(glGetUniformLocationARB(shader->program, "render_phase"), referenceDrawing() ? 2 : 0);
    glUniform3fvARB(glGetUniformLocationARB(shader->program, "no_data_colour"), 1, framework.noDataColor);
  }
  glColor3f(1.0f, 1.0f, 1.0f);
  quad(results.lattice);
  // Lattice points without data: black over whatever colour the shader gave them.
  if (shading)
    glUseProgramObjectARB(0);
  glBindTexture(GL_TEXTURE_2D, ftleMaskTexture());
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  quad(results.lattice);
  if (shading)
    glUseProgramObjectARB(previous);
  glPopMatrix();
  glPopAttrib();
}

void drawFlowLines(float cx, float cy) {
  const FlowViewResults& results = flowView();
  const bool particles = framework.showParticles && results.particleCount > 0;
  const bool pathlines = framework.showPathlines && !results.pathlines.empty();
  const bool streaklines = framework.showStreaklines && !results.streaklines.empty();
  const bool seeds = (framework.showPathlines || framework.showStreaklines) && !results.seeds.empty();
  if (!particles && !pathlines && !streaklines && !seeds)
    return;
  glPushAttrib(GL_ENABLE_BIT | GL_LINE_BIT | GL_POINT_BIT | GL_CURRENT_BIT | GL_COLOR_BUFFER_BIT);
  glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_LIGHTING);
  glDisable(GL_TEXTURE_1D);
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_POINT_SPRITE);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  pushDataToWorld(cx, cy);
  if (particles)
    drawParticles(results, cx, cy);
  if (pathlines)
    drawPathlines(results, framework.flowTime);
  if (streaklines)
    drawStreaklines(results);
  if (seeds)
    drawSeeds(results.seeds);
  glPopMatrix();
  glPopClientAttrib();
  glPopAttrib();
}

void drawFtleLegend() {
  const FlowViewResults& results = flowView();
  if (!results.hasFtle)
    return;
  char name[160];
  std::snprintf(name, sizeof name, "FTLE (%s, T = %s from t = %s)", results.ftleDuration > 0 ? "forward" : "backward",
                timeText(std::fabs(results.ftleDuration)).c_str(), timeText(results.ftleStart).c_str());
  drawLegendOf(ftleRange(results), framework.rangeMode == kRangeFixed ? std::string(name) + " (fixed)" : name);
}
