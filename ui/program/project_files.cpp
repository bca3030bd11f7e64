/*
 * ProjectFiles carries the registry, the performer and the main dialog into the performance file
 * operations. Context builds the lv::ProjectFileContext that Save, Load and Bundle pass on, and
 * each operation keeps its failures for the caller. Read fetches a file's bytes on a thread of its
 * own while the user interface keeps running, and holds them in read_ so that the next Load of
 * that path can use them without reading again.
 */
#include "project_files.h"

#include "files/project_bundle.h"
#include "folder_browser/bundle_dialogs.h"
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "platform/sys/log.h"
#include "platform/sys/once_per_file.h"
#include "platform/window/busy_wait.h"
#include "platform/window/qt_window_handle.h"

namespace app {

// Until this is called there are no file dialogs, so Read with no name returns false, and Context
// offers no progress.
void ProjectFiles::SetMainDialog(QWidget* dialog) {
  mainDialog_ = dialog;
  dialogs_ = std::make_unique<lv::CommonProjectFileDialogs>(window::HandleOf(dialog));
}

lv::ProjectFileContext ProjectFiles::Context() {
  lv::ProjectFileContext context;
  context.registry = &registry_;
  context.lfoLock = &performer_.FrameLock();
  context.makeWaitingKnobWrites = [this] { performer_.MakeKnobWrites(); };
  context.holdPasses = [this] { return performer_.HoldFrame(); };
  // Without an adapter counter, the context assumes one adapter.
  context.adapterCount = adapterCount_ ? adapterCount_() : 1;
  context.dialogs = dialogs_.get();
  context.show = show_;
  context.progress = mainDialog_ != nullptr ? &progress_ : nullptr;
  return context;
}

bool ProjectFiles::Save(lv::Performance& performance, bool saveAs) {
  // A save the performer asked for is never cut off by the program's end.
  const lv::ExitWatch::Hold saving(exits_);
  // The previous failure is cleared so that saveFailure_ describes only this save.
  saveFailure_.reset();
  lv::WriteFailure failure;
  lv::ProjectFileContext context = Context();
  context.saveFailure = &failure;
  if (lv::SavePerformance(performance, saveAs, context)) return true;
  // A failure that names no file is neither logged nor kept, and saveFailure_ stays empty.
  if (!failure.file.empty()) {
    sys::Log("The performance could not be saved to %s: %s", failure.file.c_str(), failure.Reason().c_str());
    saveFailure_ = failure;
  }
  return false;
}

bool ProjectFiles::Read(const char* fileName) {
  loadFailure_.clear();
  // Bytes left from an earlier read are dropped, so a failed read leaves nothing for Load to pick
  // up.
  read_.reset();
  std::string path = fileName != nullptr ? fileName : "";
  if (fileName == nullptr) {
    if (dialogs_ == nullptr) return false;
    std::optional<std::string> chosen = dialogs_->AskLoadName();
    if (!chosen || chosen->empty()) return false;
    path = *chosen;
  }
  // Read on a thread of its own while the user interface paints and the
  // show plays; the performer's input waits for the read.
  struct Reading {
    lv::ProjectFileBytes bytes;
    std::string failure;
    bool read = false;
    std::atomic<bool> done{false};
  };
  // The reader thread and this loop share the state. done is stored last, so once it reads true
  // the result fields are complete.
  auto reading = std::make_shared<Reading>();
  if (mainDialog_ != nullptr) {
    progress_.Open("Loading Performance...");
    progress_.SetText("Reading the file...");
  }
  std::thread reader([reading, path, read = reader_] {
    reading->read = read(path, reading->bytes, &reading->failure);
    reading->done.store(true);
  });
  // Each pass runs a slice of the user interface and sleeps 5 ms only if the read is still going,
  // so a finished read is noticed without an extra wait.
  while (!reading->done.load()) {
    window::BusyWaitSlice();
    if (!reading->done.load()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  reader.join();
  window::BusyWaitDone();
  if (mainDialog_ != nullptr) progress_.Close();
  if (!reading->read) {
    sys::LogOncePerFile(path, "Load Lorvan file: " + path + ": " + reading->failure);
    loadFailure_ = reading->failure;
    return false;
  }
  read_ = std::move(reading->bytes);
  return true;
}

bool ProjectFiles::Load(lv::Performance& performance, const char* fileName) {
  loadFailure_.clear();
  lv::ProjectFileContext context = Context();
  context.failure = &loadFailure_;
  // The bytes are taken and read_ is emptied, so they serve at most one Load. Example:
  // Read("a.lv") then Load(p, "b.lv") loads b.lv from disk and discards a.lv's bytes.
  std::optional<lv::ProjectFileBytes> read = std::move(read_);
  read_.reset();
  if (read && (fileName == nullptr || read->path == fileName)) return lv::LoadPerformance(performance, *read, context);
  return lv::LoadPerformance(performance, fileName, context);
}

bool ProjectFiles::Bundle(lv::Performance& performance) {
  const lv::ExitWatch::Hold saving(exits_);
  ui::WindowBundleDialogs dialogs(mainDialog_);
  const lv::ProjectFileContext context = Context();
  // The bundle's failures are reset so they hold only this bundle's. Each kind is logged, and the
  // result is returned either way.
  bundleFailures_ = {};
  const bool bundled = lv::BundleProject(performance, dialogs, context, context.progress, &bundleFailures_);
  if (bundleFailures_.name) sys::Log("Bundle: %s", bundleFailures_.name->c_str());
  if (bundleFailures_.folder)
    sys::Log("Bundle: the folder %s could not be made: %s", bundleFailures_.folder->file.c_str(),
             bundleFailures_.folder->Reason().c_str());
  for (const lv::MediaNotCopied& copy : bundleFailures_.copies)
    sys::Log("Bundle: %s could not be copied: %s", copy.file.c_str(), copy.reason.c_str());
  if (bundleFailures_.project)
    sys::Log("Bundle: the project could not be saved to %s: %s", bundleFailures_.project->file.c_str(),
             bundleFailures_.project->Reason().c_str());
  return bundled;
}

}  // namespace app
