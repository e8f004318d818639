#include "render/background_draw.h"

#include <GL/glew.h>

#include "dataset/grid.h"
#include "gpu/shader_program.h"
#include "gpu/transfer_textures.h"
#include "state/framework.h"
#include "state/world_layout.h"

namespace {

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

} // namespace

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
