#include "avi/avi_log.h"

#include <sys/stat.h>

#include <map>
#include <mutex>
#include <set>
#include <tuple>

namespace lv {

sys::LogChannel AviLog;

namespace {

// What tells one version of a file from another; all zero for a missing one.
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

bool AviLogOncePerFile(const std::string& path, const std::string& line) {
  const FileStamp stamp = StampOf(path);
  {
    std::lock_guard<std::mutex> hold(g_linesLock);
    if (g_lines.size() >= kMostFiles && g_lines.find(path) == g_lines.end()) g_lines.clear();
    FileLines& told = g_lines[path];
    if (told.stamp != stamp) {
      told.stamp = stamp;
      told.lines.clear();
    }
    if (!told.lines.insert(line).second) return false;
  }
  AviLog("%s", line.c_str());
  return true;
}

void ForgetAviFileLines() {
  std::lock_guard<std::mutex> hold(g_linesLock);
  g_lines.clear();
}

}  // namespace lv
