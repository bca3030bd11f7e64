#pragma once
#include <cstdint>
#include <string>

namespace sys {

// A file opened from a name that someone else chose (a project, a drop, the
// recent list): read only when, links followed, it is a regular file. The
// open itself never waits: a FIFO or a device behind the name would block an
// open or a read for good, or never end, so the file is opened non-blocking
// and its kind checked on the opened descriptor, not on the name.
struct RegularFile {
  int fd = -1;          // blocking again, close-on-exec; -1 when refused
  std::int64_t size = 0;  // its size when it was opened
  std::string reason;   // why it was refused: "not a regular file" or the system's text
};

RegularFile OpenRegularFile(const char* path);

// The system's text for an error number, whole, in the performer's language.
std::string ErrorText(int error);

}  // namespace sys
