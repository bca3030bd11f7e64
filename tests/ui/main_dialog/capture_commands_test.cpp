// Recording MIDI, and the commands a recording or playback must refuse.
#include <filesystem>
#include <thread>

#include <QCoreApplication>
#include <QTest>

#include "main_dialog/engine_capture_commands.h"
#include "main_dialog_fixture.h"

namespace uitest {
namespace {

// These are the dialog item ids that must hide while recording and show again once it stops.
constexpr int kHiddenWhileRecording[] = {1000, 1001, 1002, 1011, 1008, 1013, 1005, 1003, 1009,
                                         1138, 1139, 1007, 1006, 1052, 1106, 1113, 1114, 1115};

using CaptureCommandsTest = MainDialogTest;

// The prompt supplies the file, and capture.started records each start. During recording, a second
// capture, full screen, open and playback must each do nothing: their counters stay put and Open's
// menu action is disabled.
TEST_F(CaptureCommandsTest, RecordingHidesTheEditingControlsUntilStopped) {
  NewPerformance();
  dialog->show();
  prompts.file = "/tmp/show.midicap";
  dialog->Command(ids::kMenuCaptureMidi);
  ASSERT_EQ(capture.started, std::vector<std::string>{"/tmp/show.midicap"});
  EXPECT_EQ(performer.State(), lv::Recording);
  for (int id : kHiddenWhileRecording) EXPECT_FALSE(dialog->Item(id)->isVisible()) << id;
  EXPECT_TRUE(dialog->Item(ids::kStopRecording)->isVisible());
  // Nothing else may take the display or the capture file away meanwhile.
  dialog->Command(ids::kMenuCaptureMidi);
  dialog->Command(ids::kMenuFullScreen);
  dialog->Command(ids::kMenuOpen);
  dialog->Command(ids::kMenuPlayCapture);
  EXPECT_EQ(capture.started.size(), 1u);
  EXPECT_TRUE(display.calls.empty());
  EXPECT_EQ(projects.loads, 0);
  EXPECT_EQ(capture.plays, 0);
  EXPECT_FALSE(dialog->MenuAction(ids::kMenuOpen)->isEnabled());

  // One stop returns to Live, restores every hidden item and hides the stop button.
  dialog->Command(ids::kStopRecording);
  EXPECT_EQ(capture.stops, 1);
  EXPECT_EQ(performer.State(), lv::Live);
  for (int id : kHiddenWhileRecording) EXPECT_TRUE(dialog->Item(id)->isVisible()) << id;
  EXPECT_FALSE(dialog->Item(ids::kStopRecording)->isVisible());
}

// From PlayingCapture the capture command starts nothing. From Live, a start that returns false
// shows the error box and leaves the state Live with the controls enabled.
TEST_F(CaptureCommandsTest, RecordingStartsOnlyFromLiveAndReportsAFileThatCannotBeMade) {
  NewPerformance();
  prompts.file = "/tmp/show.midicap";
  performer.SetState(lv::PlayingCapture);
  dialog->Command(ids::kMenuCaptureMidi);
  EXPECT_TRUE(capture.started.empty());
  performer.SetState(lv::Live);
  capture.startResult = false;
  dialog->Command(ids::kMenuCaptureMidi);
  ASSERT_EQ(prompts.Boxes().size(), 1u);
  EXPECT_EQ(prompts.Boxes()[0].text, "There was a problem initiating record mode.");
  EXPECT_EQ(prompts.Boxes()[0].caption, "Recording error");
  EXPECT_TRUE(dialog->Item(ids::kAssign)->isEnabled());
  EXPECT_EQ(performer.State(), lv::Live);
}

// An end-of-playback message makes exactly one render stop. When the render thread does not
// answer, List Patches and New each give a "Playback ending" box instead of their dialog and the
// title says it is waiting. The dialog retries on its own, so qWaitFor waits for a later stop
// attempt; after it, listing works and the title is plain. Full screen is refused while cust is 1
// and asks the display for true when cust is 0.
TEST_F(CaptureCommandsTest, EndOfPlaybackStopsTheRenderAndFullScreenHonoursTheCustomFlag) {
  NewPerformance();
  performer.SetState(lv::PlayingCapture);
  dialog->NoteReports();  // reports of the end of playback arrive on the main dialog
  dialog->OnMessage(lv::kPlaybackEndMessage, 0, 0);
  EXPECT_EQ(capture.renderStops, 1);
  performer.SetState(lv::Live);

  // An end the render thread does not answer stays pending, and commands
  // that need the live state say so, until a later try is answered.
  capture.renderStopAnswers = false;
  dialog->OnMessage(lv::kPlaybackEndMessage, 0, 0);
  EXPECT_EQ(capture.renderStops, 2);
  const size_t boxes = prompts.Boxes().size();
  dialog->Command(ids::kListPatches);
  dialog->Command(ids::kMenuNew);
  ASSERT_EQ(prompts.Boxes().size(), boxes + 2);
  EXPECT_EQ(prompts.Boxes().back().caption, "Playback ending");
  EXPECT_TRUE(dialogs.calls.empty());
  EXPECT_EQ(dialog->windowTitle().toStdString(),
            "Lorvane GPU v1.06 - Untitled - Playback ended, waiting for the render thread");
  capture.renderStopAnswers = true;
  const int tried = capture.renderStops;
  ASSERT_TRUE(QTest::qWaitFor([&] { return capture.renderStops > tried; }, 60000));
  dialog->Command(ids::kListPatches);
  EXPECT_EQ(dialogs.calls, std::vector<std::string>{"list"});
  EXPECT_EQ(dialog->windowTitle().toStdString(), "Lorvane GPU v1.06 - Untitled");
  Current()->cust = 1;
  dialog->Command(ids::kFull);
  EXPECT_TRUE(display.calls.empty());
  Current()->cust = 0;
  dialog->Command(ids::kFull);
  EXPECT_EQ(display.calls, std::vector<bool>{true});
}

// The real engine runs on the fixture's performer. The old file is removed first, so its existence
// afterwards proves the recording wrote it. An empty string from StopRecording means a clean stop.
// A start into a missing folder fails and leaves the state Live.
TEST_F(CaptureCommandsTest, EngineRecordingWritesTheCaptureFileUntilStopped) {
  NewPerformance();
  ui::EngineCaptureCommands engine(performer, nullptr);
  const std::string path = (std::filesystem::temp_directory_path() / "ui-recording.midicap").string();
  std::filesystem::remove(path);
  ASSERT_TRUE(engine.StartRecording(path, nullptr));
  EXPECT_EQ(performer.State(), lv::Recording);
  EXPECT_NE(performer.GetCaptureFile(), nullptr);
  EXPECT_EQ(engine.StopRecording(), "");
  EXPECT_EQ(performer.State(), lv::Live);
  EXPECT_EQ(performer.GetCaptureFile(), nullptr);
  EXPECT_TRUE(std::filesystem::exists(path));
  EXPECT_FALSE(engine.StartRecording("/no/such/folder/x.midicap", nullptr));
  EXPECT_EQ(performer.State(), lv::Live);
}

// The trouble callback exists once recording starts and is called here from another thread. It may
// open no box, and the button text changes only after processEvents, so the update is queued to
// the dialog's thread. The stop then shows stopText in a box and resets the button for the next
// recording.
TEST_F(CaptureCommandsTest, AFailedWriteShowsOnTheStopButtonAndTheStopTellsWhatWasKept) {
  NewPerformance();
  dialog->show();
  prompts.file = "/tmp/show.midicap";
  dialog->Command(ids::kMenuCaptureMidi);
  ASSERT_TRUE(capture.trouble);
  // The writer's thread reports; the button changes once the dialog's loop runs.
  std::thread writer([&] { capture.trouble("Disk full: kept 1.2 s - Press to stop"); });
  writer.join();
  EXPECT_TRUE(prompts.Boxes().empty()) << "a box in the middle of the show";
  QCoreApplication::processEvents();
  EXPECT_EQ(dialog->Item(ids::kStopRecording)->property("text").toString(),
            QStringLiteral("Disk full: kept 1.2 s - Press to stop"));
  EXPECT_EQ(performer.State(), lv::Recording);

  capture.stopText = "The disk filled 1.2 seconds into the recording.";
  dialog->Command(ids::kStopRecording);
  ASSERT_EQ(prompts.Boxes().size(), 1u);
  EXPECT_EQ(prompts.Boxes()[0].text, "The disk filled 1.2 seconds into the recording.");
  EXPECT_EQ(prompts.Boxes()[0].caption, "Recording error");
  // The next recording starts with the button's own text.
  EXPECT_EQ(dialog->Item(ids::kStopRecording)->property("text").toString(),
            QStringLiteral("Recording MIDI - Press to stop"));
}

// A close finishes the recording's file first. The performer who closed
// (the menu's Exit) is told what was kept; a close asked for from outside
// (a terminate request) only logs it.
TEST_F(CaptureCommandsTest, ClosingWhileRecordingFinishesTheRecordingFirst) {
  // The first pass closes the fixture's dialog as a terminate would. The second builds a new
  // dialog, because the first is closed by then. Clearing modified keeps the save prompt out, so
  // the only box counted is the recording's. finishes is reset so each pass counts its own single
  // finish.
  for (bool byExit : {false, true}) {
    SCOPED_TRACE(byExit ? "Exit" : "terminate");
    if (byExit) {  // a dialog of its own after the first close
      dialog = std::make_unique<ui::MainDialog>(Services());
      dialog->AttachToPerformer();
    }
    NewPerformance();
    prompts.file = "/tmp/show.midicap";
    dialog->Command(ids::kMenuCaptureMidi);
    capture.stopText = "The disk filled 1.2 seconds into the recording.";
    Current()->modified = 0;
    const size_t boxesBefore = prompts.Boxes().size();
    if (byExit) {
      dialog->Command(ids::kMenuExit);
      // Events are processed before the checks, so a close queued by Exit has run by then.
      QCoreApplication::processEvents();
    } else {
      dialog->close();
    }
    EXPECT_EQ(capture.finishes, 1);
    const std::vector<window::MessageBoxRequest> boxes = prompts.Boxes();
    ASSERT_EQ(boxes.size(), boxesBefore + (byExit ? 1 : 0));
    if (byExit) {
      EXPECT_EQ(boxes.back().text, "The disk filled 1.2 seconds into the recording.");
    }
    capture.finishes = 0;
  }
}

}  // namespace
}  // namespace uitest
