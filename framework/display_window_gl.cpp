#include <GL/glew.h>
#include <GL/freeglut.h>
#include <IL/il.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "base/progress.h"
#include "colormap/bar_geometry.h"
#include "colormap/colormap_presets.h"
#include "colormap/shader_program.h"
#include "dataset/dataset.h"
#include "framework/arrow_texture.h"
#include "framework/background_texture.h"
#include "framework/camera.h"
#include "framework/display_setup.h"
#include "framework/display_window.h"
#include "framework/framework.h"
#include "framework/input_handlers.h"
#include "framework/render.h"
#include "framework/shader_setup.h"
#include "framework/step_loading.h"
#include "framework/transfer_points.h"
#include "framework/transfer_texture.h"

namespace {

void (*idlePump)() = nullptr;
bool glutStarted = false;

// GLUT's callbacks only forward.
void displayCallback() {
  render();
}
void motionCallback(int x, int y) {
  onMotion(x, y);
}
void idleCallback() {
  render();
  // The control panel handles what is pending between two frames, never during one.
  if (idlePump != nullptr)
    idlePump();
}
void reshapeCallback(int width, int height) {
  reshape(width, height);
}
constexpr unsigned char kEscape = 27;

void keyboardCallback(unsigned char key, int, int) {
  // Escape stops the time steps being computed; otherwise it is an ordinary key.
  if (key == kEscape && stepWorkRunning()) {
    cancelStepWork();
    return;
  }
  onKeyboard(key);
}
void mouseCallback(int button, int state, int x, int y) {
  onMouse(button, state, x, y);
}
void passiveMotionCallback(int x, int y) {
  framework.pointerInWindow = true; // the probe follows the mouse
  onPassiveMotion(x, y);
}
void entryCallback(int state) {
  framework.pointerInWindow = state == GLUT_ENTERED;
}
void specialCallback(int key, int, int) {
  onSpecialKey(key);
}

// Time steps the display can show: what the dataset stored, within the 200 texture slots.
int showableTimeSteps(const Dataset* dataset) {
  if (dataset == nullptr || !dataset->grid.hasVertices())
    return 0;
  return std::clamp(std::min(dataset->stepCount, dataset->storedSteps()), 0, kMaxTimeSteps);
}

// Where the display window opens; negative: where the window manager puts it.
int requestedX = -1;
int requestedY = -1;

} // namespace

void setDisplayWindowPosition(int x, int y) {
  requestedX = x;
  requestedY = y;
}

bool initGlut() {
  if (glutStarted)
    return true;
  const char* display = std::getenv("DISPLAY");
  if (display == nullptr || *display == '\0') {
    std::fprintf(stderr, "tarnix: no display for the display window (DISPLAY is not set)\n");
    return false;
  }
  // freeglut wants an initialisation before the first window; the program passes it no options.
  char name[] = "tarnix";
  char* argv[] = {name, nullptr};
  int argc = 1;
  glutInit(&argc, argv);
  // Closing the display window ends the process through exit(), so the Framework's teardown runs.
  glutSetOption(GLUT_ACTION_ON_WINDOW_CLOSE, GLUT_ACTION_EXIT);
  glutStarted = true;
  return true;
}

