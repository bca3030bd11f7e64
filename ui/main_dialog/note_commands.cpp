// The "Notes" buttons and the assignment of plug-ins to notes.
#include "dialogs/program_ids.h"
#include "main_dialog/main_dialog.h"

namespace ui {

// Sets bit n of the mask for each channel n whose bank is `bank`; a null bank gives 0. For
// example, if channels 0 and 3 play the bank, the mask is 0x0009.
uint16_t MainDialog::ChannelsPlaying(const lv::Bank* bank) const {
  uint16_t mask = 0;
  for (uint8_t channel = 0; channel < lv::Performer::kChannels; ++channel) {
    if (bank != nullptr && performer().ChannelBank(channel) == bank) mask = static_cast<uint16_t>(mask | 1u << channel);
  }
  return mask;
}

// Device objects exist exactly while some channel plays the patch's bank:
// the channel mask is the set of those channels, as a bank switch keeps it.
void MainDialog::CreateDeviceObjects(lv::Plug& patch, const lv::Bank& bank) const {
  const uint16_t channels = ChannelsPlaying(&bank);
  // The mask is set only when some channel plays the bank and the patch made its device objects;
  // if creation fails, the mask keeps its old value.
  if (channels != 0 && patch.CreateDeviceObjects()) patch.channelMask = channels;
}

// Takes ownership of `instance` at once, so it is destroyed on every path that does not store it.
// Returns 1 once the patch is in the slot, bound, and has its device objects. Returns 0 after the
// error box, for example with no bank, a null instance, or a Configure that returned false.
int MainDialog::AssignPatchToNote(lv::Plug* instance, bool configure, window::WindowHandle owner, int note) {
  std::unique_ptr<lv::Plug> owned(instance);
  lv::Performance* performance = Current();
  lv::Bank* bank = performance != nullptr ? performance->currentBank : nullptr;
  bool assigned = false;
  if (bank != nullptr && owned) {
    lv::NoteSlot& slot = bank->slots[note];
    // Bindings come off the slot before the move replaces its patch, so they never point at a
    // destroyed instance.
    slot.bindings.Attach(nullptr);
    slot.patch = std::move(owned);
    slot.priority = 0;
    slot.target = lv::NoteSlot::kScreen;
    // With `configure` false there is no dialog, and the patch counts as assigned.
    assigned = !configure || slot.patch->Configure(owner);
    if (assigned) {
      slot.bindings.Attach(slot.patch.get());
      performance->modified = 1;
      CreateDeviceObjects(*slot.patch, *bank);
      list_->RefreshNote(note);
      return 1;
    }
    // If Configure refused, the bindings are detached before the slot is cleared below.
    slot.bindings.Attach(nullptr);
  }
  Box("Error assigning note", "Error", window::MessageBoxButtons::kOk, window::MessageBoxIcon::kNone, 0,
      owner != nullptr ? owner : Handle());
  // Any patch still in the slot is cleared and the performance marked modified. With no bank,
  // nothing is touched.
  if (bank != nullptr && bank->slots[note].patch) {
    performance->modified = 1;
    bank->slots[note].Clear();
  }
  // The row and the knob shelf must not keep showing the destroyed instance.
  list_->RefreshNote(note);
  return 0;
}

// Returns 0 when the chooser gives a negative index or there is no kinds service. A missing or
// not-creatable kind leaves the instance null, which AssignPatchToNote reports as an error.
int MainDialog::ChoosePlugInForNote(int note, window::WindowHandle owner) {
  const int index = dialogs_->ChoosePlugin(owner);
  if (index < 0 || services_.kinds == nullptr) return 0;
  lv::PlugDesc* kind = services_.kinds->At(index);
  lv::Plug* instance = nullptr;
  if (kind != nullptr && kind->GetKind() != lv::kKindNotCreatable) instance = services_.kinds->Create(kind);
  return AssignPatchToNote(instance, true, owner, note);
}

// Returns 0 for an unassigned note, and -1 when the performer would not release it (the patch is
// untouched). Returns 1 after reconfiguring. Device objects are released before Configure and made
// again afterwards, for whichever channels play the bank then.
int MainDialog::EditNotePatch(int note, window::WindowHandle owner) {
  lv::Performance* performance = Current();
  lv::Bank* bank = performance != nullptr ? performance->currentBank : nullptr;
  if (bank == nullptr || !bank->slots[note].patch) return 0;
  lv::Plug& patch = *bank->slots[note].patch;
  if (!performer().ReleaseNote(static_cast<uint8_t>(note))) return -1;
  if (patch.channelMask != 0) patch.ReleaseDeviceObjects();
  patch.channelMask = 0;
  // Configure's result is ignored: the patch stays assigned whether the user accepted or not.
  patch.Configure(owner);
  CreateDeviceObjects(patch, *bank);
  list_->RefreshNote(note);
  return 1;
}

void MainDialog::AssignNote() {
  if (!LiveOrTellWhy() || !NeedBank("You need to create a patch bank to put the note in")) return;
  const int note = dialogs_->SelectNote(Handle());
  // Live is set again after the modal chooser, before any of the checks below can return.
  performer().SetState(lv::Live);
  lv::Performance* performance = Current();
  if (note < 0 || performance == nullptr || performance->currentBank == nullptr) return;
  // Editing is held through release, clear and plug-in choice; every return after this point first
  // sets Live again.
  if (!performer().SetState(lv::Editing)) return;
  if (performance->currentBank->slots[note].patch) {
    const window::MessageBoxResult answer =
        Box("This note is already assigned.  Do you wish to clear it?", "Note in use",
            window::MessageBoxButtons::kYesNo, window::MessageBoxIcon::kNone, 1);
    if (answer != window::kIdYes) {
      performer().SetState(lv::Live);
      return;
    }
    // Editing since before the release, so no note-on can restart the patch
    // about to be deleted.
    if (!performer().ReleaseNote(static_cast<uint8_t>(note))) {
      performer().SetState(lv::Live);
      return;
    }
    performance->ClearNote(static_cast<uint8_t>(note));
    list_->RefreshNote(note);
  }
  // A 0 also covers a cancelled chooser, where AssignPatchToNote never ran, so the row would not
  // otherwise be refreshed.
  if (ChoosePlugInForNote(note, Handle()) == 0) list_->RefreshNote(note);
  performer().SetState(lv::Live);
}

void MainDialog::EditNote() {
  if (!LiveOrTellWhy() || !NeedBank("There is no patch bank, and hence, no active notes")) return;
  const int note = dialogs_->SelectNote(Handle());
  performer().SetState(lv::Live);
  if (note < 0) return;
  if (!performer().SetState(lv::Editing)) return;
  // Only 0 (no patch) gets the box; -1, a note the performer would not release, returns quietly.
  if (EditNotePatch(note, Handle()) == 0) Box("This note is not assigned.", "Note unused");
  performer().SetState(lv::Live);
}

void MainDialog::ChangePriority() {
  if (!LiveOrTellWhy() || !NeedBank("There is no patch bank, and hence, no active notes")) return;
  const int note = dialogs_->SelectNote(Handle());
  performer().SetState(lv::Live);
  lv::Performance* performance = Current();
  if (note < 0 || performance == nullptr || performance->currentBank == nullptr) return;
  lv::NoteSlot& slot = performance->currentBank->slots[note];
  if (!slot.patch) {
    Box("This note is not assigned.", "Note unused");
    return;
  }
  // Any answer but kNoPriority is stored, narrowed to int8_t. This command never enters Editing.
  const int priority = dialogs_->SelectPriority(Handle(), slot.priority);
  if (priority != NoteDialogs::kNoPriority) {
    slot.priority = static_cast<int8_t>(priority);
    performance->modified = 1;
  }
  list_->RefreshNote(note);
}

void MainDialog::DeleteNote() {
  if (!LiveOrTellWhy() || !NeedBank("You need a patch bank to delete notes from")) return;
  const int note = dialogs_->SelectNote(Handle());
  performer().SetState(lv::Live);
  lv::Performance* performance = Current();
  if (note < 0 || performance == nullptr || performance->currentBank == nullptr) return;
  // Checked before Editing is entered, so an unassigned note leaves the performer's state alone.
  if (!performance->currentBank->slots[note].patch) {
    Box("This note is not currently assigned", "Note unused");
    return;
  }
  if (!performer().SetState(lv::Editing)) return;
  // The slot is cleared only once the performer has released the note. Otherwise the performer
  // goes back to Live and the patch stays.
  if (!performer().ReleaseNote(static_cast<uint8_t>(note))) {
    performer().SetState(lv::Live);
    return;
  }
  performance->ClearNote(static_cast<uint8_t>(note));
  performer().SetState(lv::Live);
  list_->RefreshNote(note);
}

}  // namespace ui
