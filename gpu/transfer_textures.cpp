/*
 * Turns the control points of the colour and alpha functions into tables and uploads them as 1-D
 * textures. Each build refills its table in the framework state, replaces its own texture, then
 * remakes the premultiplied tables, which depend on both functions. Texture names in the framework
 * state double as flags: 0 means that function has not been built yet. Sorting goes through the
 * same build, so the textures follow the new order at once.
 */
#include <GL/glew.h>
#include <GL/freeglut.h>

#include <vector>

#include "colormap/premultiplied_table.h"
#include "gpu/shader_program.h"
#include "gpu/transfer_textures.h"
#include "state/framework.h"

namespace {

// Texels uploaded per transfer function: entries 0..98 of the 100-entry table.
constexpr int kTransferTexels = 99;

// What differs between the two builds. The members are references into the framework state, so the
// build fills the table and stores the new texture name there directly.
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

// The background's tables (premultiplied_table.h): the colour map at full strength, and times the
// alpha function's opacity. 0 until built.
GLuint opaqueTable = 0;
GLuint alphaTable = 0;

// A null alpha gives the full-strength table. The texture name is made once and its storage
// replaced on later builds. The upload leaves unit 4 active with this texture bound.
void uploadPremultipliedTable(GLuint& texture, const float (*alpha)[4]) {
  static std::vector<unsigned char> texels; // kept between builds to reuse its memory
  fillPremultipliedTable(framework.colorTable, alpha, texels);
  glActiveTexture(GL_TEXTURE4);
  if (texture == 0)
    glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_1D, texture);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glTexImage1D(GL_TEXTURE_1D, 0, GL_RGBA8, kPremultipliedTexels, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
  // GL's default minifying filter expects mipmaps; with level 0 alone the texture would be
  // incomplete and could not be sampled.
  glTexParameteri(GL_TEXTURE_1D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_1D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  // Without clamping, linear filtering at one end of the table would blend in the colour of the
  // other end.
  glTexParameteri(GL_TEXTURE_1D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
}

// Both tables follow the functions they are made of: the full-strength one the colour function,
// the other both, once each has its texture.
void uploadPremultipliedTables() {
  // An alpha build that comes first stops here, since the colour table is not filled yet; the
  // later colour build then makes both tables.
  if (framework.colorTexture == 0)
    return;
  uploadPremultipliedTable(opaqueTable, nullptr);
  if (framework.alphaTexture != 0)
    uploadPremultipliedTable(alphaTable, framework.alphaTable);
}

void buildTransferTexture(const TransferFunction& function) {
  // The build may be started from a control-panel handler: draw into the display's context.
  if (framework.windowId != 0)
    glutSetWindow(framework.windowId);
  // The table must be filled before the uploads below, because the premultiplied tables read it as
  // well.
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
  uploadPremultipliedTables();
  // The premultiplied uploads switched to unit 4; callers are left with the function's own unit
  // active.
  glActiveTexture(function.unit);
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

// Both texels are 1, so filtering gives 1 at any coordinate. Only the creating call binds the
// texture and changes the active unit; later calls just return the name.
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

unsigned int backgroundTransferTexture(bool alphaEdited) {
  return (alphaEdited && framework.alphaTexture != 0) ? alphaTable : opaqueTable;
}
