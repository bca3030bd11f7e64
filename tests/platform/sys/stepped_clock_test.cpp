// Timed waits under a wall clock stepped back an hour while they wait (see
// shifted_wall_clock.h): each ends on time, measured on the monotonic clock.
#include <chrono>
#include <future>
#include <thread>

#include <gtest/gtest.h>

#include "platform/sys/critical_section.h"
#include "platform/sys/event.h"
#include "sample_ring.h"
#include "shifted_wall_clock.h"

namespace {

constexpr int64_t kHour = 3600;
constexpr auto kGenerous = std::chrono::seconds(60);

class SteppedClock : public testing::Test {
 protected:
  ~SteppedClock() override { LvShiftWallClock(0); }
  // Runs `wait` on a thread with the wall clock stepped back an hour right
  // after the wait's first read of it, and answers what it returned; fails
  // when it has not ended in a minute.
  template <typename Wait>
  void ExpectEndsInTime(Wait wait, bool expected) {
    LvStepWallClockBackAfterNextRead(kHour);
    auto waited = std::async(std::launch::async, wait);
    ASSERT_EQ(waited.wait_for(kGenerous), std::future_status::ready) << "the wait froze on the wall clock";
    EXPECT_EQ(waited.get(), expected);
    LvShiftWallClock(0);
  }
};

TEST_F(SteppedClock, TheStepMovesTheWallClockBackAfterOneReadAndNotTheMonotonicOne) {
  using namespace std::chrono;
  LvStepWallClockBackAfterNextRead(kHour);
  const auto steady = steady_clock::now();
  const auto wall = system_clock::now();
  EXPECT_GE(duration_cast<minutes>(wall - system_clock::now()).count(), 59);
  EXPECT_LT(steady_clock::now() - steady, minutes(1));
}

TEST_F(SteppedClock, TryEnterForEndsOnTimeOrWhenTheLockComesFree) {
  sys::CriticalSection lock;
  std::promise<void> letGo;
  std::promise<void> holding;
  std::thread holder([&] {
    lock.lock();
    holding.set_value();
    letGo.get_future().wait();
    lock.unlock();
  });
  holding.get_future().wait();
  // Held throughout: a time-out of 300 ms, in slices or whole.
  ExpectEndsInTime([&] { return lock.TryEnterFor(300); }, false);
  // Let go during the wait: entered.
  ExpectEndsInTime(
      [&] {
        letGo.set_value();
        const bool entered = lock.TryEnterFor(60000);
        if (entered) lock.unlock();
        return entered;
      },
      true);
  holder.join();
}

TEST_F(SteppedClock, TheSampleRingsWaitAndTheEventEndOnTime) {
  audio::SampleRing ring(16);
  ExpectEndsInTime(
      [&] {
        ring.WaitForNotify(300);
        return true;
      },
      true);
  sys::AutoResetEvent event;
  ExpectEndsInTime([&] { return event.Wait(300); }, false);
}

}  // namespace
