// The user-interface thread against a render thread that never returns from
// a patch: its waits for the frame lock are bounded, refused changes change
// nothing, the user is told once until the render thread is quick again, and
// a busy or slow render thread is never taken for a stuck one: it lets the
// user interface in between two passes.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "performer_fixture.h"
#include "platform/sys/clock.h"
#include "platform/sys/event.h"
#include "wait_until.h"

namespace lvtest {
namespace {

constexpr uint32_t kLongWaitMs = 60000;

// Blocks in Render while asked to, as a broken plug-in's pass may never end.
class StuckPlug : public TestPlug {
 public:
  StuckPlug() : TestPlug(nullptr, "stuck") { SetParams({lv::ParamInfo{0, 100, 0, 0, lv::ChunkTag("LEVL"), "Level", nullptr}}); }
  void Render(uint32_t) override {
    if (!block.exchange(false)) return;
    inRender.Set();
    release.Wait(kLongWaitMs);
  }
  void NoteOff() override { ++noteOffs; }
  std::atomic<bool> block{true};
  std::atomic<int> noteOffs{0};
  sys::AutoResetEvent inRender;
  sys::AutoResetEvent release;
};

class FrameHoldTest : public PerformerTest {
 protected:
  FrameHoldTest() {
    performer.SetDevice(nullptr);
    stuck = new StuckPlug;
    bank->slots[kNote].patch.reset(stuck);
    bank->slots[kNote].bindings.Attach(stuck);
    performer.SetNotRespondingReport([this] {
      ++reports;
      reported = performer.CallInProgress();
    });
  }
  ~FrameHoldTest() override {
    stuck->block = false;
    stuck->release.Set();
    performer.Stop(kLongWaitMs);
  }

  // The render thread runs, and the test thread is the user interface's.
  void StartAsUserInterface() {
    Play();
    performer.SetUserInterfaceThread(std::this_thread::get_id());
    ASSERT_TRUE(performer.Start());
  }
  // Ends the stuck pass and waits (with a deadline) until it has ended.
  void Release() {
    stuck->release.Set();
    ASSERT_TRUE(WaitUntil([&] { return !performer.NotResponding(); }));
  }
  void StickInRender() {
    stuck->block = true;
    performer.PushMidi({NoteOnMessage(0, kNote, 100), 0});
    ASSERT_TRUE(stuck->inRender.Wait(kLongWaitMs));
  }

  static constexpr int kNote = 60;
  StuckPlug* stuck = nullptr;
  int reports = 0;
  lv::Performer::PatchCall reported;
  // Frames of an offline render: the render thread counts them until the
  // destructor has stopped it, so they live as long as the fixture.
  std::atomic<int> frames{0};
};

TEST_F(FrameHoldTest, EveryChangeThatNeedsAStuckPassIsRefusedAndTheUserIsToldOnce) {
  StartAsUserInterface();
  StickInRender();

  EXPECT_FALSE(performer.SetState(lv::Editing));
  EXPECT_TRUE(performer.NotResponding());
  EXPECT_EQ(reports, 1);
  EXPECT_EQ(reported.kind, &TestPlug::kClassId);
  EXPECT_EQ(reported.note, kNote);

  lv::KnobWrite write;
  write.fields = lv::KnobWrite::kValue;
  write.patch = stuck;
  write.bindings = &bank->slots[kNote].bindings;
  write.value = 7;
  const std::vector<std::pair<const char*, std::function<bool()>>> refused = {
      {"HoldFrame", [&] { return performer.HoldFrame().owns_lock(); }},
      {"SetState", [&] { return performer.SetState(lv::Halted); }},
      {"StopAllNotes", [&] { return performer.StopAllNotes(); }},
      {"ReleaseNote", [&] { return performer.ReleaseNote(kNote); }},
      {"AllNotesOff", [&] { return performer.AllNotesOff(0); }},
      {"EndNote", [&] { return performer.EndNote(kNote, 0, false); }},
      {"SetChannelBank", [&] { return performer.SetChannelBank(0, nullptr); }},
      {"SetPerformance", [&] { return performer.SetPerformance(nullptr); }},
      {"SetPlayback", [&] { return performer.SetPlayback(40.0, nullptr, nullptr); }},
      {"MakeKnobWrites", [&] { return performer.WriteKnob(write) && performer.MakeKnobWrites(); }},
  };
  for (const auto& [name, call] : refused) EXPECT_FALSE(call()) << name;
  // Nothing changed, no patch was called from this thread, and the user was
  // told only once.
  EXPECT_EQ(performer.State(), lv::Live);
  EXPECT_EQ(performer.GetPerformance(), performance);
  EXPECT_EQ(performer.ChannelBank(0), bank);
  EXPECT_EQ(stuck->noteOffs.load(), 0);
  EXPECT_EQ(stuck->setParamCalls, 0);
  EXPECT_EQ(reports, 1);

  // The pass ends: the next change waits for the lock as usual.
  Release();
  EXPECT_TRUE(performer.SetState(lv::Editing));
  EXPECT_EQ(performer.State(), lv::Editing);
  EXPECT_EQ(stuck->setParamCalls, 1);  // the waiting knob write was made first
}

TEST_F(FrameHoldTest, APassStuckAgainOnceTheRenderThreadWasQuickIsToldAgain) {
  StartAsUserInterface();
  StickInRender();
  EXPECT_FALSE(performer.SetState(lv::Editing));
  Release();
  ASSERT_TRUE(performer.SetState(lv::Live));
  EXPECT_TRUE(WaitUntil([&] { return !performer.Slow(); })) << "quick passes never counted as a recovery";

  StickInRender();
  EXPECT_FALSE(performer.StopAllNotes());
  EXPECT_EQ(reports, 2);
}

TEST_F(FrameHoldTest, OtherThreadsStillWaitForThePass) {
  StartAsUserInterface();
  StickInRender();
  std::atomic<bool> written{false};
  std::thread other([&] { written = performer.SetState(lv::Editing); });
  EXPECT_FALSE(performer.SetState(lv::Halted));  // this thread's wait is refused
  EXPECT_FALSE(written.load());
  stuck->release.Set();
  other.join();
  EXPECT_TRUE(written.load());
  EXPECT_EQ(reports, 1);
}

// The MIDI input's delivery thread filling the ring while the pass is stuck:
// it gives up on what finds no room instead of waiting for good (the input
// could then never be closed).
TEST_F(FrameHoldTest, AProducerDoesNotWaitForGoodOnAStuckPass) {
  StartAsUserInterface();
  StickInRender();
  std::atomic<bool> returned{false};
  std::thread input([&] {
    for (int i = 0; i < 1100; ++i) performer.PushMidi({Message(0xB0, 1, i & 127), 0});
    returned = true;
  });
  EXPECT_TRUE(WaitUntil([&] { return returned.load(); })) << "the producer still waits for room in the ring";
  stuck->release.Set();
  input.join();
  Release();
}

// An offline render: its frame callback runs under the frame lock and each
// pass takes the lock again at once.
bool SlowFrame(void* frames) {
  ++*static_cast<std::atomic<int>*>(frames);
  sys::Sleep(2);
  return true;
}

TEST_F(FrameHoldTest, ABusyRenderThreadIsNeverTakenForAStuckOne) {
  stuck->block = false;
  Play();
  performer.SetPlayback(1000.0 / 30.0, SlowFrame, &frames);
  performer.SetState(lv::PlayingCapture);
  performer.SetUserInterfaceThread(std::this_thread::get_id());
  ASSERT_TRUE(performer.Start());
  // Holds for as long as it takes the render thread to run passes between
  // them (on a deadline: a loaded machine may not run it for a while).
  const auto deadline = std::chrono::steady_clock::now() + kGenerousDeadline;
  int holds = 0;
  for (; holds < 100 || frames.load() < 10; ++holds) {
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << frames.load() << " frames in " << holds << " holds";
    lv::Performer::FrameHold hold = performer.HoldFrame();
    ASSERT_TRUE(hold.owns_lock()) << "wait " << holds << " refused after " << frames.load() << " frames";
    hold.unlock();
    sys::Sleep(1);
  }
  EXPECT_FALSE(performer.NotResponding());
  EXPECT_EQ(reports, 0);
}

// A heavy patch: its first drawing lasts until the user interface has been
// refused (a slow pass after quick ones looks stuck), every later one 1.5 s.
class SlowPlug : public TestPlug {
 public:
  explicit SlowPlug(lv::Performer& performer) : TestPlug(nullptr, "slow"), performer_(performer) {}
  void Render(uint32_t) override {
    const int render = ++renders;
    const auto start = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(1500) ||
           (render == 1 && !performer_.NotResponding() && std::chrono::steady_clock::now() - start < kGenerousDeadline))
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  std::atomic<int> renders{0};

