// "Options": the sheet on the current performance, and the rebuild its
// changes need.
#include "main_dialog/main_dialog.h"

namespace ui {

void MainDialog::ShowOptions() {
  lv::Performance* performance = Current();
  if (services_.options == nullptr || performance == nullptr || CaptureOrPlayback()) return;
  // The sheet reports a change even after Cancel: its controls act at once.
  const bool changed = services_.options->Show(*performance, Handle());
  // The audio input and the sound output lost with their sound server come
  // back once the sheet closes, changed or not: a performer's way to ask.
  RestoreSoundDevices();
  if (!changed) return;
  UpdateMainTitle();  // and the channel mask to the Performer
  ReopenMidiInput();
  if (services_.display != nullptr) services_.display->SetDisplay(false);
}

}  // namespace ui
