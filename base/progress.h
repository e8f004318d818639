#pragma once

// Progress of long work (loading, texture building, streamline computation), reported between
// time steps. The control panel installs a sink that shows it and keeps the panel drawn; without
// a sink nothing is shown.
using ProgressSink = void (*)(const char* stage, int done, int total);

void setProgressSink(ProgressSink sink);
void reportProgress(const char* stage, int done, int total);
