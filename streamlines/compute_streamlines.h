#pragma once

// Rebuilds framework.streamlines for every time step of the loaded dataset with all three
// methods (streamlines/compute_streamlines.cpp).
void computeStreamlines();
