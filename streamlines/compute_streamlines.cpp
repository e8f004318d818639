#include "streamlines/compute_streamlines.h"

void computeStreamlines() {}
