#include "streamlines/streamline_draw.h"

void drawStreamlines(int, float, float) {}
