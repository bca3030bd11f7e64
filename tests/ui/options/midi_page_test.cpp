/*
 * Tests the options sheet's MIDI page against the fixture's fake device listing, settings and
 * folder prompts. The checks cover what the page shows from the performance, which listed device
 * it selects for a stored name, and what OK, Cancel and Browse write back. Each test sets the
 * performance, settings or listing before `Open`, because the page reads them when it opens.
 * `accept` and `reject` stand for OK and Cancel.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

#include "options/midi_page.h"
#include "options_fixture.h"

namespace {

using optionstest::OptionsTest;
using ui::OptionsSheet;
using namespace ui::midi_page;

class MidiPageTest : public OptionsTest {
 protected:
  // Index 1, the USB keys entry, is the device that most cases below expect to be selected.
  MidiPageTest() { midi.names = {"Midi Through:Midi Through Port-0", "USB Keys:USB Keys MIDI 1"}; }
};

TEST_F(MidiPageTest, ShowsThePerformancesChannelsHoldAndFolder) {
  // 0x8005 sets bits 0, 2 and 15, so only channels 1, 3 and 16 should show as checked.
  performance.channelMask = 0x8005;
  performance.hold = 1;
  settings.freeFramePath = "/plugins/ff";
  Open(OptionsSheet::kMidiPage);
  for (int c = 0; c < 16; ++c)
    EXPECT_EQ(c == 0 || c == 2 || c == 15, Control<QCheckBox>(kChannelChecks[c])->isChecked()) << "channel " << c + 1;
  EXPECT_TRUE(Control<QCheckBox>(kHoldCheck)->isChecked());
  EXPECT_EQ("/plugins/ff", Control<QLineEdit>(kFreeFrameEdit)->text().toStdString());
  EXPECT_EQ(midi.names, Items(kDeviceCombo));
}

// A stored name that matches a listed one apart from letter case, or that carries a trailing
// address such as " 24:0", selects that entry. A mere prefix of a listed name, or no name at all,
// falls back to index 0.
TEST_F(MidiPageTest, SelectsTheStoredDeviceIgnoringCaseAndAlsaAddress) {
  struct Case {
    const char* stored;
    int selected;
  } cases[] = {
      {"USB Keys:USB Keys MIDI 1", 1},
      {"usb keys:usb keys midi 1", 1},
      {"USB Keys:USB Keys MIDI 1 24:0", 1},  // saved with the address the port had then
      {"USB Keys", 0},
      {nullptr, 0},
  };
  for (const Case& c : cases) {
    performance.SetMidiDevice(c.stored);
    Open(OptionsSheet::kMidiPage);
    EXPECT_EQ(c.selected, Control<QComboBox>(kDeviceCombo)->currentIndex()) << (c.stored ? c.stored : "(none)");
  }
}

TEST_F(MidiPageTest, OkAfterAChangeStoresChannelsHoldAndTheDeviceName) {
  // Clicking toggles: channel 1 starts checked, so bit 0 is cleared, and bit 15 is set, giving
  // 0x10000 | 0x8000 = 0x18000.
  performance.channelMask = 0x10001;  // bits above the sixteen channels stay
  Open(OptionsSheet::kMidiPage);
  Click(kChannelChecks[0]);
  Click(kChannelChecks[15]);
  Click(kHoldCheck);
  Choose(kDeviceCombo, 1);
  sheet->accept();
  EXPECT_EQ(0x18000u, performance.channelMask);
  EXPECT_EQ(1, performance.hold);
  EXPECT_STREQ("USB Keys:USB Keys MIDI 1", performance.MidiDevice());
  EXPECT_EQ(1, performance.modified);
}

TEST_F(MidiPageTest, WithoutDevicesTheStoredNameStays) {
  midi.names.clear();
  performance.SetMidiDevice("Gone Keys");
  Open(OptionsSheet::kMidiPage);
  // With an empty listing nothing is selected, and OK must not overwrite the stored name with
  // anything.
  EXPECT_EQ(-1, Control<QComboBox>(kDeviceCombo)->currentIndex());
  Click(kHoldCheck);
  sheet->accept();
  EXPECT_STREQ("Gone Keys", performance.MidiDevice());
  EXPECT_EQ(1, performance.hold);

  // Even with no MIDI service at all, OK still leaves the stored device name as it was.
  context.services.midi = nullptr;  // no MIDI system at all
  Open(OptionsSheet::kMidiPage);
  Click(kHoldCheck);
  sheet->accept();
  EXPECT_STREQ("Gone Keys", performance.MidiDevice());
}

// A JACK server that did not answer the listing in time: the page says so,
// and the stored device (one of that server's, maybe) is kept unless
// another is picked.
TEST_F(MidiPageTest, AServerThatDidNotAnswerIsNamedAndItsStoredDeviceKept) {
  // The note names the silent server while the listing shows whatever the other backends gave.
  midi.notAnswering = {"JACK"};
  performance.SetMidiDevice("system:midi_capture_1");
  Open(OptionsSheet::kMidiPage);
  auto* note = sheet->findChild<QLabel*>(kNotAnsweringName);
  ASSERT_NE(note, nullptr);
  EXPECT_EQ("The JACK server did not answer: its MIDI devices are not listed.", note->text().toStdString());
  EXPECT_EQ(midi.names, Items(kDeviceCombo));
  Click(kHoldCheck);
  sheet->accept();
  EXPECT_STREQ("system:midi_capture_1", performance.MidiDevice());

  Open(OptionsSheet::kMidiPage);
  Choose(kDeviceCombo, 1);
  sheet->accept();
  EXPECT_STREQ("USB Keys:USB Keys MIDI 1", performance.MidiDevice());

  midi.notAnswering.clear();
  Open(OptionsSheet::kMidiPage);
  EXPECT_EQ(sheet->findChild<QLabel*>(kNotAnsweringName), nullptr);
}

TEST_F(MidiPageTest, ATypedFolderIsStoredOnOkWithoutAMessageAndNotOnCancel) {
  settings.freeFramePath = "./FreeFrame";
  Open(OptionsSheet::kMidiPage);
  Type(kFreeFrameEdit, "/typed/but/cancelled");
  sheet->reject();
  EXPECT_EQ("./FreeFrame", settings.freeFramePath);
  // Cancel drops the typed path, and the context reports no change.
  EXPECT_FALSE(context.Changed()) << "typing is not a change";

  Open(OptionsSheet::kMidiPage);
  Type(kFreeFrameEdit, "/typed/ff");
  sheet->accept();
  EXPECT_EQ("/typed/ff", settings.freeFramePath);
  // A typed folder is stored on OK without a message box and without marking the performance
  // modified.
  EXPECT_TRUE(boxes.Boxes().empty());
  EXPECT_EQ(0, performance.modified);

  Open(OptionsSheet::kMidiPage);
  Type(kFreeFrameEdit, std::string(600, 'x').c_str());
  sheet->accept();
  // A 600-character entry is cut to 511 characters when it is stored.
  EXPECT_EQ(511u, settings.freeFramePath.size()) << "the settings record keeps 511 characters";
}

TEST_F(MidiPageTest, ABrowsedFolderIsStoredAtOnceWithTheRestartMessage) {
  settings.freeFramePath = "/old";
  prompts.folder = "/new/plugins";
  Open(OptionsSheet::kMidiPage);
  // Browse starts the prompt at the stored folder and stores the picked one immediately, before
  // OK, along with a restart message.
  Click(kBrowse);
  ASSERT_EQ(1u, prompts.browseTitles.size());
  EXPECT_EQ("Browse for FreeFrame plugin folder", prompts.browseTitles[0]);
  EXPECT_EQ("/old", prompts.browseStarts[0]);
  EXPECT_EQ("/new/plugins", settings.freeFramePath) << "before OK";
  EXPECT_EQ("/new/plugins", Control<QLineEdit>(kFreeFrameEdit)->text().toStdString());
  ASSERT_EQ(1u, boxes.Boxes().size());
  EXPECT_EQ("This change will not take effect until Lorvane GPU is restarted.", boxes.Boxes()[0].text);
  EXPECT_EQ("FreeFrame Path Updated", boxes.Boxes()[0].caption);
  EXPECT_EQ(window::MessageBoxIcon::kInformation, boxes.Boxes()[0].icon);
  sheet->reject();
  EXPECT_EQ("/new/plugins", settings.freeFramePath) << "Cancel does not take it back";

  // An empty prompt answer acts as a cancelled browse: the path stays as it was and no second box
  // appears.
  prompts.folder.reset();
  Open(OptionsSheet::kMidiPage);
  Click(kBrowse);
  EXPECT_EQ("/new/plugins", settings.freeFramePath) << "a cancelled browse changes nothing";
  EXPECT_EQ(1u, boxes.Boxes().size());
}

}  // namespace
