#include "render/arrow_plot.h"

#include <GL/glew.h>

#include <algorithm>
#include <vector>

#include "base/bounded_format.h"
#include "compute/arrow_lattice.h"
#include "gpu/shader_program.h"
#include "gpu/shader_setup.h"
#include "render/reference_drawing.h"
#include "state/framework.h"
#include "state/world_layout.h"

namespace {

constexpr float kPlainPointSize = 4.0f; // pixels, for arrows drawn without glyph

// Logs once when a setting gets capped, not in every frame; a capped setting made again after
// an uncapped one is logged again.
void noteCap(int requestedX, int requestedY) {
  static int loggedX = 0;
  static int loggedY = 0;
  const bool capped = requestedX > kMaxArrowsPerAxis || requestedY > kMaxArrowsPerAxis;
  if (!capped) {
    loggedX = 0;
    loggedY = 0;
    return;
  }
  if (requestedX == loggedX && requestedY == loggedY)
    return;
  loggedX = requestedX;
  loggedY = requestedY;
  char message[kPathBufferSize];
  if (boundedFormat(message, "Arrow plot: %d x %d arrows are too many per frame; drawing %d x %d", requestedX,
                    requestedY, std::min(requestedX, kMaxArrowsPerAxis), std::min(requestedY, kMaxArrowsPerAxis))) {
    framework.log(message);
  }
}

void vertexAt(const ArrowGlyph& arrow, float cx, float cy) {
  Point3 p = worldPosition(arrow.x, arrow.y, cx, cy, framework.viewScale);
  glVertex3f(p.x, p.y, p.z);
}

// Fixed-function white points, for when no glyph can be drawn: the program (if any) is switched
// off for them and back on afterwards, since the fragment shader would sample an empty glyph.
void drawPlainPoints(const std::vector<ArrowGlyph>& arrows, float cx, float cy, unsigned int program) {
  if (program != 0)
    glUseProgramObjectARB(0);
  glColor3f(1.0f, 1.0f, 1.0f);
  glPointSize(kPlainPointSize);
  glBegin(GL_POINTS);
  for (const ArrowGlyph& arrow : arrows)
    vertexAt(arrow, cx, cy);
  glEnd();
  glPointSize(1.0f);
  if (program != 0)
    glUseProgramObjectARB(program);
}

// The reference drawing (render/reference_drawing.h): one point primitive per arrow, its
// direction set in uniforms between primitives.
void drawArrowsOneByOne(const std::vector<ArrowGlyph>& arrows, float cx, float cy, GLhandleARB program) {
  for (const ArrowGlyph& arrow : arrows) {
    glUniform1fARB(glGetUniformLocationARB(program, "x"), arrow.directionX);
    glUniform1fARB(glGetUniformLocationARB(program, "y"), arrow.directionY);
    glUniform1iARB(glGetUniformLocationARB(program, "render_phase"), 3);
    glPointSize(arrow.size);
    glBegin(GL_POINTS);
    vertexAt(arrow, cx, cy);
    glEnd();
  }
  glPointSize(1.0f);
}

// Every arrow in one draw call: a point sprite per arrow, its direction and size as the
// vertex attribute "arrow" beside its position.
void drawArrowBatch(const std::vector<ArrowGlyph>& arrows, float cx, float cy, GLhandleARB program) {
  const GLint location = glGetAttribLocationARB(program, "arrow");
  if (location < 0) {
    drawArrowsOneByOne(arrows, cx, cy, program); // a shader without the attribute
    return;
  }
  struct ArrowVertex {
    float x, y, z;      // world position
    float dx, dy, size; // direction (any length) and sprite size in pixels
  };
  static std::vector<ArrowVertex> vertices; // kept between frames to reuse its memory
  vertices.clear();
  vertices.reserve(arrows.size());
  for (const ArrowGlyph& arrow : arrows) {
    const Point3 p = worldPosition(arrow.x, arrow.y, cx, cy, framework.viewScale);
    vertices.push_back(ArrowVertex{p.x, p.y, p.z, arrow.directionX, arrow.directionY, arrow.size});
  }
  glUniform1iARB(glGetUniformLocationARB(program, "render_phase"), 1);
  glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
  glEnableClientState(GL_VERTEX_ARRAY);
  glVertexPointer(3, GL_FLOAT, sizeof(ArrowVertex), &vertices[0].x);
  glEnableVertexAttribArrayARB(static_cast<GLuint>(location));
  glVertexAttribPointerARB(static_cast<GLuint>(location), 3, GL_FLOAT, GL_FALSE, sizeof(ArrowVertex), &vertices[0].dx);
  glDrawArrays(GL_POINTS, 0, static_cast<GLsizei>(vertices.size()));
  glDisableVertexAttribArrayARB(static_cast<GLuint>(location));
  glPopClientAttrib();
}

} // namespace

void drawArrowPlot(float x0, float y0, float width, float height, float cx, float cy) {
  if (!framework.dataset)
    return;
  const int requestedX = framework.arrowCountX;
  const int requestedY = framework.arrowCountY;
  if (requestedX < 1 || requestedY < 1)
    return;
  noteCap(requestedX, requestedY);

  static std::vector<ArrowGlyph> arrows; // kept between frames to reuse its memory
  // The sizes follow the lattice's spacing on screen: in world units, after the fit's scale.
  computeArrowLattice(*framework.dataset, requestedX, requestedY, framework.arrowSize * framework.viewScale, x0, y0,
                      width, height, arrows);
  if (arrows.empty())
    return;

  const ShaderProgram* shader = framework.shaderProgram;
  const bool shaded = shader != nullptr && shader->usable && shader->program != 0;
  if (!shaded || framework.arrowTexture == 0) {
    drawPlainPoints(arrows, cx, cy, shaded ? shader->program : 0);
    return;
  }
  const GLhandleARB program = shader->program;

  glEnable(GL_POINT_SPRITE);
  glEnable(GL_VERTEX_PROGRAM_POINT_SIZE);
  glActiveTexture(GL_TEXTURE1);
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, framework.arrowTexture);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE);
  glTexEnvf(GL_POINT_SPRITE, GL_COORD_REPLACE, 1.0f);

  if (referenceDrawing()) {
    drawArrowsOneByOne(arrows, cx, cy, program);
  } else {
    // The arrow phase's own program; the program in use comes back after.
    const GLhandleARB previous = glGetHandleARB(GL_PROGRAM_OBJECT_ARB);
    const GLhandleARB arrowProgram = phaseProgram(1)->program;
    glUseProgramObjectARB(arrowProgram);
    drawArrowBatch(arrows, cx, cy, arrowProgram);
    glUseProgramObjectARB(previous);
  }

  glDisable(GL_VERTEX_PROGRAM_POINT_SIZE);
  glDisable(GL_POINT_SPRITE);
  glDisable(GL_TEXTURE_2D); // texture unit 1 is still the active one
  glDisable(GL_BLEND);
}
