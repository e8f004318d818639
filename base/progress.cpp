/*
 * Forwards progress reports to one process-wide sink; a null sink drops them.
 */
#include "base/progress.h"

namespace {
ProgressSink currentSink = nullptr;
}

void setProgressSink(ProgressSink sink) {
  currentSink = sink;
}

void reportProgress(const char* stage, int done, int total) {
  if (currentSink != nullptr)
    currentSink(stage, done, total);
}
