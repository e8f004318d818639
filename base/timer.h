#pragma once

// A stopwatch in seconds on the monotonic clock (std::chrono::steady_clock).
struct Timer {
  double startSeconds = 0.0;   // now() at the last start()
  double currentSeconds = 0.0; // now() at the last start(); elapsed() uses it when stopped
  bool running = false;
  double secondsPerTick = 0.0; // length of one clock tick; 0 until the first start()

  void start();
  // Seconds since start() (up to currentSeconds when not running).
  double elapsed() const;
  double now() const;
};
