#pragma once
// A capture file being recorded. It is written under a temporary name beside
// the target and moved to the target by Close, so a recording abandoned
// without Close never replaces the file that was there.
//
// The records are made on the threads that play (MIDI input, the user
// interface, the render thread, under the Performer's ring lock) and go to
// the disk through a bounded queue, a thread of the recording's own and a
// local socket, to a small writing process: a disk that stalls never stalls the show,
// and a write the kernel holds for good (a share whose server went away)
// holds that process only, never the program's end. What reaches the file is
// known to the byte: when a write fails (a full disk), or the queue fills
// because the disk has stopped answering, the recording stops there, the
// records written whole are kept, and the reports hear of it at once; the
// show goes on without recording. Close trims a record cut short and keeps
// the rest at the name.
//
// Close waits for the writing a bounded time. A writing the disk still holds
// then is left to finish on its own (the file stays at its temporary name,
// which the caller is told); nothing waits for it again.
//
// Locks: the queue's lock is taken under the ring lock and under nothing
// else, and is never held across a disk or socket call.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

#include "capture/recording_kept.h"
#include "performer/capture_file.h"

namespace lv {

struct CaptureWriterLimits {
  // Records waiting for the disk: a stall shorter than this loses nothing.
  // At 60 passes a second the spectra alone fill it in about a minute (at
  // 150, the loop's pace in a virtual display, in about 25 s). The socket to
  // the writing process holds a little more (about 64 KiB).
  size_t queueBytes = size_t(16) << 20;
  // How long Close (and an abandoned recording) waits for the writer.
  uint32_t closeWaitMs = 4000;
};

class CaptureWriter : public CaptureFile {
 public:
  using Clock = uint32_t (*)();

  using Limits = CaptureWriterLimits;

  // Null when the file cannot be created, with the reason in `error`.
  // `clock` (ms) dates the records for the length kept; `reports` may be null.
  static std::unique_ptr<CaptureWriter> Create(const std::string& path, std::string* error, Clock clock = nullptr,
                                               RecordingReports* reports = nullptr, Limits limits = {});
  // Records into `file`, already open (and owned from here on), created at
  // `tempPath`, to be moved to `path` by Close.
  static std::unique_ptr<CaptureWriter> Adopt(int file, std::string path, std::string tempPath, Clock clock,
                                              RecordingReports* reports, Limits limits = {});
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
  struct Shared;
  CaptureWriter(std::shared_ptr<Shared> shared, RecordingKept kept);
  void Put(const uint8_t* bytes, size_t count);
  // Tells the writer to end (keeping or discarding the file) and waits for it
  // within the limit; false when it did not end in time and was let go.
  bool EndWriter(bool keep);

  std::shared_ptr<Shared> shared_;
  std::thread thread_;
  bool closed_ = false;
  RecordingKept kept_;  // after Close: what was kept, and where
};

}  // namespace lv
