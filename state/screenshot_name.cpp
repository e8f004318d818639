/*
 * Tries the numbered names in rising order through a caller-supplied existence test; the last
 * number is returned untested, which is what ends the loop.
 */
#include "state/screenshot_name.h"

#include <unistd.h>

#include <cstdio>

std::string findScreenshotName(const std::function<bool(const char* name)>& exists) {
  char name[kScreenshotNameSize];
  for (int n = 0;; ++n) {
    std::snprintf(name, sizeof name, "MevraFramework%04d.png", n);
    if (n >= kLastScreenshotNumber || !exists(name))
      return name;
  }
}

std::string findScreenshotName() {
  return findScreenshotName([](const char* name) { return ::access(name, F_OK) == 0; });
}
