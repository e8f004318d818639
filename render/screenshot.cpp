#include <GL/glew.h>
#include <GL/glu.h>
#include <IL/il.h>

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "base/output_file.h"
#include "render/frame.h"
#include "render/screenshot.h"
#include "state/framework.h"
#include "state/screenshot_name.h"

namespace {

// Discards errors left by earlier calls, so that a check reports only the step it follows.
void clearGlErrors() {
  for (int k = 0; k < 16 && glGetError() != GL_NO_ERROR; ++k) {
  }
}
void clearIlErrors() {
  for (int k = 0; k < 16 && ilGetError() != IL_NO_ERROR; ++k) {
  }
}

// Writes the RGBA rows (bottom row first) as PNG: DevIL encodes into memory, and the bytes go to
// a file written aside and put in place only when complete (base/output_file.h), so a full disk
// or an interrupted run never leaves a cut picture. Prints the failed step's message.
bool writePng(const char* path, int width, int height, std::vector<unsigned char>& pixels, bool overwrite) {
  clearIlErrors();
  ILuint image = 0;
  bool generated = false;
  bool saved = false;
  do {
    ilGenImages(1, &image);
    if (ilGetError() != IL_NO_ERROR) {
      std::cerr << "Unable to create image" << std::endl;
      break;
    }
    generated = true;
    ilBindImage(image);
    if (ilGetError() != IL_NO_ERROR) {
      std::cerr << "Unable to bind image" << std::endl;
      break;
    }
    ilTexImage(width, height, 1, 4, IL_RGBA, IL_UNSIGNED_BYTE, pixels.data());
    if (ilGetError() != IL_NO_ERROR) {
      std::cerr << "Unable to store image" << std::endl;
      break;
    }
    // A PNG is at most its raw pixels plus a filter byte a row and zlib's and the chunks' overhead.
    const std::size_t raw = pixels.size() + static_cast<std::size_t>(height);
    std::vector<unsigned char> png(raw + raw / 1000 + 65536);
    const ILuint size = ilSaveL(IL_PNG, png.data(), static_cast<ILuint>(png.size()));
    if (ilGetError() != IL_NO_ERROR || size == 0 || size > png.size()) {
      std::cerr << "Unable to save image" << std::endl;
      break;
    }
    if (!overwrite && ::access(path, F_OK) == 0) {
      std::cerr << "Unable to save image: '" << path << "' exists" << std::endl;
      break;
    }
    OutputFile out(path);
    std::string error;
    if (!out.open(error) || std::fwrite(png.data(), 1, size, out.stream()) != size || !out.commit(error)) {
      std::cerr << "Unable to save image: " << (error.empty() ? std::string("the write failed") : error) << std::endl;
      break;
    }
    saved = true;
  } while (false);
  if (generated) {
    ilBindImage(0);
    ilDeleteImages(1, &image);
  }
  return saved;
}

} // namespace

bool saveScreenshotTo(const char* path, bool overwrite) {
  const int width = framework.windowWidth;
  const int height = framework.windowHeight;
  if (width < 1 || height < 1) {
    std::cerr << "Unable to read frame buffer of " << width << " x " << height << " pixels" << std::endl;
    return false;
  }
  std::vector<unsigned char> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);

  // After a swap the front buffer of a software GL may read back empty. The frame is drawn again
  // into the back buffer, unchanged (no animation step, no swap), and read from there.
  drawFrame();
  clearGlErrors();
  glPushAttrib(GL_PIXEL_MODE_BIT);
  // An off-screen picture (display/offscreen.cpp) is drawn into a framebuffer object.
  GLint framebuffer = 0;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
  glReadBuffer(framebuffer != 0 ? GL_COLOR_ATTACHMENT0 : GL_BACK);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  GLenum error = glGetError();
  glPopAttrib();
  if (error != GL_NO_ERROR) {
    std::cerr << "Unable to read frame buffer " << reinterpret_cast<const char*>(gluErrorString(error)) << std::endl;
    return false;
  }
  // The window shows no transparency: the file is opaque whatever the framebuffer's alpha holds.
  for (std::size_t k = 3; k < pixels.size(); k += 4)
    pixels[k] = 255;
  return writePng(path, width, height, pixels, overwrite);
}

void saveScreenshot() {
  const std::string name = findScreenshotName();
  std::cout << "- Saving screenshot to '" << name << "' ..." << std::endl << std::flush;
  if (saveScreenshotTo(name.c_str(), false))
    std::cout << "- Screenshot saved." << std::endl;
}