int createDisplayWindow() {
  framework.displayReady = true;
  std::cout << "- Initializing GLUT ..." << std::endl;
  if (!initGlut())
    return 1;
  glutInitWindowSize(framework.windowWidth, framework.windowHeight);
  if (requestedX >= 0 && requestedY >= 0)
    glutInitWindowPosition(requestedX, requestedY);
  glutInitDisplayMode(GLUT_RGBA | GLUT_DOUBLE | GLUT_ALPHA | GLUT_DEPTH);
  framework.windowId = glutCreateWindow("Display Window");

  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glMatrixMode(GL_PROJECTION);
  glShadeModel(GL_FLAT);
  glLoadIdentity();

  glutDisplayFunc(displayCallback);
  glutMotionFunc(motionCallback);
  glutIdleFunc(idleCallback);
  glutReshapeFunc(reshapeCallback);
  glutKeyboardFunc(keyboardCallback);
  glutMouseFunc(mouseCallback);
  glutPassiveMotionFunc(passiveMotionCallback);
  glutSpecialFunc(specialCallback);
  glutEntryFunc(entryCallback);

  setUpShaders();
  framework.arrowTexture = loadArrowTexture();

  std::cout << "- Initializing GLEW ..." << std::endl;
  framework.log("- Initializing GLEW ...");
  GLenum glewStatus = glewInit();
  if (glewStatus != GLEW_OK) {
    std::cerr << "Error initializing GLEW: " << reinterpret_cast<const char*>(glewGetErrorString(glewStatus))
              << std::endl;
    return 1;
  }
  std::cout << "- GLEW initialized." << std::endl << std::endl;

  std::cout << "- Initializing DevIL ..." << std::endl;
  framework.log("- Initializing DevIL ...");
  ilInit();
  if (ilGetError() != IL_NO_ERROR) {
    std::cerr << "Error initializing DevIL" << std::endl;
    framework.log("Error initializing DevIL");
    return 1;
  }
  // glReadPixels delivers the bottom row first; DevIL takes it as the bottom row of the image.
  ilEnable(IL_ORIGIN_SET);
  ilOriginFunc(IL_ORIGIN_LOWER_LEFT);
  std::cout << "- DevIL initialized." << std::endl << std::endl;
  framework.log("- DevIL initialized.");
  return 0;
}

int initDisplayWindow() {
  if (createDisplayWindow() != 0)
    return 1;
  recompute();
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glutSwapBuffers();
  glutMainLoop();
  return 0;
}

void recompute() {
  if (framework.windowId != 0)
    glutSetWindow(framework.windowId);
  Dataset* dataset = framework.dataset.get();
  framework.timeStepCount = showableTimeSteps(dataset);
  // The display starts on a step that is already read (the first one is, after every load).
  if (framework.currentTimeStep < 1 || framework.currentTimeStep > framework.timeStepCount ||
      (dataset != nullptr && framework.currentTimeStep > dataset->readSteps())) {
    framework.currentTimeStep = 1;
  }

  // The steps are computed on the workers, the current one first; the display shows each as soon
  // as it is there and stays responsive (and cancellable) meanwhile.
  startStepWork(true);
  glShadeModel(GL_SMOOTH);
  setLoadTransferPoints(framework);
  buildColorTexture();
  if (!framework.alphaPoints.empty())
    sortAlphaPoints();
  opaqueAlphaTexture();
}

void rebuildBackgrounds() {
  if (framework.windowId != 0)
    glutSetWindow(framework.windowId);
  if (stepWorkRunning()) {
    // Steps still being computed would come with the old settings: start them again.
    startStepWork(true);
    return;
  }
  // The whole set is checked before the first texture is built: every step's textures are kept.
  bool built = framework.timeStepCount == 0 || backgroundSetAllowed(framework.timeStepCount);
  const int read = framework.dataset != nullptr ? framework.dataset->readSteps() : 0;
  for (int i = 0; i < framework.timeStepCount; ++i) {
    // A step never read (its reading failed or was cancelled) has nothing to build from.
    if (built && i < read) {
      built = framework.equidistantGrid ? buildEquidistantBackground(i) : buildResampledBackground(i);
    }
    if (!built || i >= read) {
      // The size is the same for every step: none gets a texture, and none keeps an older one.
      releaseBackgrounds(i);
    }
    reportProgress("Building background textures", i + 1, framework.timeStepCount);
  }
}

void reshape(int width, int height) {
  framework.windowWidth = width;
  framework.windowHeight = height == 0 ? 1 : height;
  glViewport(0, 0, width, framework.windowHeight);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  const float aspect = static_cast<float>(width) / static_cast<float>(framework.windowHeight);
  // The mouse picking of the transfer-function bars assumes this projection.
  gluPerspective(kFieldOfViewDegrees, aspect, kNearPlane, 1000.0);
  glMatrixMode(GL_MODELVIEW);
}

void setIdlePump(void (*pump)()) {
  idlePump = pump;
}
