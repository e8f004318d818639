#pragma once

// Mouse and keyboard of the display window (display/input.cpp); GLUT's callbacks forward here.
void onMouse(int button, int state, int x, int y);
void onMotion(int x, int y);
void onPassiveMotion(int x, int y);
void onKeyboard(unsigned char key);
void onSpecialKey(int key);
