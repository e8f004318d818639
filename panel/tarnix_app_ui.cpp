#include <cstdio>

#include "framework/run_modes.h"

int runPanel(const CommandLine&, int, char**) {
  std::fprintf(stderr, "tarnix: the control panel is not built yet\n");
  return 3;
}
