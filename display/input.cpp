#include "display/input.h"

#include <GL/freeglut.h>

#include "gpu/transfer_textures.h"
#include "render/screenshot.h"
#include "state/interaction.h"
#include "state/seed_clicks.h"

// The GLUT side of the display window's input: the effects on the Framework are worked out in
// state/interaction.cpp; here the transfer-function textures are rebuilt, screenshots taken
// and a redraw requested.

namespace {

void apply(const InputEffect& effect) {
  if (effect.colorPointsChanged)
    sortColorPoints();
  if (effect.alphaPointsChanged)
    sortAlphaPoints();
  if (effect.screenshot)
    saveScreenshot();
  if (effect.colorPointsChanged || effect.alphaPointsChanged || effect.viewChanged)
    glutPostRedisplay();
}

} // namespace

void onMouse(int button, int state, int x, int y) {
  // A left click that does not drag may place a seed of pathlines and streaklines.
  static int pressX = -1000, pressY = -1000;
  if (button == kLeftButton && state == kButtonDown) {
    pressX = x;
    pressY = y;
  }
  apply(mouseEvent(framework, button, state, x, y));
  if (button == kLeftButton && state == kButtonUp && clickSeed(framework, pressX, pressY, x, y))
    glutPostRedisplay();
}

void onMotion(int x, int y) {
  apply(motionEvent(framework, x, y));
}

void onPassiveMotion(int x, int y) {
  apply(passiveMotionEvent(framework, x, y));
}

void onKeyboard(unsigned char key) {
  // Only Ctrl+G looks at the modifiers, and glutGetModifiers may be asked only inside a callback.
  const bool ctrl = key == kCtrlG && (glutGetModifiers() & GLUT_ACTIVE_CTRL) != 0;
  apply(keyEvent(framework, key, ctrl));
}

void onSpecialKey(int key) {
  apply(specialKeyEvent(framework, key));
}
