// "Options": the sheet on the current performance, and the rebuild its
// changes need.
#include "main_dialog/main_dialog.h"

namespace ui {

void MainDialog::ShowOptions() {
  lv::Performance* performance = Current();
  if (services_.options == nullptr || performance == nullptr || CaptureOrPlayback()) return;
  // The sheet reports a change even after Cancel: its controls act at once.
  const bool changed = services_.options->Show(*performance, Handle());
  // An audio input lost with its sound server comes back once the sheet
  // closes, changed or not: a performer's way to ask for it.
  RestoreAudioInput();
  if (!changed) return;
  UpdateMainTitle();  // and the channel mask to the Performer
  ReopenMidiInput();
  if (services_.display != nullptr) services_.display->SetDisplay(false);
}

}  // namespace ui
