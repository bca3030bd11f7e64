#pragma once
// A small filesystem of a test's own: a tmpfs mounted on a fresh folder,
// unmounted and removed afterwards, that the test fills or makes read-only.
// Mounting needs root; where it is refused the test skips and says why.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace lvtest {

class SmallDisk {
 public:
  explicit SmallDisk(size_t bytes) {
    char folder[] = "/tmp/lv-small-disk-XXXXXX";
    if (::mkdtemp(folder) == nullptr) {
      why_ = std::string("no folder: ") + std::strerror(errno);
      return;
    }
    path_ = folder;
    const std::string options = "size=" + std::to_string(bytes);
    if (::mount("tmpfs", folder, "tmpfs", 0, options.c_str()) != 0)
      why_ = std::string("mount refused: ") + std::strerror(errno);
    else
      mounted_ = true;
  }
  ~SmallDisk() {
    if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
    if (!path_.empty()) ::rmdir(path_.c_str());
  }
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;

  bool Mounted() const { return mounted_; }
  const std::string& Why() const { return why_; }
  std::filesystem::path operator/(const std::string& name) const { return std::filesystem::path(path_) / name; }

  size_t FreeBytes() const {
    struct statvfs facts {};
    if (::statvfs(path_.c_str(), &facts) != 0) return 0;
    return static_cast<size_t>(facts.f_bavail) * facts.f_frsize;
  }
  // A file that takes all the room but `leave` bytes.
  void FillLeaving(size_t leave) {
    const size_t free = FreeBytes();
    ASSERT_GT(free, leave);
    std::ofstream filler(*this / "filler", std::ios::binary);
    const std::vector<char> block(free - leave, 'f');
    filler.write(block.data(), static_cast<std::streamsize>(block.size()));
    ASSERT_TRUE(filler.good());
  }
  // Nothing more can be written, though what was there stays readable.
  bool MakeReadOnly() {
    return ::mount(nullptr, path_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
  }

 private:
  std::string path_;
  std::string why_;
  bool mounted_ = false;
};

}  // namespace lvtest

// At the start of a test that needs the disk.
#define LV_NEED_SMALL_DISK(disk) \
  if (!(disk).Mounted()) GTEST_SKIP() << "no small tmpfs for this test: " << (disk).Why()
