#pragma once

#include <atomic>

// SIGINT and SIGTERM in the runs without a panel (batch, the exports): instead of ending the
// process at once, with an output half written or a temporary file left behind, they raise a
// flag that the loading, the computation and the writing check between their units of work. The
// run then removes what it had begun and ends with one line. A second signal while the first is
// being handled ends the process the usual way.

// Installs the handlers of SIGINT and SIGTERM.
void installStopSignals();
// The flag the handlers raise; pass it as a cancel flag to work that can stop.
const std::atomic<bool>& stopFlag();
bool stopRequested();
// The signal that asked for the stop (SIGINT or SIGTERM); 0 when none did.
int stopSignal();
// "SIGINT", "SIGTERM" (for the line a stopped run ends with).
const char* stopSignalName();
// Raises the flag as a signal would (for tests); `signal` is what stopSignal() then reports.
void requestStop(int signal);
// Lowers the flag again (for tests).
void clearStop();
