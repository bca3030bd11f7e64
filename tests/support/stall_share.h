#pragma once
// A folder served as a share that stalls, slows down or fails on demand,
// through the tests' own FUSE file system (tests/support/stall_fs.c, whose
// head gives the rules). The test makes one in its own folder and it is
// unmounted when it goes: calls held are let go first, a mount still busy
// is detached lazily, and the file system's process is ended.
//
//   lvtest::StallShare share(clipsFolder, mountPoint);
//   if (!share.Ready()) GTEST_SKIP() << share.Reason();
//   share.SetRules("read stall");                  // every read waits
//   ASSERT_TRUE(share.WaitForCount("waiting", 1));  // one is held now
//   share.SetRules("read fail EIO match=clip.avi");
//   share.SetRules("");                            // all calls go through
//
// A target that uses it is given the program with lv_use_stall_fs(target)
// (tests/support/CMakeLists.txt); where the program could not be built, or
// the machine has no /dev/fuse or refuses the mount, Ready() is false and
// Reason() says why, for the test to skip with.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#ifndef LV_STALL_FS_PROGRAM
#define LV_STALL_FS_PROGRAM ""
#endif

extern char** environ;

namespace lvtest {

class StallShare {
 public:
  // Serves `folder` at `mountPoint` (made when missing). The control and
  // status files lie beside the mount point.
  StallShare(std::string folder, std::string mountPoint) : mountPoint_(std::move(mountPoint)) {
    namespace fs = std::filesystem;
    control_ = mountPoint_ + ".control";
    status_ = mountPoint_ + ".status";
    const std::string errors = mountPoint_ + ".stderr";
    const std::string program = LV_STALL_FS_PROGRAM;
    if (program.empty() || !fs::exists(program)) {
      reason_ = "the test file system lv_stall_fs was not built (libfuse3-dev missing at configure time)";
      return;
    }
    if (access("/dev/fuse", R_OK | W_OK) != 0) {
      reason_ = "no usable /dev/fuse on this machine (FUSE is not available): " + std::string(strerror(errno));
      return;
    }
    std::error_code ignored;
    fs::create_directories(mountPoint_, ignored);
    WriteFile(control_, "");
    fs::remove(status_, ignored);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<std::string> words = {program, folder, mountPoint_, control_, status_};
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    const int spawned = posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
      pid_ = -1;
      reason_ = "lv_stall_fs could not be started: " + std::string(strerror(spawned));
      return;
    }
    // Mounted once the mount point lies on another device than its folder.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
      if (Mounted()) {
        ready_ = true;
        return;
      }
      int wstatus = 0;
      if (waitpid(pid_, &wstatus, WNOHANG) == pid_) {
        pid_ = -1;
        reason_ = "the FUSE mount was refused here: " + ReadFile(errors);
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    reason_ = "the FUSE mount did not come up within 20 s: " + ReadFile(errors);
    Stop();
  }

  ~StallShare() { Stop(); }
  StallShare(const StallShare&) = delete;
  StallShare& operator=(const StallShare&) = delete;

  bool Ready() const { return ready_; }
  const std::string& Reason() const { return reason_; }
  const std::string& MountPoint() const { return mountPoint_; }
  std::string Path(const std::string& name) const { return mountPoint_ + "/" + name; }

  // Replaces the rules; the next call on the share obeys them.
  void SetRules(const std::string& rules) {
    const std::string temporary = control_ + ".new";
    WriteFile(temporary, rules);
    std::rename(temporary.c_str(), control_.c_str());
  }

  // One counter of the status file ("waiting", "stalled", "delayed",
  // "failed", "read"); 0 before the first.
  long Count(const std::string& name) const {
    std::istringstream lines(ReadFile(status_));
    std::string key;
    long value = 0;
    while (lines >> key >> value)
      if (key == name) return value;
    return 0;
  }

  // Waits until the counter reaches `value`; false when it did not within
  // `timeoutMs` (a bound against a test that would hang, not a timing).
  bool WaitForCount(const std::string& name, long value, int timeoutMs = 60000) const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (Count(name) < value) {
      if (std::chrono::steady_clock::now() >= deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
  }

  // Lets every call go, unmounts (lazily when still busy) and ends the file
  // system. Calls a thread still makes on the share fail from then on.
  void Stop() {
    if (pid_ < 0) return;
    SetRules("");
    if (ready_ && Run({"fusermount3", "-u", mountPoint_}) != 0 && Run({"fusermount3", "-u", "-z", mountPoint_}) != 0)
      umount2(mountPoint_.c_str(), MNT_DETACH);
    ready_ = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    int wstatus = 0;
    while (waitpid(pid_, &wstatus, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() >= deadline) {
        kill(pid_, SIGKILL);
        waitpid(pid_, &wstatus, 0);
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    pid_ = -1;
  }

 private:
  bool Mounted() const {
    struct stat point {}, parent {};
    const std::string above = std::filesystem::path(mountPoint_).parent_path().string();
    return stat(mountPoint_.c_str(), &point) == 0 && stat(above.c_str(), &parent) == 0 && point.st_dev != parent.st_dev;
  }

  static int Run(std::vector<std::string> words) {
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return -1;
    int wstatus = 0;
    if (waitpid(pid, &wstatus, 0) != pid) return -1;
    return WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
  }

  static void WriteFile(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
  }

  static std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }

  std::string mountPoint_;
  std::string control_;
  std::string status_;
  pid_t pid_ = -1;
  bool ready_ = false;
  std::string reason_;
};

}  // namespace lvtest
