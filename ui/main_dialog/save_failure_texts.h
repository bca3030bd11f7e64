#pragma once
// What the performer is told when a file of theirs could not be written:
// always the file and the system's reason, and what became of the work.
#include <string>

#include "files/project_bundle.h"
#include "files/write_failure.h"

namespace ui {

// Caption of the boxes about project files, as the save dialog's title.
inline constexpr char kSaveProjectCaption[] = "Save Lorvan file";
inline constexpr char kBundleCaption[] = "Bundle Project";
inline constexpr char kSaveDefaultsCaption[] = "Save Options as Defaults";

// Save and Save As: nothing changed, the work is still open.
std::string ProjectNotSavedText(const lv::WriteFailure& failure);
// Before the performance goes (close, New, Open): asks whether to save it
// under another name (Yes), go on without it (No) or keep it (Cancel).
std::string ProjectNotSavedBeforeLeavingText(const lv::WriteFailure& failure);
// Whatever of the bundle could not be done.
std::string BundleFailedText(const lv::BundleFailures& failures);
std::string DefaultsNotSavedText(const lv::WriteFailure& failure);

}  // namespace ui
