/*
 * The main dialog's recording commands: a save-dialog request for a .midicap file; a start that
 * creates a CaptureWriter and hands it to the Performer, only from Live; and a stop that takes the
 * file back and closes it once the Performer is Live again.
 */
#include "capture/capture_recording.h"

#include "capture/capture_record.h"
#include "capture/capture_writer.h"
#include "performer/capture_file.h"
#include "performer/performer.h"
#include "platform/sys/log.h"

namespace lv {

FileDialogRequest CaptureRecordDialog() {
  FileDialogRequest request;
  request.filterName = "Lorvane MIDI capture";
  request.pattern = "*.midicap";
  request.initialName = kDefaultCaptureName;
  request.defaultExtension = "midicap";
  request.confirmOverwrite = true;
  return request;
}

RecordStart StartCaptureRecording(Performer& performer, const std::string& path, RecordingReports* reports) {
  // Checked before the writer is created, so a Performer that is not live leaves no temporary file
  // behind.
  if (performer.State() != Live) return RecordStart::NotLive;
  std::string error;
  std::unique_ptr<CaptureWriter> writer = CaptureWriter::Create(path, &error, performer.GetClock(), reports);
  if (writer == nullptr) {
    sys::Log("StartCaptureRecording: %s", error.c_str());
    return RecordStart::FileError;
  }
  // The writer discards its file if the state changed meanwhile.
  return performer.StartRecording(std::move(writer)) ? RecordStart::Started : RecordStart::NotLive;
}

RecordingKept StopCaptureRecording(Performer& performer) {
  // Not recording: an empty RecordingKept, and the state is left as it was.
  if (performer.State() != Recording) return {};
  performer.SetState(Halted);
  const std::unique_ptr<CaptureFile> file = performer.TakeCaptureFile();
  performer.SetState(Live);
  // Closed with the show live again: the close may wait for a stalled disk.
  RecordingKept kept;
  // The Performer held no file: nothing was kept, so the default RecordingKept is returned.
  if (file == nullptr) return kept;
  file->Close();
  if (file->Recorded() != nullptr) kept = *file->Recorded();
  return kept;
}

}  // namespace lv
