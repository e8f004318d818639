#include "gpu/arrow_texture.h"

#include <GL/glew.h>

#include "colormap/arrow_bitmap.h"
#include "gpu/shader_program.h"
#include "state/framework.h"
#include "state/framework_log.h"

unsigned int loadArrowTexture() {
  int width = 0;
  int height = 0;
  FrameworkLog sink(framework);
  std::unique_ptr<unsigned char[]> image = readArrowBitmap(sink, width, height);
  // Without a glyph the texture name stays 0 and the arrow plot draws plain points instead; the
  // reader has logged why.
  if (!image)
    return 0;

  GLint largest = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largest);
  if (width > largest || height > largest) {
    framework.log(kArrowBitmapReadError);
    return 0;
  }

  while (glGetError() != GL_NO_ERROR) {
  }
  GLuint name = 0;
  glGenTextures(1, &name);
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, name);
  glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
  glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4); // rows of RGBA pixels are whole multiples of four bytes
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, image.get());
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  if (glGetError() != GL_NO_ERROR) {
    // The driver refused the image (out of memory): an empty texture would draw nothing at all,
    // plain points at least show where the field is.
    glDeleteTextures(1, &name);
    framework.log(kArrowBitmapReadError);
    return 0;
  }

  if (framework.shaderProgram != nullptr && framework.shaderProgram->usable)
    framework.shaderProgram->setSampler("tex", 1);
  return name;
}
