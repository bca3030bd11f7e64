#pragma once
// A capture file being recorded. It is written under a temporary name beside
// the target and moved to the target by Close, so a recording abandoned
// without Close never replaces the file that was there.
//
// Every record goes to the file as it is made, so what a failed write (a
// full disk) leaves behind is known to the byte: the records before it are
// kept, the show goes on without recording, and the reports hear of it at
// once. Close then trims a record cut short and keeps the rest at the name.
#include <cstdint>
#include <memory>
#include <string>

#include "capture/recording_kept.h"
#include "performer/capture_file.h"

namespace lv {

class CaptureWriter : public CaptureFile {
 public:
  using Clock = uint32_t (*)();

  // Null when the file cannot be created, with the reason in `error`.
  // `clock` (ms) dates the records for the length kept; `reports` may be null.
  static std::unique_ptr<CaptureWriter> Create(const std::string& path, std::string* error, Clock clock = nullptr,
                                               RecordingReports* reports = nullptr);
  // Without Close the recording is discarded.
  ~CaptureWriter() override;

  void WriteEvent(const MidiEvent& event) override;
  void WriteSpectrum(const float* spectrum) override;
  // Nothing to play: a recording is never fed.
  bool Feed(Performer&, uint32_t) override { return false; }
  // True when every record reached the file at its name.
  bool Close() override;

  const std::string& Path() const { return kept_.target; }
  const RecordingKept* Recorded() const override { return &kept_; }

 private:
  CaptureWriter(std::string path, std::string tempPath, int file, Clock clock, RecordingReports* reports);
  void Write(const void* bytes, size_t count);

  std::string tempPath_;
  int file_;
  Clock clock_;
  RecordingReports* reports_;
  uint32_t startMs_;
  uint64_t wholeBytes_ = 0;  // the records written whole, from the start
  RecordingKept kept_;
};

}  // namespace lv
