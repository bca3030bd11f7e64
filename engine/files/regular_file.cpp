#include "files/regular_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include "platform/sys/regular_file.h"

namespace lv {

bool IsReadableFile(const char* path) {
  // The name is looked at first, so that no device is ever opened; then the
  // file is opened, which never waits, and checked again as it was opened.
  struct stat info;
  if (path == nullptr || stat(path, &info) != 0 || !S_ISREG(info.st_mode)) return false;
  const sys::RegularFile file = sys::OpenRegularFile(path);
  if (file.fd < 0) return false;
  ::close(file.fd);
  return true;
}

}  // namespace lv
