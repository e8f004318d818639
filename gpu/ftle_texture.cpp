/*
 * Turns a lattice of scalar values into two GL textures, one with the values placed on the range
 * as grey and one marking the NaN points, and keeps their names in state shared by the functions
 * here. An upload whose version and range match the last one returns at once, so it can be asked
 * for repeatedly. Later uploads refill the same two textures, so the names handed out stay valid
 * once the first upload has made them.
 */
#include "gpu/ftle_texture.h"

#include <GL/glew.h>

#include <cmath>
#include <cstdint>

namespace {

unsigned int valueTexture = 0;
unsigned int maskTexture = 0;
int uploadedVersion = -1;
// NaN equals nothing, not even itself, so the first call never passes for already uploaded,
// whatever version it brings.
ValueRange uploadedRange{NAN, NAN};

void makeTexture(unsigned int& name) {
  if (name == 0)
    glGenTextures(1, &name);
  glBindTexture(GL_TEXTURE_2D, name);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

} // namespace

void uploadFtleTextures(int version, const FtleLattice& lattice, const std::vector<float>& values,
                        const ValueRange& range) {
  if (version == uploadedVersion && range.minimum == uploadedRange.minimum && range.maximum == uploadedRange.maximum)
    return;
  // Refused input leaves the textures and the remembered version untouched, so the same version is
  // tried again at the next call.
  if (lattice.ni < 1 || lattice.nj < 1 || values.size() != lattice.size())
    return;
  std::vector<float> image(3 * values.size());
  std::vector<std::uint8_t> mask(4 * values.size(), 0);
  for (std::size_t k = 0; k < values.size(); ++k) {
    const float v = valueOnRange(values[k], range);
    image[3 * k] = image[3 * k + 1] = image[3 * k + 2] = v;
    // Tests the raw value, not the placed one. The mask starts at 0, fully transparent, so setting
    // alpha alone gives opaque black.
    if (std::isnan(values[k]))
      mask[4 * k + 3] = 255;
  }
  // Uploads happen between frames: the bindings and the program in use stay as the frame expects.
  GLint program = 0;
  glGetIntegerv(GL_CURRENT_PROGRAM, &program);
  glPushAttrib(GL_TEXTURE_BIT);
  glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
  // Both images are packed without row padding. Under an alignment of 8, a mask row of 3 texels
  // (12 bytes) would be read as 16.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glActiveTexture(GL_TEXTURE0);
  makeTexture(valueTexture);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, lattice.ni, lattice.nj, 0, GL_RGB, GL_FLOAT, image.data());
  makeTexture(maskTexture);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, lattice.ni, lattice.nj, 0, GL_RGBA, GL_UNSIGNED_BYTE, mask.data());
  glPopClientAttrib();
  glPopAttrib();
  glUseProgram(static_cast<GLuint>(program));
  uploadedVersion = version;
  uploadedRange = range;
}

unsigned int ftleValueTexture() {
  return valueTexture;
}

unsigned int ftleMaskTexture() {
  return maskTexture;
}
