#pragma once
// A thread of the test's own that asks to run every millisecond and keeps
// how long the machine held it up past that. A machine that holds it up as
// long as a thread of the program can afford to wait starves the program's
// threads too: what is measured meanwhile says nothing of the program.
//
// It also watches a count of the program's (the sound output's periods
// played as silence) and tells the rises of the count that came while it
// ran on time: those are the program's own loss.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

namespace servertest {

class StarvationProbe {
 public:
  using Clock = std::chrono::steady_clock;
  // A hold-up of this much tells a starved machine: the sound output keeps
  // about two of the server's periods (46 ms) ready, and a machine that
  // holds a thread half that long can hold its feeder the whole time.
  static constexpr std::chrono::milliseconds kStarved{20};
  // A rise of the count this soon after such a hold-up is the machine's.
  static constexpr std::chrono::milliseconds kAftermath{250};

  explicit StarvationProbe(std::function<uint64_t()> count = nullptr)
      : count_(std::move(count)), thread_([this] { Run(); }) {}
  ~StarvationProbe() {
    stop_ = true;
    thread_.join();
  }
  StarvationProbe(const StarvationProbe&) = delete;
  StarvationProbe& operator=(const StarvationProbe&) = delete;

  // Starts a new measure.
  void Reset() {
    std::lock_guard lock(mutex_);
    longest_ = {};
    rises_ = risesOnTime_ = 0;
    if (count_) seen_ = count_();
  }

  // The longest the probe was held up since Reset.
  std::chrono::milliseconds Longest() const {
    std::lock_guard lock(mutex_);
    return std::chrono::duration_cast<std::chrono::milliseconds>(longest_);
  }
  bool Starved() const { return Longest() >= kStarved; }
  // How much the count rose since Reset, and how much of that while the
  // probe had not been held up for kAftermath.
  uint64_t Rises() const {
    std::lock_guard lock(mutex_);
    return rises_;
  }
  uint64_t RisesOnTime() const {
    std::lock_guard lock(mutex_);
    return risesOnTime_;
  }

 private:
  void Run() {
    Clock::time_point last = Clock::now();
    Clock::time_point starvedAt = last - kAftermath;
    while (!stop_) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      const Clock::time_point now = Clock::now();
      const Clock::duration held = now - last - std::chrono::milliseconds(1);
      last = now;
      std::lock_guard lock(mutex_);
      longest_ = std::max(longest_, held);
      if (held >= kStarved) starvedAt = now;
      if (!count_) continue;
      const uint64_t count = count_();
      if (count == seen_) continue;
      rises_ += count - seen_;
      if (now - starvedAt > kAftermath) risesOnTime_ += count - seen_;
      seen_ = count;
    }
  }

  std::function<uint64_t()> count_;
  mutable std::mutex mutex_;
  Clock::duration longest_{};
  uint64_t seen_ = 0;
  uint64_t rises_ = 0;
  uint64_t risesOnTime_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;  // last: starts once the rest is set up
};

}  // namespace servertest
