/*
 * Starts a thread and turns the system's refusal into an error text; a stored reason forces that
 * refusal.
 */
#include "base/thread_start.h"

#include <atomic>
#include <system_error>

namespace {

std::atomic<const char*> forcedFailure{nullptr};

} // namespace

bool startThread(std::thread& thread, std::function<void()> body, std::string& error) {
  if (const char* reason = forcedFailure.load()) {
    error = reason;
    return false;
  }
  try {
    thread = std::thread(std::move(body));
  } catch (const std::system_error& e) {
    error = e.code().message();
    return false;
  }
  return true;
}

void failThreadStartsForTests(const char* reason) {
  // Only the pointer is kept, so the text must outlive every later startThread call that reads it.
  forcedFailure.store(reason);
}
