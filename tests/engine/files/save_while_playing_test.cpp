// Saving while the render thread plays a note whose parameter follows a
// controller: each pass sets the value, and the save reads it between passes.
// A pass that never ends does not stop the save.
#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include <gtest/gtest.h>

#include "files/project_file.h"
#include "performer_fixture.h"
#include "platform/sys/event.h"
#include "temp_folder.h"
#include "wait_until.h"

namespace lvtest {
namespace {

constexpr uint32_t kLongWaitMs = 60000;
constexpr int kNote = 60;
constexpr int kController = 1;

// Counts the values passes set; blocks in Render when asked to, as a broken
// plug-in's pass may never end.
class ModulatedPlug : public TestPlug {
 public:
  ModulatedPlug() : TestPlug(nullptr, "modulated") {
    SetParams({lv::ParamInfo{0, 1000, 0, 0, lv::ChunkTag("LEVL"), "Level", nullptr}});
  }
  void SetParam(int32_t i, int32_t value) override {
    TestPlug::SetParam(i, value);
    ++sets;
  }
  void Render(uint32_t) override {
    if (!block.exchange(false)) return;
    inRender.Set();
    release.Wait(kLongWaitMs);
  }
  std::atomic<int> sets{0};
  std::atomic<bool> block{false};
  sys::AutoResetEvent inRender;
  sys::AutoResetEvent release;
};

class SaveWhilePlayingTest : public PerformerTest {
 protected:
  SaveWhilePlayingTest() {
    performer.SetDevice(nullptr);
    lv::NoteSlot& slot = bank->slots[kNote];
    slot.patch.reset(plug);
    slot.bindings.Attach(plug);
    slot.bindings.records[0].source = lv::ParamBinding::Controller;
    slot.bindings.records[0].controller = kController;
    // As the program saves.
    context.makeWaitingKnobWrites = [this] { performer.MakeKnobWrites(); };
    context.holdPasses = [this] { return performer.HoldFrame(); };
    performance->name.Assign(folder.File("show.LVP").c_str());
  }
  ~SaveWhilePlayingTest() override {
    plug->block = false;
    plug->release.Set();
    performer.Stop(kLongWaitMs);
  }

  // The render thread plays the note until its first value is set.
  void PlayNote() {
    Play();
    ASSERT_TRUE(performer.Start());
    performer.PushMidi({NoteOnMessage(0, kNote, 100), 0});
    ASSERT_TRUE(WaitUntil([&] { return plug->sets.load() > 0; })) << "no pass set the bound parameter";
  }
  bool Save() { return lv::SavePerformance(*performance, false, context); }

  TempFolder folder;
  lv::ProjectFileContext context;
  ModulatedPlug* plug = new ModulatedPlug;  // the slot owns it
};

// Under ThreadSanitizer a value read while a pass sets it is reported.
TEST_F(SaveWhilePlayingTest, SavesReadBoundValuesBetweenPasses) {
  PlayNote();
  const int before = plug->sets.load();
  int saves = 0;
  const auto deadline = std::chrono::steady_clock::now() + kGenerousDeadline;
  // Saves until several passes have set values in between, turning the
  // controller so the values change.
  while ((saves < 10 || plug->sets.load() < before + 20) && std::chrono::steady_clock::now() < deadline) {
    performer.PushMidi({Message(0xB0, kController, saves & 127), 0});
    ASSERT_TRUE(Save()) << "save " << saves;
    ++saves;
  }
  EXPECT_GE(plug->sets.load(), before + 20) << "the passes stood still while " << saves << " saves ran";
  EXPECT_FALSE(performer.NotResponding());
}

// On the user interface's thread, whose waits for a pass end once the pass is
// stuck.
TEST_F(SaveWhilePlayingTest, APassThatNeverEndsDoesNotStopTheSave) {
  performer.SetUserInterfaceThread(std::this_thread::get_id());
  PlayNote();
  plug->block = true;
  ASSERT_TRUE(plug->inRender.Wait(kLongWaitMs));
  testNow += lv::Performer::kStuckCallMs;  // the call has run past the limit
  std::filesystem::remove(performance->name.CStr());

  EXPECT_TRUE(Save());
  EXPECT_TRUE(performer.NotResponding());
  EXPECT_TRUE(std::filesystem::exists(performance->name.CStr()));
}

}  // namespace
}  // namespace lvtest
