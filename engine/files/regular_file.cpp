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

bool SameFile(const char* a, const char* b) {
  struct stat first, second;
  if (a == nullptr || b == nullptr || stat(a, &first) != 0 || stat(b, &second) != 0) return false;
  return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

}  // namespace lv
