#pragma once
#include <pthread.h>
#include <time.h>

#include <chrono>
#include <cstdint>
#include <mutex>
#include <thread>

namespace sys {

// A lock that its owning thread may enter again, as a pass that switches banks
// from inside itself must. Usable with std::lock_guard / std::unique_lock.
class CriticalSection {
 public:
  void Enter() { mutex_.lock(); }
  void Leave() { mutex_.unlock(); }
  void lock() { mutex_.lock(); }
  void unlock() { mutex_.unlock(); }
  bool try_lock() { return mutex_.try_lock(); }
  // Enters when the lock comes free within `ms`; false (not entered) otherwise.
  // Measured on the monotonic clock only: a wall clock stepped back (NTP, the
  // user) while a thread waits here stretches nothing.
  bool TryEnterFor(uint32_t ms) {
#if defined(__SANITIZE_THREAD__)
    // The thread checker does not see pthread_mutex_clocklock: it would miss
    // the lock taken. Tries it sees, a millisecond apart, on the steady clock.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!mutex_.try_lock()) {
      if (std::chrono::steady_clock::now() >= end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
#else
    timespec until{};
    clock_gettime(CLOCK_MONOTONIC, &until);
    until.tv_sec += static_cast<time_t>(ms / 1000);
    until.tv_nsec += static_cast<long>(ms % 1000) * 1000000L;
    if (until.tv_nsec >= 1000000000L) {
      ++until.tv_sec;
      until.tv_nsec -= 1000000000L;
    }
    return pthread_mutex_clocklock(mutex_.native_handle(), CLOCK_MONOTONIC, &until) == 0;
#endif
  }

 private:
  std::recursive_mutex mutex_;
};

using CriticalSectionLock = std::lock_guard<CriticalSection>;

}  // namespace sys
