/*
 * Builds the messages a performer sees when a write fails. Each single-file message opens with
 * CouldNotSave's sentence, which names the file and the system's reason, then says what became of
 * the work. BundleFailedText joins one paragraph for each failure that BundleFailures reports.
 */
#include "main_dialog/save_failure_texts.h"

namespace ui {
namespace {

// For example: The options could not be saved to "x.cfg": followed by the reason and a full stop.
std::string CouldNotSave(const char* what, const lv::WriteFailure& failure) {
  return std::string(what) + " could not be saved to \"" + failure.file + "\": " + failure.Reason() + ".";
}

}  // namespace

std::string ProjectNotSavedText(const lv::WriteFailure& failure) {
  return CouldNotSave("The performance", failure) +
         "\n\nNothing on disk was changed; the performance is still open with its changes.";
}

std::string ProjectNotSavedBeforeLeavingText(const lv::WriteFailure& failure) {
  return CouldNotSave("The performance", failure) +
         "\n\nDo you wish to save it under another name?\n"
         "(No discards the changes; Cancel keeps the performance open.)";
}

std::string BundleFailedText(const lv::BundleFailures& failures) {
  std::string text;
  // Each paragraph after the first is preceded by a blank line; the first gets no separator.
  const auto paragraph = [&text](const std::string& more) { text += (text.empty() ? "" : "\n\n") + more; };
  if (failures.name) paragraph(*failures.name + " Nothing was copied or saved.");
  if (failures.folder)
    paragraph("The folder \"" + failures.folder->file + "\" could not be made: " + failures.folder->Reason() + ".");
  if (!failures.copies.empty()) {
    std::string list = "These media files could not be copied into the bundle; their patches still read them where "
                       "they were:";
    // Each media file goes on its own line, with the reason it could not be copied.
    for (const lv::MediaNotCopied& copy : failures.copies) list += "\n" + copy.file + ": " + copy.reason;
    paragraph(list);
  }
  if (failures.project)
    paragraph(CouldNotSave("The project", *failures.project) +
              "\nThe performance keeps its earlier name and media, with its changes.");
  // Empty when BundleFailures holds none of the four kinds of failure.
  return text;
}

std::string DefaultsNotSavedText(const lv::WriteFailure& failure) {
  return CouldNotSave("The options", failure) +
         "\n\nThey are the defaults while the program runs; saving them is tried again when it closes.";
}

}  // namespace ui
