#include "display/movie_recording.h"

#include <GL/glew.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "movie/movie_recorder.h"
#include "state/framework.h"
#include "state/framework_log.h"

namespace {

// Lives until the process ends; its destructor abandons a recording still running when the
// program exits (the display window closed), so no partial movie takes the name.
MovieRecorder recorder;
std::string moviePath;
int movieFps = 0;
int pictureWidth = 0; // the picture's size when the recording started
int pictureHeight = 0;
bool resizeLogged = false;
bool exitHookInstalled = false;

void endWithFailure(const std::string& reason) {
  recorder.cancel();
  movieFps = 0;
  framework.log(("The recording stopped: " + reason).c_str());
}

// The program ends (Close, the display window's close box) while a movie is being recorded: the
// movie is completed rather than lost, and standard error says so.
void finishAtExit() {
  if (!recorder.running())
    return;
  std::string message;
  if (stopRecording(message))
    std::fprintf(stderr, "- %s\n", message.c_str());
  else
    std::fprintf(stderr, "tarnix: the movie was not saved: %s\n", message.c_str());
}

} // namespace

bool startRecording(const std::string& path, int fps, std::string& error) {
  if (recorder.running()) {
    error = "a movie is being recorded already ('" + moviePath + "')";
    return false;
  }
  FrameworkLog log(framework);
  if (!recorder.start(path, {framework.windowWidth, framework.windowHeight, fps}, log, error))
    return false;
  if (!exitHookInstalled) {
    // Registered after the recorder was made, so it runs before the recorder is destroyed.
    std::atexit(finishAtExit);
    exitHookInstalled = true;
  }
  moviePath = path;
  movieFps = fps;
  pictureWidth = framework.windowWidth;
  pictureHeight = framework.windowHeight;
  resizeLogged = false;
  const MovieSize size = recorder.size();
  char line[512];
  std::snprintf(line, sizeof line, "Recording '%s': %s, %d x %d, %d frames per second.", path.c_str(),
                movieFormatName(recorder.format()), size.width, size.height, fps);
  framework.log(line);
  return true;
}

void recordDrawnFrame() {
  if (!recorder.running())
    return;
  const int width = framework.windowWidth;
  const int height = framework.windowHeight;
  if (width < 1 || height < 1)
    return;
  if ((width != pictureWidth || height != pictureHeight) && !resizeLogged) {
    resizeLogged = true;
    char line[256];
    std::snprintf(line, sizeof line, "The display is %d x %d now; the movie keeps %d x %d and scales the frames.",
                  width, height, pictureWidth, pictureHeight);
    framework.log(line);
  }
  std::vector<unsigned char> rgba(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
  for (int k = 0; k < 16 && glGetError() != GL_NO_ERROR; ++k) {
  }
  glPushAttrib(GL_PIXEL_MODE_BIT);
  // The back buffer holds the frame before the swap; an off-screen picture is its own framebuffer.
  GLint framebuffer = 0;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
  glReadBuffer(framebuffer != 0 ? GL_COLOR_ATTACHMENT0 : GL_BACK);
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  const GLenum error = glGetError();
  glPopAttrib();
  if (error != GL_NO_ERROR) {
    endWithFailure("the frame could not be read (GL error " + std::to_string(error) + ")");
    return;
  }
  std::string reason;
  if (!recorder.add(std::move(rgba), width, height, false, reason))
    endWithFailure(reason);
}

bool recording() {
  return recorder.running();
}

long recordedFrames() {
  return recorder.framesAdded();
}

long encodedFrames() {
  return recorder.framesWritten();
}

int recordingFps() {
  return recorder.running() ? movieFps : 0;
}

double movieSecondsPerFrame() {
  return recorder.running() && movieFps > 0 ? 1.0 / movieFps : 0.0;
}

bool stopRecording(std::string& message) {
  const long frames = recorder.framesAdded();
  const int fps = movieFps;
  movieFps = 0;
  if (!recorder.finish(message))
    return false;
  char line[512];
  std::snprintf(line, sizeof line, "Movie saved to '%s' (%ld frames, %.2f s).", moviePath.c_str(), frames,
                fps > 0 ? static_cast<double>(frames) / fps : 0.0);
  message = line;
  return true;
}

void cancelRecording() {
  recorder.cancel();
  movieFps = 0;
}
