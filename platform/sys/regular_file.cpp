#include "platform/sys/regular_file.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sys {

std::string ErrorText(int error) {
  // The GNU strerror_r returns its own static text or fills the buffer; a
  // buffer this size holds any language's text whole.
  char buffer[1024];
  return strerror_r(error, buffer, sizeof buffer);
}

RegularFile OpenRegularFile(const char* path) {
  RegularFile file;
  if (path == nullptr || *path == '\0') {
    file.reason = ErrorText(ENOENT);
    return file;
  }
  // The name is looked at first, so that a device is never opened at all
  // (opening a serial port raises its lines, a tape rewinds on its close);
  // the opened file is checked again, as the name may change in between.
  struct stat named;
  if (::stat(path, &named) == 0 && !S_ISREG(named.st_mode)) {
    file.reason = "not a regular file";
    return file;
  }
  const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    file.reason = ErrorText(errno);
    return file;
  }
  struct stat info;
  if (::fstat(fd, &info) != 0) {
    file.reason = ErrorText(errno);
    ::close(fd);
    return file;
  }
  if (!S_ISREG(info.st_mode)) {
    file.reason = "not a regular file";
    ::close(fd);
    return file;
  }
  // Reads of a regular file never wait anyway; blocking mode is what the
  // readers that take the descriptor on expect.
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags != -1) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  file.fd = fd;
  file.size = static_cast<std::int64_t>(info.st_size);
  return file;
}

}  // namespace sys
