#pragma once

#include <string>

class Framework;

// The check "Calculate" runs before it stores dsep and dtest: the evenly spaced placement's own
// check and the memory budget of the streamlines of every time step, against the domain box of
// the loaded dataset (before the first load only the rules that need no box). "" when the pair
// can be used, else the one-line reason.
std::string panelSpacingCheck(const Framework& fw, float dsep, float dtest);
