#pragma once
// Ends a server or client process a test started.
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <thread>

namespace lvtest {

// Sends `signal` to `pid` and reaps it; one that is still there after
// `grace` gets SIGKILL. jackd can hang in its own stop, waiting on a client
// that will never answer, and a test must not hang with it.
inline void EndChild(pid_t pid, int signal, std::chrono::milliseconds grace = std::chrono::seconds(10)) {
  if (pid <= 0) return;
  kill(pid, signal);
  const auto deadline = std::chrono::steady_clock::now() + grace;
  while (waitpid(pid, nullptr, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

}  // namespace lvtest
