#include <GL/glew.h>
#include <GL/freeglut.h>

#include "gpu/shader_program.h"
#include "gpu/transfer_textures.h"
#include "state/framework.h"

namespace {

// Texels uploaded per transfer function: entries 0..98 of the 100-entry table.
constexpr int kTransferTexels = 99;

struct TransferFunction {
  std::vector<ControlPoint>& points;
  const ControlPoint& front;
  const ControlPoint& back;
  float (&table)[kTransferEntries][4];
  unsigned int& texture;
  GLenum unit;
  int unitNumber;
  const char* sampler;
};

void buildTransferTexture(const TransferFunction& function) {
  // The build may be started from a control-panel handler: draw into the display's context.
  if (framework.windowId != 0)
    glutSetWindow(framework.windowId);
  fillTransferTable(function.points, function.front, function.back, function.table);

  ShaderProgram* shader = framework.shaderProgram;
  const bool usable = shader != nullptr && shader->usable;
  if (usable)
    glUseProgramObjectARB(shader->program);
  glActiveTexture(function.unit);
  if (function.texture == 0)
    glGenTextures(1, &function.texture);
  glBindTexture(GL_TEXTURE_1D, function.texture);
  glTexImage1D(GL_TEXTURE_1D, 0, GL_RGBA, kTransferTexels, 0, GL_RGBA, GL_FLOAT, &function.table[0][0]);
  glTexParameteri(GL_TEXTURE_1D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_1D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  if (usable) {
    shader->setSampler(function.sampler, function.unitNumber);
    glUseProgramObjectARB(0);
  }
}

} // namespace

void buildColorTexture() {
  buildTransferTexture({framework.colorPoints, kColorFrontPoint, kColorBackPoint, framework.colorTable,
                        framework.colorTexture, GL_TEXTURE2, 2, "rgb_texture"});
}

void buildAlphaTexture() {
  buildTransferTexture({framework.alphaPoints, kAlphaFrontPoint, kAlphaBackPoint, framework.alphaTable,
                        framework.alphaTexture, GL_TEXTURE3, 3, "rgb2_texture"});
}

void sortColorPoints() {
  sortControlPoints(framework.colorPoints);
  buildColorTexture();
}

void sortAlphaPoints() {
  sortControlPoints(framework.alphaPoints);
  buildAlphaTexture();
}

unsigned int opaqueAlphaTexture() {
  static GLuint texture = 0;
  if (texture != 0)
    return texture;
  const float opaque[2][4] = {{1.0f, 1.0f, 1.0f, 1.0f}, {1.0f, 1.0f, 1.0f, 1.0f}};
  glActiveTexture(GL_TEXTURE3);
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_1D, texture);
  glTexImage1D(GL_TEXTURE_1D, 0, GL_RGBA, 2, 0, GL_RGBA, GL_FLOAT, &opaque[0][0]);
  glTexParameteri(GL_TEXTURE_1D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_1D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  return texture;
}
