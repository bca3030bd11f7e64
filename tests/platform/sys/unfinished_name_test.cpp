/*
 * Checks what name sys::UnfinishedName gives a file while it is still being written.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "platform/sys/unfinished_name.h"

namespace {

// ".partial" goes before the file name's last extension, or at the end when there is none; a dot
// in a folder, or one leading the name, is no extension.
TEST(UnfinishedName, KeepsTheExtensionOfTheFileName) {
  const struct {
    const char* path;
    const char* unfinished;
  } cases[] = {
      {"show.midicap", "show.partial.midicap"},
      {"/no/such/folder/out_001.avi", "/no/such/folder/out_001.partial.avi"},
      {"/no/such.folder/show", "/no/such.folder/show.partial"},
      {"/no/such/folder/.midicap", "/no/such/folder/.midicap.partial"},
  };
  for (const auto& c : cases) EXPECT_EQ(sys::UnfinishedName(c.path), c.unfinished) << c.path;
}

TEST(UnfinishedName, NeverTakesANameInUse) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("unfinished-name-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  std::ofstream(folder / "show.partial.midicap") << "left by a killed run";
  std::filesystem::create_symlink(folder / "gone", folder / "show.partial-2.midicap");  // points nowhere
  // A dangling link still takes its name, so -3 follows the regular file and the -2 link.
  EXPECT_EQ(sys::UnfinishedName((folder / "show.midicap").string()), (folder / "show.partial-3.midicap").string());
  std::filesystem::remove_all(folder);
}

}  // namespace
