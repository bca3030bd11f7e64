// The end of a capture's playback, and of a render, reaching the main dialog
// while the pass that met it runs long: the end is acted on once the pass
// ends, never refused or reported, so the program returns to live, the
// render's file is finished and commands work again.
#include <QApplication>
#include <chrono>
#include <cstdio>
#include <thread>

#include "../../engine/capture/capture_test_support.h"
#include "main_dialog/engine_capture_commands.h"
#include "main_dialog_fixture.h"
#include "platform/media/video_stream_reader.h"
#include "render/render_controller.h"
#include "render_fakes.h"

namespace uitest {
namespace {

constexpr uint8_t kNote = 61;

// Its first drawing takes 1.7 s, as a kind's first drawing on a loaded
// machine may.
class SlowPlug final : public lvtest::TestPlug {
 public:
  explicit SlowPlug(lv::Performer& performer) : TestPlug(nullptr, "slow"), performer_(performer) {}
  void Render(uint32_t) override {
    if (slowed.exchange(true)) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(1700));
    refusedMeanwhile = performer_.NotResponding();
  }
  std::atomic<bool> slowed{false};
  std::atomic<bool> refusedMeanwhile{false};

 private:
  lv::Performer& performer_;
};

int64_t FrameCount(const std::filesystem::path& path) {
  std::string error;
  auto reader = media::OpenVideoStream(path, &error);
  EXPECT_TRUE(reader) << path << ": " << error;
  return reader ? reader->Info().frameCount : -1;
}

class PlaybackEndTest : public MainDialogTest {
 protected:
  PlaybackEndTest() {
    // The dialog over the engine's own capture commands and render.
    ui::MainDialogServices services = Services();
    services.capture = &engineCapture;
    dialog = std::make_unique<ui::MainDialog>(std::move(services));
    dialog->AttachToPerformer();
    controller.SetFrameGrabber(&grabber);
    performer.SetUserInterfaceThread(std::this_thread::get_id());
    NewPerformance();
    Current()->width = 64;
    Current()->height = 48;
  }
  ~PlaybackEndTest() override { performer.Stop(60000); }

  // Puts `patch` (owned by its slot) on the note the capture plays, saves the
  // capture and starts the render thread.
  void Begin(lvtest::TestPlug* patch, const lvtest::CaptureBytes& capture) {
    lv::NoteSlot& slot = Current()->currentBank->slots[kNote];
    slot.patch.reset(patch);
    slot.bindings.Attach(patch);
    patch->channelMask = 1;
    capture.Save(folder / "show.midicap");
    EXPECT_TRUE(performer.Start());
  }

  void EndDuringSlowPass(bool render);

  // Runs the dialog's loop until the state is `state` (false when it never is).
  bool LoopUntil(lv::PerformerState state, std::chrono::seconds limit = std::chrono::seconds(20)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (performer.State() != state) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      QApplication::processEvents();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
  }

