#pragma once
// Lines about files, told once per file: a patch retries its source at every
// bank change and note, and a refused file is still one line in the log.
#include <string>

namespace sys {

// True when `line` was not told about the file at `path` yet, or the file
// changed since (its size, time or inode): the caller tells it then. Safe
// from any thread; it asks the file system about the file, so a caller that
// must never wait on a stalled share (the render thread) tells otherwise.
bool FirstTellingAbout(const std::string& path, const std::string& line);

// `line` to the program's log unless FirstTellingAbout says it was told.
// True when the line was logged.
bool LogOncePerFile(const std::string& path, const std::string& line);

// Forgets every line told, as at start.
void ForgetFileLines();

}  // namespace sys