 private:
  lv::Performer& performer_;
};

TEST_F(FrameHoldTest, ASlowRenderThreadLetsTheUserInterfaceInBetweenAnyTwoPassesAndIsToldOnce) {
  constexpr int kSlowNote = 62;
  auto* slow = new SlowPlug(performer);
  bank->slots[kSlowNote].patch.reset(slow);
  StartAsUserInterface();
  performer.PushMidi({NoteOnMessage(0, kSlowNote, 100), 0});
  ASSERT_TRUE(WaitUntil([&] { return slow->renders.load() > 0; }));
  std::vector<int> passesWaited;

  // Each take of the lock, retried the way the main dialog retries a refused
  // end of playback, gets in at the end of the pass in progress (the next
  // one's on a starved machine): the passes never keep the user interface out.
  for (int take = 0; take < 4; ++take) {
    // Asked for while a pass draws (the first take: the first slow pass).
    if (take > 0) {
      const int drawn = slow->renders.load();
      ASSERT_TRUE(WaitUntil([&] { return slow->renders.load() > drawn; }));
    }
    const int before = slow->renders.load();
    lv::Performer::FrameHold hold = performer.HoldFrame();
    while (!hold.owns_lock() && slow->renders.load() <= before + 3) {
      sys::Sleep(100);
      hold = performer.HoldFrame();
    }
    ASSERT_TRUE(hold.owns_lock()) << "take " << take << " still refused after " << slow->renders.load() - before
                                  << " slow passes";
    EXPECT_LE(slow->renders.load() - before, 1) << "take " << take;
    passesWaited.push_back(slow->renders.load() - before);
  }
  // Every pass is slow: the first refusal told the user, and nothing since.
  std::printf("passes begun while each take waited:");
  for (int passes : passesWaited) std::printf(" %d", passes);
  std::printf("\n");
  EXPECT_TRUE(performer.Slow());
  EXPECT_EQ(reports, 1);
  EXPECT_EQ(reported.kind, &TestPlug::kClassId);
  EXPECT_EQ(reported.note, kSlowNote);

  // A note dialog's time, whose passes draw nothing, is no recovery.
  ASSERT_TRUE(performer.SetState(lv::Editing));
  sys::Sleep(2 * lv::Performer::kUserWaitMs);  // not a wait for something expected: the time a recovery takes
  EXPECT_TRUE(performer.Slow());
  EXPECT_TRUE(performer.SetState(lv::Halted));
}

}  // namespace
}  // namespace lvtest
