/*
 * Prints one message to stderr and returns 3, ignoring its argument.
 */
#include <cstdio>

#include "framework/run_modes.h"

int runExport(const CommandLine&) {
  std::fprintf(stderr, "tarnix: streamline export is not built yet\n");
  return 3;
}
