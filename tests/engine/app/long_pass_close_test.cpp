// A pass far longer than the close's first wait, whose call is not stuck:
// the close waits for it, and everything is released as at any end.
#include "program_lifecycle_fixture.h"

#include <chrono>

// The Mesa driver synchronises its own threads in ways ThreadSanitizer cannot
// see (it is not built with it): its reports from inside the driver are not
// about our code.
extern "C" const char* __tsan_default_suppressions() { return "race:swrast_dri.so\n"; }

namespace {
using namespace lvtest;

TEST_F(ProgramLifecycleTest, AHealthyLongPassIsWaitedForToItsEnd) {
  ASSERT_TRUE(lifecycle.Startup());
  auto* performance = new lv::Performance;
  lv::Bank* bank = performance->CreateBank(0);
  performance->SelectBank(0);
  bank->slots[60].patch = std::make_unique<StuckPlug>();
  auto* slow = static_cast<StuckPlug*>(bank->slots[60].patch.get());
  performer.SetPerformance(performance);
  performer.SetChannelMask(1);
  performer.PushMidi({0x90 | 60u << 8 | 127u << 16, 0});
  while (!slow->entered) std::this_thread::yield();

  // The call returns once the close has given up its first wait (and so
  // waits on by the stuck rule alone).
  std::thread ends([slow] {
    for (;;) {
      const auto lines = LogLines();
      if (std::find(lines.begin(), lines.end(), "Performer thread did not end within 50 ms") != lines.end()) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    slow->released = true;
  });
  lifecycle.SetStopWait(50);
  EXPECT_TRUE(lifecycle.Shutdown());
  ends.join();
  const auto lines = LogLines();
  EXPECT_TRUE(InOrder(lines, {"Performer thread did not end within 50 ms", "step: free plugins", "Shutdown finished"}));
  EXPECT_EQ(std::find(lines.begin(), lines.end(), "The render thread is stuck: the close does not wait for it"),
            lines.end());
}

}  // namespace
