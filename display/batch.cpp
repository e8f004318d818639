#include "display/batch.h"

#include <GL/freeglut.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/stop_signal.h"
#include "compute/step_schedule.h"
#include "dataset/dataset.h"
#include "dataset/loader.h"
#include "display/display_window.h"
#include "display/frame_loop.h"
#include "display/movie_recording.h"
#include "display/offscreen.h"
#include "display/recompute.h"
#include "render/screenshot.h"
#include "state/framework.h"
#include "state/window_size.h"

namespace {

bool isDirectory(const char* path) {
  struct stat info;
  return ::stat(path, &info) == 0 && S_ISDIR(info.st_mode);
}

// Whether `file` can be created or replaced: its directory must be writable, and an existing
// file itself too. On false, `reason` says why.
bool screenshotWritable(const std::string& file, std::string& reason) {
  const std::string::size_type slash = file.rfind('/');
  const std::string directory = slash == std::string::npos ? "." : (slash == 0 ? "/" : file.substr(0, slash));
  if (!isDirectory(directory.c_str())) {
    reason = "no directory " + directory;
    return false;
  }
  if (isDirectory(file.c_str())) {
    reason = "it is a directory";
    return false;
  }
  const bool exists = ::access(file.c_str(), F_OK) == 0;
  if (::access(exists ? file.c_str() : directory.c_str(), W_OK) != 0) {
    reason = std::strerror(errno);
    return false;
  }
  return true;
}

// A window size given with --set, checked as the panel's "Apply" checks it: against the screen
// before the window exists, against the GL viewport once it does. Prints the reason when refused.
bool windowSizeAllowed(int maxWidth, int maxHeight) {
  const std::string problem = windowSizeProblem(framework.windowWidth, framework.windowHeight, maxWidth, maxHeight);
  if (problem.empty())
    return true;
  std::fprintf(stderr, "tarnix: %s.\n", problem.c_str());
  return false;
}

// Frames are drawn by the batch loop only; an expose event must not draw one more.
void noDisplay() {}
// An off-screen picture keeps its size whatever the (hidden) window is told.
void noReshape(int, int) {}

// The line a run stopped by SIGINT or SIGTERM ends with, and its exit status.
int stopped(const BatchRun& run) {
  const char* unwritten = run.movie.empty()        ? "no screenshot was written"
                          : run.screenshot.empty() ? "no movie was written"
                                                   : "no screenshot or movie was written";
  std::fprintf(stderr, "tarnix: stopped by %s; %s\n", stopSignalName(),
               run.screenshot.empty() && run.movie.empty() ? "nothing was written" : unwritten);
  return 128 + stopSignal();
}

} // namespace

int runBatch(const BatchRun& run) {
  // SIGINT and SIGTERM end the run within a second, with nothing half written.
  installStopSignals();
  const std::string& name = run.load;
  char path[kPathBufferSize];
  if (!formatDatasetPath(name.c_str(), path)) {
    std::fprintf(stderr, "tarnix: the dataset name '%s' is too long\n", name.c_str());
    return 1;
  }
  if (!isDirectory(path)) {
    std::fprintf(stderr, "tarnix: no dataset '%s' (no directory %s)\n", name.c_str(), path);
    return 1;
  }
  std::string reason;
  if (!run.screenshot.empty() && !screenshotWritable(run.screenshot, reason)) {
    std::fprintf(stderr, "tarnix: cannot write the screenshot '%s': %s\n", run.screenshot.c_str(), reason.c_str());
    return 1;
  }
  if (!run.movie.empty() && !screenshotWritable(run.movie, reason)) {
    std::fprintf(stderr, "tarnix: cannot write the movie '%s': %s\n", run.movie.c_str(), reason.c_str());
    return 1;
  }

  // Without a display there is nothing to draw into: say so before the load.
  if (!initGlut())
    return 1;
  // X refuses or the driver crashes on windows far beyond the screen.
  if (!windowSizeAllowed(glutGet(GLUT_SCREEN_WIDTH), glutGet(GLUT_SCREEN_HEIGHT)))
    return 2;

  // A dataset beyond the memory budget streams its steps through the frames.
  framework.streamSteps = true;
  if (!framework.loadDataset(path, false, &stopFlag())) {
    if (!framework.loadRefusal.empty())
      std::fprintf(stderr, "tarnix: %s\n", framework.loadRefusal.c_str());
    else
      std::fprintf(stderr, "tarnix: not enough memory to load the dataset '%s'\n", name.c_str());
    return 1;
  }
  if (stopRequested())
    return stopped(run);
  if (framework.dataset == nullptr || framework.dataset->stepCount < 1) {
    std::fprintf(stderr, "tarnix: the dataset '%s' has no time step that could be read\n", name.c_str());
    return 1;
  }

  if (createDisplayWindow() != 0) {
    std::fprintf(stderr, "tarnix: the display window could not be set up\n");
    return 1;
  }
  glutDisplayFunc(noDisplay);
  if (run.sizeWidth > 0) {
    glutReshapeFunc(noReshape);
    glutHideWindow();
    if (!beginOffscreen(run.sizeWidth, run.sizeHeight, reason)) {
      std::fprintf(stderr, "tarnix: cannot draw off-screen: %s\n", reason.c_str());
      return 1;
    }
  } else {
    // Beyond the viewport the picture would be cut without a word.
    GLint viewport[2] = {0, 0};
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, viewport);
    if (!windowSizeAllowed(viewport[0], viewport[1])) {
      glutDestroyWindow(framework.windowId);
      return 2;
    }
    reshape(framework.windowWidth, framework.windowHeight);
  }
  recompute();
  // Every step is there before the first frame, so the frames do not change.
  if (!waitForStepWork(&stopFlag())) {
    glutDestroyWindow(framework.windowId);
    return stopped(run);
  }

  // One time step per frame while animate is on: frame k shows step ((k - 1) mod count) + 1 of
  // the step it started from, whatever the machine's speed.
  setFrameStepAnimation(true);
  if (!run.movie.empty()) {
    // The window's real size is known after its first events; the movie takes that size.
    glutMainLoopEvent();
    if (!startRecording(run.movie, framework.movieFps, reason)) {
      std::fprintf(stderr, "tarnix: %s\n", reason.c_str());
      glutDestroyWindow(framework.windowId);
      return 1;
    }
  }
  for (int frame = 0; frame < run.frames && !stopRequested(); ++frame) {
    glutMainLoopEvent(); // the window's own events, such as its real size
    render();
  }
  std::printf("\n");
  if (stopRequested()) {
    if (recording())
      cancelRecording(); // an earlier movie of that name stays as it was
    glutDestroyWindow(framework.windowId);
    return stopped(run);
  }

  int status = 0;
  if (!run.movie.empty()) {
    // A recording that failed on the way has said why in the log and left nothing under the name.
    std::string message;
    if (recording() && stopRecording(message)) {
      std::printf("- %s\n", message.c_str());
    } else {
      if (!message.empty())
        std::fprintf(stderr, "tarnix: %s\n", message.c_str());
      else
        std::fprintf(stderr, "tarnix: the movie '%s' was not written\n", run.movie.c_str());
      status = 1;
    }
  }
  if (!run.screenshot.empty()) {
    if (saveScreenshotTo(run.screenshot.c_str(), true)) {
      std::printf("- Screenshot saved to '%s'.\n", run.screenshot.c_str());
    } else {
      std::fprintf(stderr, "tarnix: cannot write the screenshot '%s'\n", run.screenshot.c_str());
      status = 1;
    }
  }
  glutDestroyWindow(framework.windowId);
  return status;
}
