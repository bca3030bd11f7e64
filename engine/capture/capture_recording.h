#pragma once
// Recording the performance into a capture file: the main dialog's start and
// stop commands, without the dialogs themselves.
#include <string>

#include "capture/file_dialog_request.h"
#include "capture/recording_kept.h"

namespace lv {

class Performer;

inline constexpr char kRecordErrorText[] = "There was a problem initiating record mode.";
inline constexpr char kRecordErrorCaption[] = "Recording error";

// The save dialog that names the recording.
FileDialogRequest CaptureRecordDialog();

enum class RecordStart {
  Started,
  NotLive,    // recording starts only from the live state; nothing changed
  FileError,  // the file cannot be created; nothing changed
};

// Creates the capture file and moves the Performer to Recording. `reports`
// (may be null) hears at once of a write that fails.
RecordStart StartCaptureRecording(Performer& performer, const std::string& path,
                                  RecordingReports* reports = nullptr);

// Only while recording: halts, closes the file and goes back to Live. Says
// what was kept; a recording not kept whole keeps every whole record written
// before the failure, at its name when nothing was recorded.
RecordingKept StopCaptureRecording(Performer& performer);

}  // namespace lv
