// The File menu: new, open, close, save, bundle, and the save-if-modified
// prompt.
#include "dialogs/program_ids.h"
#include "main_dialog/main_dialog.h"
#include "main_dialog/save_failure_texts.h"

namespace ui {

window::MessageBoxResult MainDialog::PromptSaveModified() {
  lv::Performance* performance = Current();
  if (performance == nullptr || performance->modified == 0) return window::kIdNo;
  const window::MessageBoxResult answer =
      Box("The current performance has been modified - Do you wish to save it?", "Are you sure?",
          window::MessageBoxButtons::kYesNoCancel, window::MessageBoxIcon::kQuestion);
  if (answer != window::kIdYes) return answer;
  return SaveBeforeLeaving(*performance);
}

window::MessageBoxResult MainDialog::SaveBeforeLeaving(lv::Performance& performance) {
  if (services_.projects == nullptr) return window::kIdCancel;
  bool saveAs = false;
  for (;;) {
    if (services_.projects->Save(performance, saveAs)) {
      AddToRecentFiles(performance);
      return window::kIdYes;
    }
    // A cancelled file dialog was the performer's own answer.
    const std::optional<lv::WriteFailure> failure = services_.projects->SaveFailure();
    if (!failure) return window::kIdCancel;
    const window::MessageBoxResult answer = Box(ProjectNotSavedBeforeLeavingText(*failure).c_str(), kSaveProjectCaption,
                                                window::MessageBoxButtons::kYesNoCancel, window::MessageBoxIcon::kWarning);
    // Only an explicit No lets the work go.
    if (answer == window::kIdNo) return window::kIdNo;
    if (answer != window::kIdYes) return window::kIdCancel;
    saveAs = true;
  }
}

void MainDialog::AddToRecentFiles(const lv::Performance& performance) {
  if (services_.recent == nullptr) return;
  services_.recent->Add(performance.name.CStr());
  RebuildRecentFiles();
}

bool MainDialog::ReplacePerformance(lv::Performance* next, bool makeItsWorkBuffers) {
  lv::Performance* previous = Current();
  if (!performer().SetPerformance(nullptr)) return false;
  delete previous;
  if (makeItsWorkBuffers && next != nullptr && services_.display != nullptr)
    services_.display->PrepareWorkBuffers(next->workBuffers);
  return performer().SetPerformance(next);
}

void MainDialog::NewPerformance() {
  if (PromptSaveModified() == window::kIdCancel) return;
  auto* next = new lv::Performance(services_.settings != nullptr ? services_.settings->Defaults()
                                                                 : lv::PerformanceSettings{});
  next->CreateBank(0);
  next->SelectBank(0);
  // Halted while the work buffers it asks for replace the old ones, as for a
  // project opened: no pass draws into a buffer being made or taken away.
  const lv::PerformerState before = performer().State();
  if (!performer().SetState(lv::Halted)) {
    delete next;
    return;
  }
  if (!ReplacePerformance(next, true)) {
    if (Current() != next) delete next;
    performer().SetState(before);
    return;
  }
  performer().SetState(before);
  EnablePerformanceButtons(true);
  UpdateMainTitle();
  ReopenMidiInput();
  RestoreSoundDevices();
}

void MainDialog::OpenPerformance(const char* fileName) {
  if (services_.projects == nullptr || CaptureOrPlayback()) return;
  if (PromptSaveModified() == window::kIdCancel) return;
  // Read while the show plays on: a share that is slow or stalls holds only
  // the read.
  if (!services_.projects->Read(fileName)) {
    const std::string failure = services_.projects->LoadFailure();
    if (!failure.empty())
      Box(failure.c_str(), "Load Lorvan file", window::MessageBoxButtons::kOk, window::MessageBoxIcon::kError);
    return;
  }
  auto* next = new lv::Performance(services_.settings != nullptr ? services_.settings->Defaults()
                                                                 : lv::PerformanceSettings{});
  // The current performance stays halted while the file loads, so a failed
  // load leaves it exactly as it was.
  const lv::PerformerState before = performer().State();
  if (!performer().SetState(lv::Halted)) {
    delete next;
    return;
  }
  performer().SetPerformanceBeingLoaded(next);
  const bool loaded = services_.projects->Load(*next, fileName);
  performer().SetPerformanceBeingLoaded(nullptr);
  if (!loaded) {
    delete next;
    performer().SetState(before);
    const std::string failure = services_.projects->LoadFailure();
    if (!failure.empty())
      Box(failure.c_str(), "Load Lorvan file", window::MessageBoxButtons::kOk, window::MessageBoxIcon::kError);
    return;
  }
  if (services_.recent != nullptr) services_.recent->Add(next->name.CStr());
  if (!ReplacePerformance(next, true)) {
    if (Current() != next) delete next;
    return;
  }
  RebuildRecentFiles();
  if (services_.display != nullptr) {
    services_.display->SetDisplay(false);
  } else {
    performer().SetState(before == lv::Halted ? lv::Live : before);
  }
  UpdateMainTitle();
  ReopenMidiInput();
  RestoreSoundDevices();
}

void MainDialog::ClosePerformance() {
  if (services_.projects == nullptr) return;
  if (lv::Performance* performance = Current()) {
    // Close saves without asking; a file that cannot be written is told, and
    // the performer decides whether the performance goes unsaved.
    if (SaveBeforeLeaving(*performance) == window::kIdCancel) return;
  }
  if (!ReplacePerformance(nullptr)) return;
  EnablePerformanceButtons(false);
  UpdateMainTitle();
}

void MainDialog::SavePerformance(bool saveAs) {
  lv::Performance* performance = Current();
  if (performance == nullptr || services_.projects == nullptr) return;
  if (!services_.projects->Save(*performance, saveAs)) {
    if (const std::optional<lv::WriteFailure> failure = services_.projects->SaveFailure())
      Box(ProjectNotSavedText(*failure).c_str(), kSaveProjectCaption, window::MessageBoxButtons::kOk,
          window::MessageBoxIcon::kError);
    return;
  }
  AddToRecentFiles(*performance);
  if (saveAs) UpdateMainTitle();
}

void MainDialog::BundleProject() {
  lv::Performance* performance = Current();
  if (performance == nullptr || services_.bundler == nullptr) return;
  const std::string before = performance->name.CStr();
  const bool bundled = services_.bundler->Bundle(*performance);
  // A bundle whose copies partly failed was still saved in its new folder,
  // and later saves go there: the title and the list follow the file.
  if (bundled || before != performance->name.CStr()) {
    AddToRecentFiles(*performance);
    UpdateMainTitle();
  }
  const lv::BundleFailures failures = services_.bundler->Failures();
  if (failures.Any())
    Box(BundleFailedText(failures).c_str(), kBundleCaption, window::MessageBoxButtons::kOk,
        window::MessageBoxIcon::kError);
}

void MainDialog::SaveOptionsAsDefaults() {
  lv::Performance* performance = Current();
  if (performance == nullptr || services_.settings == nullptr) return;
  // The record's fields are narrower than the performance's; the work
  // buffers, cursor hiding and custom-size flag stay as they were.
  lv::PerformanceSettings settings = services_.settings->Defaults();
  settings.channelMask = performance->channelMask & 0xFFFFu;
  settings.displayAdapter = static_cast<uint8_t>(performance->displayAdapter);
  settings.width = static_cast<uint16_t>(performance->width);
  settings.height = static_cast<uint16_t>(performance->height);
  settings.bitsPerPixel = static_cast<uint16_t>(performance->bitsPerPixel);
  settings.refreshRate = static_cast<uint16_t>(performance->refreshRate);
  settings.npw2 = performance->npw2;
  settings.hold = performance->hold;
  settings.midiDevice = performance->MidiDevice();
  lv::WriteFailure failure;
  if (!services_.settings->SaveDefaults(settings, &failure))
    Box(DefaultsNotSavedText(failure).c_str(), kSaveDefaultsCaption, window::MessageBoxButtons::kOk,
        window::MessageBoxIcon::kError);
}

}  // namespace ui
