#pragma once
// Where the AVI source's diagnostic lines go: the program's log by default;
// tests may capture them. Called like printf: AviLog("...", ...).
#include <string>

#include "platform/sys/log_channel.h"

namespace lv {

extern sys::LogChannel AviLog;

// Replaces the destination of AviLog lines; null restores the program's log.
inline void SetAviLogSink(sys::LogSink sink) { AviLog.SetSink(sink); }

// Logs `line` about the file at `path` unless the same line was logged about
// it already and the file has not changed since (its size, time or inode):
// a patch retries its source at every bank change and note, and one refusal
// is one line. True when the line was logged.
bool AviLogOncePerFile(const std::string& path, const std::string& line);

// Forgets every line logged, as at start.
void ForgetAviFileLines();

}  // namespace lv
