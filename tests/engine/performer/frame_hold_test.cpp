// The user-interface thread against a render thread that never returns from
// a patch: its waits for the frame lock end once the patch is stuck, refused
// changes change nothing, and the watch tells the user once, naming the
// patch; while a slow but healthy render thread is never taken for a stuck
// one: the user interface waits for its passes and gets in between two.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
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
    ++renders;
    if (!block.exchange(false)) return;
    inRender.Set();
    release.Wait(kLongWaitMs);
  }
  void NoteOff() override { ++noteOffs; }
  std::atomic<bool> block{true};
  std::atomic<uint64_t> renders{0};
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
    performer.SetStuckReport([this](const lv::Performer::Stuck& stuck) {
      std::lock_guard lock(reportMutex);
      ++reports;
      reported = stuck;
    });
  }
  ~FrameHoldTest() override {
    if (stuck != nullptr) {
      stuck->block = false;
      stuck->release.Set();
    }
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
  // The patch's Render blocks, and the clock moves past the stuck limit.
  void StickInRender() {
    stuck->block = true;
    performer.PushMidi({NoteOnMessage(0, kNote, 100), 0});
    ASSERT_TRUE(stuck->inRender.Wait(kLongWaitMs));
    testNow += lv::Performer::kStuckCallMs;
  }
  int Reports() {
    std::lock_guard lock(reportMutex);
    return reports;
  }
  lv::Performer::Stuck Reported() {
    std::lock_guard lock(reportMutex);
    return reported;
  }

  static constexpr int kNote = 60;
  StuckPlug* stuck = nullptr;
  std::mutex reportMutex;
  int reports = 0;
  lv::Performer::Stuck reported;
  // Frames of an offline render: the render thread counts them until the
  // destructor has stopped it, so they live as long as the fixture.
  std::atomic<int> frames{0};
};

TEST_F(FrameHoldTest, EveryChangeThatNeedsAStuckPassIsRefusedAndTheUserIsToldOnce) {
  StartAsUserInterface();
  StickInRender();

  EXPECT_FALSE(performer.SetState(lv::Editing));
  EXPECT_TRUE(performer.NotResponding());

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
  // The watch told once, naming the patch and its note; the refusals told nothing.
  ASSERT_TRUE(WaitUntil([&] { return Reports() > 0; }));
  EXPECT_EQ(Reports(), 1);
  EXPECT_TRUE(Reported().inPatch);
  EXPECT_EQ(Reported().kind, TestPlug::kClassId);
  EXPECT_EQ(Reported().note, kNote);

  // The pass ends: the next change waits for the lock as usual.
  Release();
  EXPECT_TRUE(performer.SetState(lv::Editing));
  EXPECT_EQ(performer.State(), lv::Editing);
  EXPECT_EQ(stuck->setParamCalls, 1);  // the waiting knob write was made first
}

TEST_F(FrameHoldTest, APassStuckAgainAfterAPassThatWasNotIsToldAgain) {
  StartAsUserInterface();
  StickInRender();
  ASSERT_TRUE(WaitUntil([&] { return Reports() == 1; }));
  Release();
  // Passes that end unstuck (the held note draws in each).
  const uint64_t renders = stuck->renders.load();
  ASSERT_TRUE(WaitUntil([&] { return stuck->renders.load() >= renders + 2; }));

  StickInRender();
  EXPECT_TRUE(WaitUntil([&] { return Reports() == 2; }));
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
  EXPECT_EQ(Reports(), 0);
}

