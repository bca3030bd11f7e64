#include "files/regular_file.h"

#include <sys/stat.h>
#include <unistd.h>

namespace lv {

bool IsReadableFile(const char* path) {
  struct stat info;
  if (path == nullptr || stat(path, &info) != 0 || !S_ISREG(info.st_mode)) return false;
  return access(path, R_OK) == 0;
}

bool SameFile(const char* a, const char* b) {
  struct stat first, second;
  if (a == nullptr || b == nullptr || stat(a, &first) != 0 || stat(b, &second) != 0) return false;
  return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

}  // namespace lv
