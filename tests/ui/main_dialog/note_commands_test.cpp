// The "Notes" buttons: assign, edit, priority and delete.
#include "main_dialog_fixture.h"

namespace uitest {
namespace {

using NoteCommandsTest = MainDialogTest;

// Channels 0 and 1 play (mask 0x0003), but channel 1 is then given bank 9, so only channel 0 still
// plays the bank the note goes into. The patch's mask is expected to be 0x0003 without channel 1,
// which is 0x0001, with a single create: entry in the journal.
TEST_F(NoteCommandsTest, AssignedNoteGetsDeviceObjectsForTheChannelsPlayingItsBankOnly) {
  NewPerformance();
  // The performance plays channels 0 and 1, but channel 1 has moved to another bank.
  Current()->channelMask = 0x0003;
  performer.SetChannelMask(0x0003);
  lv::Bank* other = Current()->CreateBank(9);
  performer.SetChannelBank(1, other);
  Assign(64, 0);
  lv::Plug* patch = Current()->NotePatch(64);
  ASSERT_NE(patch, nullptr);
  EXPECT_EQ(patch->channelMask, 0x0001);
  EXPECT_EQ(journal.Matching("create:").size(), 1u);
  EXPECT_EQ(Current()->modified, 1);
  EXPECT_EQ(Cell(64, 3), "Alpha");
  ASSERT_FALSE(shelf.shown.empty());
  EXPECT_EQ(shelf.shown.back(), Current()->NoteSlotAt(64));
}

// With configureResult false, the settings step turns the new patch down. The note must end up
// with no patch and no bindings. The error box is shown, and the performer stays Live.
TEST_F(NoteCommandsTest, SettingsDialogRefusingANewAssignmentLeavesTheNoteEmpty) {
  NewPerformance();
  alpha->configureResult = false;
  Assign(40, 0);
  ASSERT_EQ(prompts.Boxes().size(), 1u);
  EXPECT_EQ(prompts.Boxes()[0].text, "Error assigning note");
  EXPECT_EQ(prompts.Boxes()[0].caption, "Error");
  EXPECT_EQ(Current()->NotePatch(40), nullptr);
  EXPECT_EQ(Current()->NoteSlotAt(40)->bindings.Count(), 0);
  EXPECT_EQ(Cell(40, 3), "");
  EXPECT_EQ(shelf.shown.back(), Current()->NoteSlotAt(40));  // the shelf shows the emptied slot
  EXPECT_EQ(performer.State(), lv::Live);
}

TEST_F(NoteCommandsTest, KindThatCannotBeCreatedIsReportedAndAssignsNothing) {
  kinds.Add("Fixed", "Sources", "not creatable", lv::kKindNotCreatable);
  NewPerformance();
  Assign(41, 2);
  ASSERT_EQ(prompts.Boxes().size(), 1u);
  EXPECT_EQ(prompts.Boxes()[0].text, "Error assigning note");
  EXPECT_EQ(Current()->NotePatch(41), nullptr);
}

// The first Assign answers No to the "Note in use" question. The note keeps its patch, and column
// 3 still reads "Alpha".
TEST_F(NoteCommandsTest, ReassigningAnAssignedNoteAsksAndCancellingTheChooserLeavesNoStalePatch) {
  NewPerformance();
  Assign(50, 0);
  lv::NoteSlot* slot = Current()->NoteSlotAt(50);
  prompts.answer = window::kIdNo;
  Assign(50, 1);
  EXPECT_EQ(prompts.Boxes().back().text, "This note is already assigned.  Do you wish to clear it?");
  EXPECT_EQ(prompts.Boxes().back().caption, "Note in use");
  EXPECT_EQ(prompts.Boxes().back().defaultButton, 1);
  EXPECT_EQ(Cell(50, 3), "Alpha");

  prompts.answer = window::kIdYes;
  shelf.shown.clear();
  dialogs.notes = {50};
  dialogs.plugins = {};  // the chooser is cancelled
  // Answering Yes clears the old patch before the chooser opens. The empty plugins list then
  // cancels the chooser, so the slot is left with no patch rather than the cleared one.
  dialog->Command(ids::kAssign);
  EXPECT_FALSE(slot->patch);
  EXPECT_EQ(Cell(50, 3), "");
  ASSERT_FALSE(shelf.shown.empty());
  EXPECT_EQ(shelf.shown.back(), slot);
}

// Note 60 is sounding when it is deleted. Deleting takes no question, destroys the patch exactly
// once, and leaves no active notes. The journal then holds exactly one state-at-off: entry.
TEST_F(NoteCommandsTest, DeletingANoteReleasesItWhileEditingSoNoNoteOnCanRestartIt) {
  NewPerformance();
  Assign(60, 0);
  UiPlug* patch = alpha->last;
  // The message word packs status 0x90 in the low byte, note 60 (0x3C) in the next and velocity
  // 100 (0x64) in the third: 0x643C90.
  performer.NoteOn(0, 0x90u | 60u << 8 | 100u << 16);
  ASSERT_EQ(performer.ActiveNoteCount(), 1);
  int destroyed = 0;
  patch->destroyed = &destroyed;
  const size_t boxes = prompts.Boxes().size();
  dialogs.notes = {60};
  dialog->Command(ids::kDeleteNote);
  EXPECT_EQ(prompts.Boxes().size(), boxes);  // no question
  EXPECT_EQ(destroyed, 1);
  EXPECT_EQ(performer.ActiveNoteCount(), 0);
  EXPECT_EQ(journal.Matching("state-at-off:"), std::vector<std::string>{"state-at-off:6"});
  EXPECT_EQ(Cell(60, 3), "");
  EXPECT_EQ(performer.State(), lv::Live);
}

TEST_F(NoteCommandsTest, PatchIsEditedWithItsDeviceObjectsRemade) {
  NewPerformance();
  Assign(61, 0);
  UiPlug* patch = alpha->last;
  // The journal is cleared here so that only the release and create made by the edit are counted.
  journal.Clear();
  dialogs.notes = {61};
  dialog->Command(ids::kEdit);
  // Assign configured the patch once, so 2 means the edit ran the settings step again.
  EXPECT_EQ(patch->configured, 2);
  EXPECT_EQ(journal.Matching("release:").size(), 1u);
  EXPECT_EQ(journal.Matching("create:").size(), 1u);
  EXPECT_EQ(patch->channelMask, 0x0001);
  // Note 62 was never assigned, so editing it only brings up the "Note unused" box.
  dialogs.notes = {62};
  dialog->Command(ids::kEdit);
  EXPECT_EQ(prompts.Boxes().back().text, "This note is not assigned.");
  EXPECT_EQ(prompts.Boxes().back().caption, "Note unused");
}

TEST_F(NoteCommandsTest, PriorityAnswerChangesTheSlotAndNoChangeKeepsIt) {
  NewPerformance();
  Assign(70, 0);
  dialogs.notes = {70};
  dialogs.priorities = {-5};
  dialog->Command(ids::kPriority);
  EXPECT_EQ(Current()->NoteSlotAt(70)->priority, -5);
  EXPECT_EQ(Cell(70, 1), "-5");
  dialogs.notes = {70};
  // A kNoPriority answer stands for no change, so the priority stays -5.
  dialogs.priorities = {ui::NoteDialogs::kNoPriority};
  dialog->Command(ids::kPriority);
  EXPECT_EQ(Current()->NoteSlotAt(70)->priority, -5);
}

// Outside the live state the note buttons change nothing, and each press
// says why (a playback in particular may be long).
TEST_F(NoteCommandsTest, NoteButtonsOutsideTheLiveStateChangeNothingAndSayWhy) {
  NewPerformance();
  const struct {
    lv::PerformerState state;
    const char* caption;
  } cases[] = {{lv::Halted, "Performance busy"},     {lv::NoteSelect, "Performance busy"},
               {lv::FullScreen, "Full screen"},      {lv::Editing, "Performance busy"},
               {lv::Recording, "Recording in progress"}, {lv::PlayingCapture, "Playback in progress"}};
  // For each state, every one of the four buttons must add exactly one box with that state's
  // caption. No note dialog may open, and the state must not move.
  for (const auto& c : cases) {
    performer.SetState(c.state);
    for (int id : {ids::kAssign, ids::kEdit, ids::kPriority, ids::kDeleteNote}) {
      const size_t boxes = prompts.Boxes().size();
      dialogs.notes = {5};
      dialog->Command(id);
      ASSERT_EQ(prompts.Boxes().size(), boxes + 1) << "state " << c.state << ", button " << id;
      EXPECT_EQ(prompts.Boxes().back().caption, c.caption);
    }
    EXPECT_TRUE(dialogs.calls.empty()) << "state " << c.state;
    EXPECT_EQ(performer.State(), c.state);
  }
  // Playback is the last case, so the last box holds its longer explanation.
  EXPECT_EQ(prompts.Boxes().back().text,
            "A captured MIDI file is playing. This can be done once it has ended (Esc in the full-screen output "
            "ends it).");
}

TEST_F(NoteCommandsTest, NoteButtonsWithoutABankSayWhy) {
  NewPerformance();
  // Answering Yes to deleting the only bank leaves the performance with no current bank.
  prompts.answer = window::kIdYes;
  dialog->Command(ids::kDeleteBank);  // the only bank
  ASSERT_EQ(Current()->currentBank, nullptr);
  struct Case {
    int id;
    const char* text;
  };
  for (const Case& c : {Case{ids::kAssign, "You need to create a patch bank to put the note in"},
                        Case{ids::kEdit, "There is no patch bank, and hence, no active notes"},
                        Case{ids::kPriority, "There is no patch bank, and hence, no active notes"},
                        Case{ids::kDeleteNote, "You need a patch bank to delete notes from"}}) {
    dialog->Command(c.id);
    EXPECT_EQ(prompts.Boxes().back().text, c.text);
    EXPECT_EQ(prompts.Boxes().back().caption, "No patch bank selected");
  }
  // None of the four buttons got as far as opening a note dialog.
  EXPECT_TRUE(dialogs.calls.empty());
}

}  // namespace
}  // namespace uitest