  lvtest::ScratchFolder folder;
  lvtest::RenderAnswers answers{(folder / "show.midicap").string(), (folder / "out.avi").string()};
  lvtest::GreyGrabber grabber;
  lv::RenderController controller{performer, answers, answers};
  ui::EngineCaptureCommands engineCapture{performer, &controller};
};

// Plays or renders the capture to its end, which the slow pass meets.
void PlaybackEndTest::EndDuringSlowPass(bool render) {
  auto* slow = new SlowPlug(performer);
  // The note that the slow drawing plays is the capture's last event.
  Begin(slow, lvtest::CaptureBytes{}
                  .Event(lvtest::Message(0xF8), 0)
                  .Event(lvtest::Message(0x90, kNote, 100), 200));
  dialog->Command(render ? ids::kMenuRenderCapture : ids::kMenuPlayCapture);
  ASSERT_TRUE(answers.errors.empty()) << answers.errors[0];
  ASSERT_EQ(performer.State(), lv::PlayingCapture);
  EXPECT_EQ(dialog->windowTitle().toStdString(),
            render ? "Lorvane GPU v1.06 - Untitled - Rendering captured MIDI"
                   : "Lorvane GPU v1.06 - Untitled - Playing captured MIDI");

  EXPECT_TRUE(LoopUntil(lv::Live)) << "the end was lost: the program stays in playback";
  EXPECT_FALSE(slow->refusedMeanwhile) << "a slow pass was taken for a stuck one";
  EXPECT_FALSE(performer.NotResponding());
  EXPECT_FALSE(controller.Active());
  EXPECT_EQ(performer.GetCaptureFile(), nullptr);
  EXPECT_EQ(dialog->windowTitle().toStdString(), "Lorvane GPU v1.06 - Untitled");
  if (render) {
    // The render's file finished at its name, every frame in it readable.
    EXPECT_EQ(folder.Names(), (std::vector<std::string>{"out.avi", "show.midicap"}));
    EXPECT_GT(FrameCount(folder / "out.avi"), 0);
  }
  // Commands that need the live state and the render thread work again.
  const size_t proposals = dialogs.proposals.size();
  dialog->Command(ids::kCreateNew);  // cancelled in its dialog
  EXPECT_EQ(dialogs.proposals.size(), proposals + 1);
  EXPECT_TRUE(answers.errors.empty());
}

TEST_F(PlaybackEndTest, APlaybackEndMetBySlowPassIsActedOnOnceTheRenderThreadAnswers) { EndDuringSlowPass(false); }

TEST_F(PlaybackEndTest, ARenderEndMetBySlowPassIsActedOnOnceTheRenderThreadAnswers) { EndDuringSlowPass(true); }

// Every drawing takes 1.5 s: a patch far too heavy for the machine.
class HeavyPlug final : public lvtest::TestPlug {
 public:
  HeavyPlug() : TestPlug(nullptr, "heavy") {}
  void Render(uint32_t) override {
    ++renders;
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  }
  std::atomic<int> renders{0};
};

TEST_F(PlaybackEndTest, APlaybackWhosePassesAllOutlastTheHoldReturnsToLiveWithinAFewPassesOfItsEnd) {
  auto* heavy = new HeavyPlug;
  // The note draws from the playback's first pass on; the file ends in its
  // fourth (a frame steps the clock by 1000 / 59.94 ms).
  constexpr int kPassesToTheEnd = 4;
  Begin(heavy, lvtest::CaptureBytes{}
                   .Event(lvtest::Message(0x90, kNote, 100), 0)
                   .Event(lvtest::Message(0xF8), 50));
  std::atomic<int> told{0};
  performer.SetStuckReport([&](const lv::Performer::Stuck&) { ++told; });

  dialog->Command(ids::kMenuPlayCapture);
  ASSERT_TRUE(answers.errors.empty()) << answers.errors[0];
  ASSERT_EQ(performer.State(), lv::PlayingCapture);
  EXPECT_TRUE(LoopUntil(lv::Live, std::chrono::seconds(60))) << "still not live after " << heavy->renders.load()
                                                            << " passes";
  std::printf("passes drawn until live: %d, the file ending in pass %d\n", heavy->renders.load(), kPassesToTheEnd);
  EXPECT_LE(heavy->renders.load(), kPassesToTheEnd + 3);
  EXPECT_EQ(told.load(), 0);
  EXPECT_EQ(performer.GetCaptureFile(), nullptr);
  EXPECT_EQ(dialog->windowTitle().toStdString(), "Lorvane GPU v1.06 - Untitled");
  // Commands that need the live state and the render thread work again.
  const size_t proposals = dialogs.proposals.size();
  dialog->Command(ids::kCreateNew);  // cancelled in its dialog
  EXPECT_EQ(dialogs.proposals.size(), proposals + 1);
  EXPECT_TRUE(answers.errors.empty());
}

}  // namespace
}  // namespace uitest
