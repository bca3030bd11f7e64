/*
 * Turns a RecordingKept record into the texts the performer and the log see: a stop-button label
 * once a write failed, an end message only for a recording that is not whole, and a log line for
 * every end.
 */
#include "capture/recording_kept.h"

#include <cstdio>

namespace lv {
namespace {

// Rounds to one decimal, so 12.34 seconds on a full disk makes the button read "Disk full: kept
// 12.3 s - Press to stop".
std::string Seconds(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", seconds);
  return text;
}

std::string WhatHappened(const RecordingKept& kept) {
  return kept.diskFull ? "The disk filled" : "Writing the recording failed (" + kept.failure + ")";
}

}  // namespace

std::string RecordingTroubleButtonText(const RecordingKept& kept) {
  return std::string(kept.diskFull ? "Disk full" : "Write failed") + ": kept " + Seconds(kept.seconds) +
         " s - Press to stop";
}

std::string RecordingEndText(const RecordingKept& kept) {
  if (kept.Whole()) return {};
  // With no failure but not Whole, only the path differs from the target: all was recorded, under
  // another name.
  if (kept.failure.empty())
    return "The recording could not be given its name \"" + kept.target + "\": all of it (" + Seconds(kept.seconds) +
           " seconds) was kept in \"" + kept.path + "\".";
  if (kept.path.empty()) return WhatHappened(kept) + " before anything was recorded: nothing was kept.";
  return WhatHappened(kept) + " " + Seconds(kept.seconds) + " seconds into the recording. Those " +
         Seconds(kept.seconds) + " seconds were kept in \"" + kept.path + "\"; what followed was not recorded.";
}

std::string RecordingLogText(const RecordingKept& kept) {
  if (kept.Whole()) return "Capture recording of " + Seconds(kept.seconds) + " s kept in " + kept.path;
  return RecordingEndText(kept);
}

}  // namespace lv
