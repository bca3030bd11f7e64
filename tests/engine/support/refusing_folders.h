#pragma once
// Real folders that refuse writes, for what a failed save does: a small
// tmpfs that can be filled, and a read-only bind mount of a folder. Each
// mounts itself on a fresh folder and unmounts when it goes. Where mounting
// is refused (not root, no mount rights in the container) Refusal() says why
// and the test skips with it:
//
//   lvtest::SmallTmpfs disk;
//   if (!disk.Mounted()) GTEST_SKIP() << disk.Refusal();
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace lvtest {

class MountPoint {
 public:
  MountPoint() {
    std::string pattern = (std::filesystem::path(testing::TempDir()) / "lv-mount.XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~MountPoint() {
    if (mounted_) umount2(path_.c_str(), MNT_DETACH);
    if (!path_.empty()) rmdir(path_.c_str());
  }
  MountPoint(const MountPoint&) = delete;
  MountPoint& operator=(const MountPoint&) = delete;

  bool Mounted() const { return mounted_ && refusal_.empty(); }
  const std::string& Refusal() const { return refusal_; }
  const std::string& Path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }
  std::filesystem::path operator/(const std::string& name) const { return std::filesystem::path(path_) / name; }

 protected:
  // Runs a mount(2) call; on refusal keeps the reason.
  bool Mount(const char* source, const char* type, unsigned long flags, const char* options, const char* what) {
    if (path_.empty()) {
      refusal_ = "no folder to mount on";
      return false;
    }
    if (mount(source, path_.c_str(), type, flags, options) != 0) {
      refusal_ = std::string("mounting ") + what + " was refused: " + std::strerror(errno);
      return false;
    }
    mounted_ = true;
    return true;
  }

 private:
  std::string path_;
  std::string refusal_;
  bool mounted_ = false;
};

// A tmpfs of `bytes`; Fill() takes all the room left.
class SmallTmpfs : public MountPoint {
 public:
  explicit SmallTmpfs(size_t bytes = 1 << 20) {
    const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
    Mount("tmpfs", "tmpfs", 0, options.c_str(), "a small tmpfs");
  }
  // Writes a filler file until the file system is full.
  void Fill() {
    std::ofstream filler(File("filler"), std::ios::binary);
    const std::string block(4096, 'f');
    while (filler.write(block.data(), std::streamsize(block.size())) && filler.flush()) {
    }
  }
  // A filler file that takes all the room but `leave` bytes.
  void FillLeaving(size_t leave) {
    const size_t free = FreeBytes();
    ASSERT_GT(free, leave);
    std::ofstream filler(File("filler"), std::ios::binary);
    const std::vector<char> block(free - leave, 'f');
    filler.write(block.data(), static_cast<std::streamsize>(block.size()));
    ASSERT_TRUE(filler.good());
  }
  size_t FreeBytes() const {
    struct statvfs facts {};
    if (statvfs(Path().c_str(), &facts) != 0) return 0;
    return static_cast<size_t>(facts.f_bavail) * facts.f_frsize;
  }
  // Nothing more can be written, though what is there stays readable.
  bool MakeReadOnly() { return mount(nullptr, Path().c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0; }
};

// `folder` seen through a read-only bind mount.
class ReadOnlyView : public MountPoint {
 public:
  explicit ReadOnlyView(const std::string& folder) {
    if (Mount(folder.c_str(), nullptr, MS_BIND, nullptr, "a bind mount"))
      Mount(nullptr, nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr, "a read-only remount");
  }
};

}  // namespace lvtest

// At the start of a test that needs its own small disk.
#define LV_NEED_SMALL_DISK(disk) \
  if (!(disk).Mounted()) GTEST_SKIP() << "no small tmpfs for this test: " << (disk).Refusal()
