#pragma once
// Waits for a condition another thread makes true, up to a deadline far past
// any sane wait, so a loaded machine slows a test down but does not fail it.
#include <chrono>
#include <thread>

namespace lvtest {

inline constexpr std::chrono::milliseconds kGenerousDeadline{60000};

// True once `done()` is; false when the deadline passed first.
template <typename Condition>
bool WaitUntil(Condition done, std::chrono::milliseconds limit = kGenerousDeadline) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) return done();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

}  // namespace lvtest
