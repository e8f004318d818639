#include "render/background_draw.h"

#include <GL/glew.h>

#include <cmath>

#include "colormap/background.h"
#include "colormap/bar_geometry.h"
#include "dataset/domain_box.h"
#include "dataset/grid.h"
#include "gpu/background_mesh.h"
#include "gpu/background_textures.h"
#include "gpu/shader_program.h"
#include "gpu/shader_setup.h"
#include "gpu/transfer_textures.h"
#include "render/reference_drawing.h"
#include "state/framework.h"
#include "state/world_layout.h"

namespace {

ShaderProgram* usableShader() {
  ShaderProgram* shader = framework.shaderProgram;
  return (shader != nullptr && shader->usable) ? shader : nullptr;
}

// Puts the program that draws the background in use: the background phase's own, or the
// program of every phase in its reference phase. Returns the program that was in use, for
// restoreProgram; nothing without a usable program.
GLhandleARB useBackgroundProgram() {
  ShaderProgram* shader = usableShader();
  if (shader == nullptr)
    return 0;
  const GLhandleARB previous = glGetHandleARB(GL_PROGRAM_OBJECT_ARB);
  const bool reference = referenceDrawing();
  if (!reference)
    shader = phaseProgram(0);
  glUseProgramObjectARB(shader->program);
  glUniform1iARB(glGetUniformLocationARB(shader->program, "render_phase"), reference ? 2 : 0);
  glUniform3fvARB(glGetUniformLocationARB(shader->program, "no_data_colour"), 1, framework.noDataColor);
  return previous;
}

void restoreProgram(GLhandleARB previous) {
  if (usableShader() != nullptr)
    glUseProgramObjectARB(previous);
}

void vertexAt(const float* vertex, float cx, float cy) {
  Point3 p = worldPosition(vertex[0], vertex[1], cx, cy, framework.viewScale);
  glVertex3f(p.x, p.y, p.z);
}

// One quad over the domain box's corners. Its texture coordinates put the centre of the first
// and the last texel on the corners (half a texel in from the texture's edges), so every texel
// centre lands on the vertex or lattice point it holds and filtering interpolates between them.
void drawQuad(const Grid& grid, float cx, float cy, const BackgroundTextureInfo& info) {
  const float s0 = 0.5f / static_cast<float>(info.texelsPerRow);
  const float t0 = 0.5f / static_cast<float>(info.rows);
  const float s1 = 1.0f - s0;
  const float t1 = 1.0f - t0;
  const int lastI = grid.dimX() - 1;
  const int lastJ = grid.dimY() - 1;
  glBegin(GL_QUADS);
  glMultiTexCoord2f(GL_TEXTURE0, s0, t0);
  vertexAt(grid.vertex(grid.vertexIndex(0, 0)), cx, cy);
  glMultiTexCoord2f(GL_TEXTURE0, s1, t0);
  vertexAt(grid.vertex(grid.vertexIndex(0, lastJ)), cx, cy);
  glMultiTexCoord2f(GL_TEXTURE0, s1, t1);
  vertexAt(grid.vertex(grid.vertexIndex(lastI, lastJ)), cx, cy);
  glMultiTexCoord2f(GL_TEXTURE0, s0, t1);
  vertexAt(grid.vertex(grid.vertexIndex(lastI, 0)), cx, cy);
  glEnd();
}

// Pixels per data unit on the data plane in the frame being drawn.
double pixelsPerDataUnit() {
  const double eye = static_cast<double>(framework.camera[1]) * framework.zoom;
  const double halfFov = kFieldOfViewDegrees * 0.5 * M_PI / 180.0;
  return 0.5 * framework.windowHeight / (eye * std::tan(halfFov)) * framework.viewScale;
}

// The grid's own cells, each vertex on its own texel (gpu/background_mesh.h). The buffers hold
// positions in data units around the centre; the matrix turns them into the world's layout:
// data x to world -X, data y to world +Z, both times the view's scale.
void drawMesh(const Grid& grid, float cx, float cy) {
  const DomainBox box = domainBox(grid);
  const MeshStride stride = meshLineStride(grid.dimX(), grid.dimY(), box.width(), box.height(), pixelsPerDataUnit());
  MeshBatch batch;
  if (!backgroundMeshBatch(grid, cx, cy, stride, batch))
    return;
  const float s = framework.viewScale;
  const GLfloat dataToWorld[16] = {-s, 0, 0, 0, 0, 0, s, 0, 0, 1, 0, 0, 0, 0, 0, 1};
  glPushMatrix();
  glMultMatrixf(dataToWorld);
  glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
  glBindBuffer(GL_ARRAY_BUFFER, batch.vertexBuffer);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, batch.indexBuffer);
  glEnableClientState(GL_VERTEX_ARRAY);
  glVertexPointer(2, GL_FLOAT, 4 * sizeof(float), nullptr);
  glClientActiveTexture(GL_TEXTURE0);
  glEnableClientState(GL_TEXTURE_COORD_ARRAY);
  glTexCoordPointer(2, GL_FLOAT, 4 * sizeof(float), reinterpret_cast<const void*>(2 * sizeof(float)));
  glDrawElements(GL_TRIANGLES, batch.indexCount, GL_UNSIGNED_INT, nullptr);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glPopClientAttrib();
  glPopMatrix();
}

} // namespace

void bindTransferTables(bool alphaEdited) {
  if (referenceDrawing()) {
    glActiveTexture(GL_TEXTURE2);
    glBindTexture(GL_TEXTURE_1D, framework.colorTexture);
    glActiveTexture(GL_TEXTURE3);
    glBindTexture(GL_TEXTURE_1D,
                  (alphaEdited && framework.alphaTexture != 0) ? framework.alphaTexture : opaqueAlphaTexture());
  } else {
    glActiveTexture(GL_TEXTURE4);
    glBindTexture(GL_TEXTURE_1D, backgroundTransferTexture(alphaEdited));
  }
  glActiveTexture(GL_TEXTURE0);
}

void drawBackground(const Grid& grid, float cx, float cy, bool alphaEdited) {
  const int slot = framework.currentTimeStep - 1;
  const bool pressure = framework.backgroundChannel == 40;
  BackgroundTextureInfo info;
  if (!backgroundTextureInfo(slot, pressure, info))
    return; // the load built no texture of this size, or the dataset has no such scalar
  const unsigned int texture = pressure ? framework.pressureTextures[slot] : framework.temperatureTextures[slot];

  glPushMatrix();
  bindTransferTables(alphaEdited);
  glActiveTexture(GL_TEXTURE0);
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, texture);
  const GLhandleARB previous = useBackgroundProgram();
  glColor3f(1.0f, 1.0f, 1.0f); // without shaders the grey texture shows as it is

  // The mesh needs the texture of one texel per vertex; a set built otherwise draws as a quad.
  const bool perVertex = info.rows == grid.dimX() && info.texelsPerRow == grid.dimY();
  if (framework.backgroundMesh && perVertex)
    drawMesh(grid, cx, cy);
  else
    drawQuad(grid, cx, cy, info);
  glDisable(GL_TEXTURE_2D);
  restoreProgram(previous);
  glPopMatrix();
}
