#pragma once
// A JACK client of the test's own, with no ports, that notes when each of
// the server's periods reaches it. A server held up past a period's time
// owes the periods it missed and runs them faster than their time until it
// has caught up; a client that must fill each of them (the sound output)
// can run dry meanwhile however well it keeps up: those periods are the
// server's loss. jackd reports its lateness in its output too; a PipeWire
// daemon does not.
#include <jack/jack.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <limits>
#include <string>

namespace servertest {

class ServerCycles {
 public:
  ServerCycles() {
    // The process id in the name: jackd names a client's socket after the
    // client alone.
    client_ = jack_client_open(("lvtest cycles " + std::to_string(getpid())).c_str(), JackNoStartServer, nullptr);
    if (client_ == nullptr) return;
    rate_ = jack_get_sample_rate(client_);
    jack_set_process_callback(client_, &ServerCycles::Process, this);
    if (jack_activate(client_) != 0) {
      jack_client_close(client_);
      client_ = nullptr;
    }
  }
  ~ServerCycles() {
    if (client_ == nullptr) return;
    jack_deactivate(client_);
    jack_client_close(client_);
  }
  ServerCycles(const ServerCycles&) = delete;
  ServerCycles& operator=(const ServerCycles&) = delete;

  bool ok() const { return client_ != nullptr; }
  // Periods the server began late (half a period and more after their
  // time) or ran to catch up: begun more than a period behind its own
  // clock (the time of the frames it has run since this client joined, from
  // the earliest any period began) and sooner than three quarters of a
  // period after the one before. (A server that gives up what it owes and
  // keeps time from there on is taken at its word again within seconds.)
  int Late() const { return late_.load(std::memory_order_relaxed); }
  // The longest time between two periods since the last call, in
  // milliseconds.
  int64_t TakeLongestGap() { return longestGap_.exchange(0, std::memory_order_relaxed) / 1000000; }

 private:
  static int Process(jack_nframes_t frames, void* self) {
    auto* cycles = static_cast<ServerCycles*>(self);
    const int64_t now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                            std::chrono::steady_clock::now().time_since_epoch())
                            .count();
    // Only this thread writes these.
    const int64_t offset = now - static_cast<int64_t>(cycles->ran_);
    const double period = 1e9 * frames / cycles->rate_;
    cycles->earliest_ = std::min(offset, cycles->earliest_ + static_cast<int64_t>(period / 20));
    const double gap = cycles->last_ != 0 ? static_cast<double>(now - cycles->last_) : period;
    if (gap > 1.5 * period || (static_cast<double>(offset - cycles->earliest_) > period && gap < 0.75 * period))
      cycles->late_.fetch_add(1, std::memory_order_relaxed);
    cycles->ran_ += period;
    if (cycles->last_ != 0 && now - cycles->last_ > cycles->longestGap_.load(std::memory_order_relaxed))
      cycles->longestGap_.store(now - cycles->last_, std::memory_order_relaxed);
    cycles->last_ = now;
    return 0;
  }

  jack_client_t* client_ = nullptr;
  double rate_ = 48000;
  // The process thread's.
  double ran_ = 0;  // nanoseconds of frames run
  int64_t earliest_ = std::numeric_limits<int64_t>::max() / 2;
  int64_t last_ = 0;
  std::atomic<int> late_{0};
  std::atomic<int64_t> longestGap_{0};
};

}  // namespace servertest
