#pragma once
// A thread of the test's own that asks to run every millisecond and keeps
// how long the machine held it up past that. A machine that holds it up as
// long as a thread of the program can afford to wait starves the program's
// threads too: what is measured meanwhile says nothing of the program.
//
// It also watches a count of the program's (the sound output's periods
// played as silence) and a count of the server's (its xruns), and tells the
// rises of the program's count that came with neither the probe held up nor
// the server late near them: those are the program's own loss.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace servertest {

class StarvationProbe {
 public:
  using Clock = std::chrono::steady_clock;
  // A hold-up of this much tells a starved machine: the sound output keeps
  // about two of the server's periods (46 ms) ready, so its feeder runs dry
  // only when held up a period (23 ms) and more; a machine that holds the
  // probe this long meanwhile can hold the feeder that long.
  static constexpr std::chrono::milliseconds kStarved{15};
  // A rise of the program's count this near a hold-up or a late period of
  // the server (before it, or after: each is seen only once it is over) is
  // the machine's or the server's.
  static constexpr std::chrono::milliseconds kNear{150};

  // `program` and `server` are read on the probe's thread, every
  // millisecond and every ten.
  StarvationProbe(std::function<uint64_t()> program = nullptr, std::function<int()> server = nullptr)
      : program_(std::move(program)), server_(std::move(server)), thread_([this] { Run(); }) {}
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
    rises_.clear();
  }

  // The longest the probe was held up since Reset.
  std::chrono::milliseconds Longest() const {
    std::lock_guard lock(mutex_);
    return std::chrono::duration_cast<std::chrono::milliseconds>(longest_);
  }
  bool Starved() const { return Longest() >= kStarved; }
  // How much the program's count rose since Reset, and how much of that
  // with no hold-up of kStarved and no xrun kNear it.
  uint64_t Rises() const {
    std::lock_guard lock(mutex_);
    uint64_t total = 0;
    for (const Rise& rise : rises_) total += rise.by;
    return total;
  }
  uint64_t RisesOnTime() const {
    std::lock_guard lock(mutex_);
    uint64_t total = 0;
    for (const Rise& rise : rises_) {
      const bool near = std::any_of(marks_.begin(), marks_.end(), [&](Clock::time_point mark) {
        return mark > rise.at - kNear && mark < rise.at + kNear;
      });
      if (!near) total += rise.by;
    }
    return total;
  }

 private:
  struct Rise {
    Clock::time_point at;
    uint64_t by;
  };

  void Run() {
    Clock::time_point last = Clock::now();
    uint64_t seen = program_ ? program_() : 0;
    int xruns = server_ ? server_() : 0;
    for (int turn = 0; !stop_; ++turn) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      const Clock::time_point now = Clock::now();
      const Clock::duration held = now - last - std::chrono::milliseconds(1);
      last = now;
      const uint64_t count = program_ ? program_() : 0;
      const int late = server_ && turn % 10 == 0 ? server_() : xruns;
      std::lock_guard lock(mutex_);
      longest_ = std::max(longest_, held);
      if (held >= kStarved) marks_.push_back(now);
      if (late != xruns) marks_.push_back(now);
      xruns = late;
      if (count != seen) rises_.push_back({now, count - seen});
      seen = count;
    }
  }

  std::function<uint64_t()> program_;
  std::function<int()> server_;
  mutable std::mutex mutex_;
  Clock::duration longest_{};
  std::vector<Rise> rises_;
  std::vector<Clock::time_point> marks_;  // when a hold-up or an xrun was over
  std::atomic<bool> stop_{false};
  std::thread thread_;  // last: starts once the rest is set up
};

}  // namespace servertest
