/*
 * Ignores its command line, prints one line on standard error and returns 3.
 */
#include <cstdio>

#include "framework/run_modes.h"

int runBatch(const CommandLine&) {
  std::fprintf(stderr, "tarnix: batch mode is not built yet\n");
  return 3;
}
