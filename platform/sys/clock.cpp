/*
 * Milliseconds from the steady clock, which never goes back, cut to 32 bits, and a sleep for the
 * calling thread.
 */
#include "platform/sys/clock.h"

#include <chrono>
#include <thread>

namespace sys {

uint32_t TimeMs() {
  auto now = std::chrono::steady_clock::now().time_since_epoch();
  return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

void Sleep(uint32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

}  // namespace sys
