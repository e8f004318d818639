#include "state/framework.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <limits>
#include <new>

#include "base/bounded_format.h"
#include "dataset/dataset.h"
#include "streamlines/streamline_store.h"

Framework framework;

int defaultMemoryBudget() {
  const long pages = ::sysconf(_SC_PHYS_PAGES);
  const long pageSize = ::sysconf(_SC_PAGESIZE);
  if (pages <= 0 || pageSize <= 0)
    return 1024;
  const long long half = static_cast<long long>(pages) / 2 * pageSize / (1024 * 1024);
  return static_cast<int>(std::clamp<long long>(half, 1, std::numeric_limits<int>::max()));
}

Framework::Framework() : streamlines(std::make_unique<StreamlineStore>()), logText(kInitialLogText) {
  savedCoutBuffer = std::cout.rdbuf();
  // The data and shader directories are formed below the working directory. When its absolute
  // path leaves no room for "/dat" or "/shaders" in the fixed buffers, "." names the same
  // directory, so the program keeps working with relative paths.
  char cwd[4096];
  bool fits = getcwd(cwd, sizeof cwd) != nullptr && boundedFormat(workingDirectory, "%s", cwd) &&
              std::strlen(cwd) + std::strlen("/shaders") < sizeof workingDirectory;
  if (!fits) {
    std::snprintf(workingDirectory, sizeof workingDirectory, ".");
  }
  boundedFormat(datDirectory, "%s/dat", workingDirectory);
}

Framework::~Framework() {
  // The dataset's destructor releases its channels with their trace lines.
  dataset.reset();
  if (streamlines)
    streamlines->clear();
  streamlines.reset();
}

void Framework::log(const char* message) {
  logText = std::string(message ? message : "") + "\r\n" + logText;
  if (controlPanel != nullptr) {
    controlPanel->showLog(logText);
  } else {
    std::cerr << (message ? message : "") << std::endl;
  }
}

void Framework::restoreDefaults() {
  this->~Framework();
  new (this) Framework();
}
