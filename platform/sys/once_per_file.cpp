#include "platform/sys/once_per_file.h"

#include <sys/stat.h>

#include <map>
#include <mutex>
#include <set>
#include <tuple>

#include "platform/sys/log.h"

namespace sys {

namespace {

// What tells one version of a file from another; all zero for a missing one.
// Taken from the name without opening it, which never waits on a local
// disk, but does as long as a share that stalls does: no pass asks it.
using FileStamp = std::tuple<uint64_t, uint64_t, int64_t, int64_t>;

FileStamp StampOf(const std::string& path) {
  struct stat status {};
  if (stat(path.c_str(), &status) != 0) return {};
  return {status.st_ino, static_cast<uint64_t>(status.st_size), status.st_mtim.tv_sec, status.st_mtim.tv_nsec};
}

struct FileLines {
  FileStamp stamp;
  std::set<std::string> lines;
};

// Sources are opened from the render thread and the user interface's.
std::mutex g_linesLock;
std::map<std::string, FileLines> g_lines;

// Enough files for a whole performance; past it everything is forgotten,
// which at worst repeats a line.
constexpr size_t kMostFiles = 512;

}  // namespace

bool FirstTellingAbout(const std::string& path, const std::string& line) {
  const FileStamp stamp = StampOf(path);
  std::lock_guard<std::mutex> hold(g_linesLock);
  if (g_lines.size() >= kMostFiles && g_lines.find(path) == g_lines.end()) g_lines.clear();
  FileLines& told = g_lines[path];
  if (told.stamp != stamp) {
    told.stamp = stamp;
    told.lines.clear();
  }
  return told.lines.insert(line).second;
}

bool LogOncePerFile(const std::string& path, const std::string& line) {
  if (!FirstTellingAbout(path, line)) return false;
  Log("%s", line.c_str());
  return true;
}

void ForgetFileLines() {
  std::lock_guard<std::mutex> hold(g_linesLock);
  g_lines.clear();
}

}  // namespace sys
