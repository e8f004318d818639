/*
 * Mouse and keyboard handlers with empty bodies, which ignore their arguments.
 */
#include "colormap/input_handlers.h"

void onMouse(int, int, int, int) {}
void onMotion(int, int) {}
void onPassiveMotion(int, int) {}
void onKeyboard(unsigned char) {}
void onSpecialKey(int) {}
