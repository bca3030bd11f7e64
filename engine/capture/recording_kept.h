#pragma once
// What a capture recording holds, and how the performer hears that a write
// failed: at once (the show goes on, unrecorded from there) and again when
// the recording ends, with what was kept.
#include <string>

namespace lv {

struct RecordingKept {
  std::string target;   // the name the recording was given
  std::string path;     // where its records lie; empty when none were kept
  double seconds = 0;   // from the start of the recording to its last kept record
  std::string failure;  // why recording stopped early; empty when it did not
  bool diskFull = false;

  // Everything recorded lies at the chosen name.
  bool Whole() const { return failure.empty() && path == target; }
};

class RecordingReports {
 public:
  virtual ~RecordingReports() = default;
  // The first write that failed, or the disk that stopped taking the
  // records: on the recording's writer thread or on the thread that made the
  // record (MIDI input, user interface or render thread, under the ring
  // lock), under the recording's queue lock. Must not wait for anything.
  virtual void WriteFailed(const RecordingKept& kept) = 0;
};

// The stop button's text once a write failed.
std::string RecordingTroubleButtonText(const RecordingKept& kept);
// What the performer is told when a recording ends that is not whole; empty
// for one that is.
std::string RecordingEndText(const RecordingKept& kept);
// The log line for any end.
std::string RecordingLogText(const RecordingKept& kept);

}  // namespace lv
