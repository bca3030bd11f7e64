#pragma once
// Where the AVI source's diagnostic lines go: the program's log by default;
// tests may capture them. Called like printf: AviLog("...", ...).
#include <string>

#include "platform/sys/log_channel.h"

namespace lv {

extern sys::LogChannel AviLog;

// Replaces the destination of AviLog lines; null restores the program's log.
inline void SetAviLogSink(sys::LogSink sink) { AviLog.SetSink(sink); }

// Logs `line` about the file at `path` once per file until it changes
// (sys::FirstTellingAbout). True when the line was logged.
bool AviLogOncePerFile(const std::string& path, const std::string& line);

// Forgets every line logged about files, as at start.
void ForgetAviFileLines();

}  // namespace lv
