#include "display/display_window.h"
#include "display/recompute.h"

#include <GL/glew.h>
#include <GL/freeglut.h>
#include <IL/il.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "colormap/bar_geometry.h"
#include "compute/step_schedule.h"
#include "display/frame_loop.h"
#include "display/input.h"
#include "gpu/arrow_texture.h"
#include "gpu/background_textures.h"
#include "gpu/shader_setup.h"
#include "state/camera.h"
#include "state/framework.h"

namespace {

void (*idlePump)() = nullptr;
bool glutStarted = false;
bool exitHookInstalled = false;

// GLUT's callbacks only forward; input asks for the next frame.
void displayCallback() {
  render();
}
void motionCallback(int x, int y) {
  requestFrame();
  onMotion(x, y);
}
void idleCallback() {
  paceFrames();
  // The control panel handles what is pending between two frames, never during one.
  if (idlePump != nullptr)
    idlePump();
}
void reshapeCallback(int width, int height) {
  requestFrame();
  reshape(width, height);
}
constexpr unsigned char kEscape = 27;

void keyboardCallback(unsigned char key, int, int) {
  requestFrame();
  // Escape stops the time steps being computed; otherwise it is an ordinary key.
  if (key == kEscape && stepWorkRunning()) {
    cancelStepWork();
    return;
  }
  onKeyboard(key);
}
void mouseCallback(int button, int state, int x, int y) {
  requestFrame();
  onMouse(button, state, x, y);
}
void passiveMotionCallback(int x, int y) {
  requestFrame();
  framework.pointerInWindow = true; // the probe follows the mouse
  onPassiveMotion(x, y);
}
void entryCallback(int state) {
  requestFrame();
  framework.pointerInWindow = state == GLUT_ENTERED;
}
void specialCallback(int key, int, int) {
  requestFrame();
  onSpecialKey(key);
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
  // Finished time steps upload their backgrounds into this window's textures.
  setBackgroundSlots(&backgroundTextureSlots());
  // The process may end (Close, the window's close box) while workers and the reader use the
  // dataset; they stop before the Framework's teardown releases it.
  if (!exitHookInstalled) {
    std::atexit(stopStepWorkForExit);
    exitHookInstalled = true;
  }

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

void reshape(int width, int height) {
  // A view nobody panned or zoomed since it was fitted is fitted to the new size too.
  if (framework.fitView && framework.viewFitted && (width != framework.windowWidth || height != framework.windowHeight))
    framework.fitPending = true;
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

void resizeDisplayWindow(int windowId, int width, int height) {
  if (windowId <= 0)
    return;
  int current = glutGetWindow();
  glutSetWindow(windowId);
  glutReshapeWindow(width, height);
  if (current > 0 && current != windowId)
    glutSetWindow(current);
}