// Sleeps in Render for the times scripted per drawing, on the test clock:
// the clock moves on 50 ms for each real millisecond, so a drawing of 1.7 s
// keeps the pass busy for about 34 ms of the test's time.
class SleepingPlug : public TestPlug {
 public:
  explicit SleepingPlug(std::vector<uint32_t> drawingsMs) : TestPlug(nullptr, "sleeping"), script_(std::move(drawingsMs)) {}
  void Render(uint32_t) override {
    const size_t drawing = renders.load();
    const uint32_t ms = script_.empty() ? 0 : script_[std::min(drawing, script_.size() - 1)];
    inRender = true;
    for (uint32_t slept = 0; slept < ms; slept += kStepMs) {
      testNow += std::min(kStepMs, ms - slept);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    inRender = false;
    ++renders;
  }
  int32_t GetParam(int32_t i) override {
    rendersAtRead = renders.load();
    return TestPlug::GetParam(i);
  }
  static constexpr uint32_t kStepMs = 50;
  std::atomic<size_t> renders{0};
  std::atomic<size_t> rendersAtRead{0};
  std::atomic<bool> inRender{false};

 private:
  std::vector<uint32_t> script_;
};

// Counts the slices a wait spent letting the user interface paint.
struct UserWaitCounts {
  std::atomic<int> slices{0};
  std::atomic<int> done{0};
};

class SlowPassTest : public FrameHoldTest {
 protected:
  SleepingPlug* Sleeping(int note, std::vector<uint32_t> drawingsMs) {
    auto* plug = new SleepingPlug(std::move(drawingsMs));
    bank->slots[note].patch.reset(plug);
    bank->slots[note].bindings.Attach(plug);
    return plug;
  }
  void CountUserWaits() {
    performer.SetUserWait([this] { ++waits.slices; }, [this] { ++waits.done; });
  }
  // Takes the frame lock from this (the user interface's) thread while `plug`
  // draws, `takes` times; each must get in.
  void TakeWhileDrawing(SleepingPlug* plug, int takes) {
    for (int take = 0; take < takes; ++take) {
      ASSERT_TRUE(WaitUntil([&] { return plug->inRender.load(); })) << "take " << take;
      lv::Performer::FrameHold hold = performer.HoldFrame();
      ASSERT_TRUE(hold.owns_lock()) << "take " << take << " refused";
    }
  }
  UserWaitCounts waits;
};

TEST_F(SlowPassTest, APassOfFourSecondsMadeOfCallsUpToOnePointSevenIsNeitherRefusedNorReported) {
  stuck->block = false;
  // 1.7 + 1.7 + 0.7 s: a pass of 4.1 s, as a show's first drawings of many kinds make one.
  SleepingPlug* first = Sleeping(62, {1700});
  Sleeping(63, {1700});
  Sleeping(64, {700});
  CountUserWaits();
  StartAsUserInterface();
  for (int note : {62, 63, 64}) performer.PushMidi({NoteOnMessage(0, note, 100), 0});
  TakeWhileDrawing(first, 4);
  EXPECT_FALSE(performer.NotResponding());
  EXPECT_FALSE(performer.StuckNow().stuck);
  EXPECT_GT(waits.slices.load(), 0) << "the user interface never painted while it waited";
  EXPECT_GT(waits.done.load(), 0);
  EXPECT_EQ(Reports(), 0);
}

TEST_F(SlowPassTest, OneLongCallRightAfterQuickPassesIsNeitherRefusedNorReported) {
  stuck->block = false;
  // Four drawings of 2 ms, then one of 1.7 s: a kind drawn for the first time
  // right after a show opens.
  SleepingPlug* plug = Sleeping(62, {2, 2, 2, 2, 1700, 2});
  StartAsUserInterface();
  performer.PushMidi({NoteOnMessage(0, 62, 100), 0});
  ASSERT_TRUE(WaitUntil([&] { return plug->renders.load() >= 4; }));
  TakeWhileDrawing(plug, 1);
  EXPECT_FALSE(performer.NotResponding());
  EXPECT_EQ(Reports(), 0);
}

// What the program does by itself (the knob shelf filled after a note): a try
// that never waits, refuses or reports, and gets in right after the pass.
TEST_F(SlowPassTest, ATryMissesALongPassWithoutReportAndGetsInOnceItEnds) {
  StartAsUserInterface();
  StickInRender();  // stuck, even: a try reports nothing either
  EXPECT_FALSE(performer.TryHoldFrame().owns_lock());
  EXPECT_FALSE(performer.NotResponding());
  // Only the watch tells, once, of the stuck call.
  ASSERT_TRUE(WaitUntil([&] { return Reports() == 1; }));
  EXPECT_FALSE(performer.TryHoldFrame().owns_lock());
  stuck->release.Set();
  // Tried again as the shelf does; the pass that ended waits for it.
  const uint64_t renders = stuck->renders.load();
  lv::Performer::FrameHold hold;
  ASSERT_TRUE(WaitUntil([&] {
    hold = performer.TryHoldFrame();
    if (!hold) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return hold.owns_lock();
  }));
  EXPECT_LE(stuck->renders.load(), renders + 1) << "the next pass did not let the try in";
  hold.unlock();
  EXPECT_EQ(Reports(), 1);
}

TEST_F(SlowPassTest, ACallThatNeverReturnsIsToldOnceByNameWithinTheLimitAndASecond) {
  StartAsUserInterface();
  stuck->block = true;
  performer.PushMidi({NoteOnMessage(0, kNote, 100), 0});
  ASSERT_TRUE(stuck->inRender.Wait(kLongWaitMs));
  // Not yet at the limit: the watch looks several times and tells nothing.
  testNow += lv::Performer::kStuckCallMs - 100;
  std::this_thread::sleep_for(std::chrono::milliseconds(5 * lv::Performer::kWatchStepMs));
  EXPECT_EQ(Reports(), 0);
  // At it: told while the clock stands there, whatever this thread does.
  testNow += 100;
  ASSERT_TRUE(WaitUntil([&] { return Reports() > 0; }));
  EXPECT_GE(Reported().forMs, lv::Performer::kStuckCallMs);
  EXPECT_LE(Reported().forMs, lv::Performer::kStuckCallMs + 1000);
  EXPECT_TRUE(Reported().inPatch);
  EXPECT_EQ(Reported().kind, TestPlug::kClassId);
  EXPECT_EQ(Reported().note, kNote);
  // Never told again for the same call, however long it stays.
  testNow += 3 * lv::Performer::kStuckPassMs;
  std::this_thread::sleep_for(std::chrono::milliseconds(5 * lv::Performer::kWatchStepMs));
  EXPECT_EQ(Reports(), 1);
}

// Seven drawings of 5.8 s: a pass of 40.6 s whose calls all return, as the
// first drawings of a show make on a machine loaded many times over.
TEST_F(SlowPassTest, APassOfFortySecondsWhoseCallsAllReturnIsSlowNeverStuck) {
  stuck->block = false;
  SleepingPlug* first = Sleeping(62, {5800});
  for (int note = 63; note <= 68; ++note) Sleeping(note, {5800});
  StartAsUserInterface();
  for (int note = 62; note <= 68; ++note) performer.PushMidi({NoteOnMessage(0, note, 100), 0});
  TakeWhileDrawing(first, 3);
  EXPECT_FALSE(performer.NotResponding());
  EXPECT_FALSE(performer.IsCallStuck());
  EXPECT_EQ(Reports(), 0);
}

// The knob shelf's read, asked during a pass of 3 s: the render thread makes
// it as that pass ends, with no help from the asking thread.
TEST_F(SlowPassTest, AReadAskedDuringALongPassIsMadeAsThatPassEnds) {
  stuck->block = false;
  SleepingPlug* plug = Sleeping(62, {3000});
  plug->SetParams({lv::ParamInfo{0, 100, 0, 0, lv::ChunkTag("LEVL"), "Level", nullptr}});
  plug->values[0] = 42;
  bank->slots[62].bindings.Attach(plug);
  StartAsUserInterface();
  performer.PushMidi({NoteOnMessage(0, 62, 100), 0});
  ASSERT_TRUE(WaitUntil([&] { return plug->inRender.load(); }));
  const size_t renders = plug->renders.load();
  auto read = std::make_shared<lv::ParamReadout>();
  read->patch = plug;
  read->set = &bank->slots[62].bindings;
  read->count = 1;
  read->values.resize(1);
  performer.ReadBetweenPasses(read);
  ASSERT_TRUE(WaitUntil([&] { return read->made.load(); }));
  EXPECT_LE(plug->rendersAtRead.load(), renders + 1) << "a pass end went by without the read";
  EXPECT_EQ(read->values[0], 42);
  ASSERT_EQ(read->bindings.size(), 1u);
  EXPECT_FALSE(performer.NotResponding());
}

// A device whose Present blocks while asked to: the render thread stands
// still inside its pass, outside any patch.
class BlockingDevice : public FakeFrameDevice {
 public:
  explicit BlockingDevice(Journal* journal) : FakeFrameDevice(journal) {}
  void Present() override {
    FakeFrameDevice::Present();
    if (!block.exchange(false)) return;
    inPresent.Set();
    release.Wait(kLongWaitMs);
  }
  std::atomic<bool> block{false};
  sys::AutoResetEvent inPresent;
  sys::AutoResetEvent release;
};

class StandStillTest : public FrameHoldTest {
 protected:
  StandStillTest() {
    stuck->block = false;
    performer.SetDevice(&blocking);
  }
  ~StandStillTest() override {
    blocking.release.Set();
    performer.Stop(kLongWaitMs);
    stuck = nullptr;  // deleted with the performance by the stop
  }
  BlockingDevice blocking{&journal};
};

TEST_F(StandStillTest, APassWithoutProgressOutsidePatchesIsStuckAtTheCallLimit) {
  StartAsUserInterface();
  blocking.block = true;
  ASSERT_TRUE(blocking.inPresent.Wait(kLongWaitMs));
  testNow += lv::Performer::kStuckCallMs - 100;
  std::this_thread::sleep_for(std::chrono::milliseconds(5 * lv::Performer::kWatchStepMs));
  EXPECT_FALSE(performer.IsCallStuck());
  EXPECT_EQ(Reports(), 0);
  testNow += 100;
  ASSERT_TRUE(WaitUntil([&] { return Reports() > 0; }));
  EXPECT_FALSE(Reported().inPatch);
  EXPECT_GE(Reported().forMs, lv::Performer::kStuckCallMs);
  EXPECT_FALSE(performer.SetState(lv::Editing));
  EXPECT_TRUE(performer.NotResponding());
  blocking.release.Set();
  ASSERT_TRUE(WaitUntil([&] { return !performer.NotResponding(); }));
  EXPECT_TRUE(performer.SetState(lv::Editing));
}

// Draws until told to stop, looking at a flag: the stop that deletes it may
// come from another thread as soon as its Render returns.
class WaitingPlug : public TestPlug {
 public:
  WaitingPlug() : TestPlug(nullptr, "waiting") {}
  void Render(uint32_t) override {
    inRender = true;
    while (!go.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  std::atomic<bool> inRender{false};
  std::atomic<bool> go{false};
};

// The close (StopUnlessStuck): a call short of the limit is waited for,
// however long; a stuck call is given up on.
TEST_F(FrameHoldTest, TheCloseWaitsForAPassShortOfTheLimitHoweverLongTheStopTakes) {
  auto* waiting = new WaitingPlug;
  bank->slots[62].patch.reset(waiting);
  bank->slots[62].bindings.Attach(waiting);
  stuck->block = false;
  StartAsUserInterface();
  performer.PushMidi({NoteOnMessage(0, 62, 100), 0});
  ASSERT_TRUE(WaitUntil([&] { return waiting->inRender.load(); }));
  testNow += lv::Performer::kStuckCallMs - 1000;
  std::atomic<int> ended{-1};
  std::thread close([&] { ended = performer.StopUnlessStuck() ? 1 : 0; });
  std::this_thread::sleep_for(std::chrono::milliseconds(10 * lv::Performer::kWatchStepMs));
  EXPECT_EQ(ended.load(), -1) << "the close gave up on a healthy pass";
  waiting->go = true;
  close.join();
  EXPECT_EQ(ended.load(), 1);
  stuck = nullptr;  // deleted with the performance by the stop
}

TEST_F(FrameHoldTest, TheCloseGivesUpOnAStuckCall) {
  StartAsUserInterface();
  StickInRender();
  EXPECT_FALSE(performer.StopUnlessStuck());
  stuck->release.Set();
}

}  // namespace
}  // namespace lvtest
