/*
 * Tests the main dialog's Options command: it is enabled only when a performance exists and the
 * performer is not recording or playing a capture, and closing the sheet has effects that depend
 * on its answer. The sheet, MIDI input and sound devices are fakes handed to the dialog through
 * its services before it attaches to the performer. The sheet runs a script on the performance and
 * returns `changed`. A changed answer rebuilds the display, reopens MIDI with the device name and
 * passes the channel mask to the performer. An unchanged answer does none of these, and either
 * answer restores the sound devices.
 */
#include <QAction>

#include "main_dialog_fixture.h"

namespace {

using uitest::MainDialogTest;

// The sheet, answered by a script that edits the performance like the pages do.
class ScriptedOptionsSheet final : public ui::OptionsSheetControl {
 public:
  // Counts each opening, applies `edit` when one is set and returns `changed`, so a test chooses
  // both the edits and whether the dialog treats them as a change.
  bool Show(lv::Performance& performance, window::WindowHandle) override {
    ++shown;
    if (edit) edit(performance);
    return changed;
  }
  int shown = 0;
  bool changed = false;
  std::function<void(lv::Performance&)> edit;
};

class RecordingMidi final : public ui::MidiInputControl {
 public:
  // A null device name is recorded as an empty string, so every reopen lands in the vector,
  // including one without a device.
  void Reopen(const char* deviceName) override { reopened.push_back(deviceName != nullptr ? deviceName : ""); }
  std::vector<std::string> reopened;
};

class CountingSound final : public ui::SoundDevicesControl {
 public:
  void Restore() override { ++restores; }
  int restores = 0;
};

class OptionsCommandTest : public MainDialogTest {
 protected:
  OptionsCommandTest() {
    ui::MainDialogServices services = Services();
    services.midi = &midi;
    services.sound = &sound;
    services.options = &sheet;
    dialog = std::make_unique<ui::MainDialog>(services);
    dialog->AttachToPerformer();
  }
  bool OptionsEnabled() const { return dialog->MenuAction(ids::kMenuOptions)->isEnabled(); }

  ScriptedOptionsSheet sheet;
  RecordingMidi midi;
  CountingSound sound;
};

TEST_F(OptionsCommandTest, AvailableWithAPerformanceOutsideRecordingAndPlayback) {
  dialog->UpdateCommandStates();
  EXPECT_FALSE(OptionsEnabled()) << "no performance";
  NewPerformance();
  dialog->UpdateCommandStates();
  EXPECT_TRUE(OptionsEnabled());
  // In each busy state the command must be disabled, and a command sent anyway must still not open
  // the sheet; `shown` staying 0 checks the second part.
  for (lv::PerformerState busy : {lv::Recording, lv::PlayingCapture}) {
    performer.SetState(busy);
    dialog->UpdateCommandStates();
    EXPECT_FALSE(OptionsEnabled()) << busy;
    dialog->Command(ids::kMenuOptions);
    EXPECT_EQ(0, sheet.shown) << "a display rebuild would cut state " << busy << " short";
  }
}

TEST_F(OptionsCommandTest, AChangeRebuildsTheDisplayWindowedReopensMidiAndPassesTheChannels) {
  NewPerformance();
  display.calls.clear();
  midi.reopened.clear();
  sheet.changed = true;
  sheet.edit = [](lv::Performance& p) {
    p.channelMask = 0x0006;
    p.SetMidiDevice("USB Keys");
  };
  dialog->Command(ids::kMenuOptions);
  EXPECT_EQ(1, sheet.shown);
  EXPECT_EQ(0x0006u, performer.ChannelMask());
  EXPECT_EQ((std::vector<std::string>{"USB Keys"}), midi.reopened);
  // One `false` entry means exactly one display rebuild, the windowed one.
  EXPECT_EQ((std::vector<bool>{false}), display.calls);
  EXPECT_EQ(dialog->windowTitle().toStdString(), "Lorvane GPU v1.06 - Untitled");
}

TEST_F(OptionsCommandTest, NoChangeRebuildsNothing) {
  NewPerformance();
  display.calls.clear();
  midi.reopened.clear();
  // `changed` stays false here, so the script's mask of 0x0006 must never reach the performer.
  sheet.edit = [](lv::Performance& p) { p.channelMask = 0x0006; };
  dialog->Command(ids::kMenuOptions);
  EXPECT_EQ(1, sheet.shown);
  EXPECT_TRUE(display.calls.empty());
  EXPECT_TRUE(midi.reopened.empty());
  EXPECT_NE(0x0006u, performer.ChannelMask());
}

}  // namespace

namespace {

// The performer brings back the sound devices lost with their sound server
// by closing the sheet, changed or not, or by File > New.
TEST_F(OptionsCommandTest, TheSheetClosingAndFileNewBringBackTheSoundDevices) {
  NewPerformance();
  // The count grows by one at each step: File > New gives 1, then each closing of the sheet adds
  // one whether it changed anything or not, giving 2 and then 3.
  EXPECT_EQ(1, sound.restores) << "File > New";
  dialog->Command(ids::kMenuOptions);
  EXPECT_EQ(2, sound.restores) << "the sheet closed without a change";
  sheet.changed = true;
  dialog->Command(ids::kMenuOptions);
  EXPECT_EQ(3, sound.restores) << "the sheet closed with a change";
}

}  // namespace
