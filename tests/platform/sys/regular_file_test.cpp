/*
 * Checks that sys::OpenRegularFile opens a regular file, directly or through a symbolic link, and
 * refuses devices, FIFOs and folders without blocking, giving the reason.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/sys/regular_file.h"

namespace {

namespace fs = std::filesystem;

TEST(OpenRegularFile, OpensOnlyRegularFilesAndNeverWaits) {
  const fs::path folder = fs::temp_directory_path() / ("regular-file-" + std::to_string(::getpid()));
  fs::remove_all(folder);
  fs::create_directories(folder);
  std::ofstream(folder / "clip.avi") << "twelve bytes";
  // Links cover each outcome: to the regular file, to a device, and to nothing.
  fs::create_symlink(folder / "clip.avi", folder / "link.avi");
  fs::create_symlink("/dev/zero", folder / "zero.bmp");
  fs::create_symlink(folder / "gone", folder / "dangling.bmp");
  ASSERT_EQ(::mkfifo((folder / "fifo.avi").c_str(), 0600), 0);  // no writer: a blocking open waits for good
  fs::create_directories(folder / "folder.avi");

  const struct {
    const char* name;
    bool opens;
    const char* reason;
  } cases[] = {
      {"clip.avi", true, ""},
      {"link.avi", true, ""},
      {"zero.bmp", false, "not a regular file"},
      {"fifo.avi", false, "not a regular file"},
      {"folder.avi", false, "not a regular file"},
      {"dangling.bmp", false, nullptr},
      {"missing.bmp", false, nullptr},
  };
  for (const auto& c : cases) {
    const sys::RegularFile file = sys::OpenRegularFile((folder / c.name).c_str());
    EXPECT_EQ(file.fd >= 0, c.opens) << c.name;
    // A refused file that exists gives "not a regular file"; a missing one, or a link that points
    // nowhere, gives the ENOENT text; an opened one gives an empty reason.
    if (c.reason != nullptr) EXPECT_EQ(file.reason, c.reason) << c.name;
    else EXPECT_EQ(file.reason, sys::ErrorText(ENOENT)) << c.name;
    if (file.fd >= 0) {
      // 12 is the length of "twelve bytes", and it is reported through the link too.
      EXPECT_EQ(file.size, 12) << c.name;
      char text[13] = {};
      EXPECT_EQ(::read(file.fd, text, 12), 12);  // blocking mode again, reads whole
      ::close(file.fd);
    }
  }
  // A null or empty path opens nothing.
  EXPECT_EQ(sys::OpenRegularFile(nullptr).fd, -1);
  EXPECT_EQ(sys::OpenRegularFile("").fd, -1);
  fs::remove_all(folder);
}

}  // namespace
