#pragma once

#include <functional>
#include <string>
#include <thread>

// Starts the program's threads (the step workers, the reader of a load's time steps). A system
// out of threads makes std::thread throw std::system_error; here that becomes a false return with
// the system's reason, which the caller turns into one line instead of a crash.
bool startThread(std::thread& thread, std::function<void()> body, std::string& error);

// Makes every later startThread fail with `reason`, as a system out of threads does, or (with
// nullptr) start threads again. For tests.
void failThreadStartsForTests(const char* reason);
