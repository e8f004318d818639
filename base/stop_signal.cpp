/*
 * Turns the first SIGINT or SIGTERM into a flag that running work can poll, and keeps the signal's
 * number for the closing message.
 */
#include "base/stop_signal.h"

#include <csignal>

namespace {

// A lock-free atomic and a sig_atomic_t are what a signal handler may write.
std::atomic<bool> stop{false};
volatile std::sig_atomic_t stopNumber = 0;
static_assert(std::atomic<bool>::is_always_lock_free, "the stop flag is written by a signal handler");

extern "C" void onStopSignal(int number) {
  // With the flag already up, the default action is restored and the signal raised again, which
  // ends the process.
  if (stop.load()) {
    std::signal(number, SIG_DFL);
    std::raise(number);
    return;
  }
  // The number is stored before the flag, so code that sees the flag raised also finds the number.
  stopNumber = number;
  stop.store(true);
}

} // namespace

void installStopSignals() {
  std::signal(SIGINT, onStopSignal);
  std::signal(SIGTERM, onStopSignal);
}

const std::atomic<bool>& stopFlag() {
  return stop;
}

bool stopRequested() {
  return stop.load();
}

int stopSignal() {
  return stopNumber;
}

const char* stopSignalName() {
  switch (stopNumber) {
  case SIGINT:
    return "SIGINT";
  case SIGTERM:
    return "SIGTERM";
  default:
    return "a signal";
  }
}

void requestStop(int signal) {
  stopNumber = signal;
  stop.store(true);
}

void clearStop() {
  stop.store(false);
  stopNumber = 0;
}
