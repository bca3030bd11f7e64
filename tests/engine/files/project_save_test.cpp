// A save that cannot finish keeps the previous file as it was.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include <gtest/gtest.h>

#include "file_size_limit.h"
#include "project_file_fixture.h"

namespace lvtest {
namespace {

class ProjectSaveTest : public ProjectFileTest {
 protected:
  // Each test starts with a target holding bytes no save writes, and a Performance with one patch
  // marked modified.
  void SetUp() override {
    old = Bytes().Text("the previous project").data;
    WriteFileBytes(path, old);
    AddPatch(*performance.CreateBank(1), 1, 1);
    performance.modified = 1;
  }
  // A failed save leaves the old bytes and the modified mark, and leaves no file in the folder but
  // show.LVP.
  void ExpectUntouched() {
    EXPECT_EQ(ReadFileBytes(path), old);
    EXPECT_EQ(performance.modified, 1);
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"show.LVP"});  // no temporary left behind
  }
  std::vector<uint8_t> old;
  lv::Performance performance;
};

TEST_F(ProjectSaveTest, AWriteErrorPartWayKeepsTheOldFile) {
  // Large enough that the writer itself meets the error, before the commit.
  for (uint8_t note = 2; note < 128; ++note) AddPatch(*performance.FindBank(1), note, note);
  lv::WriteFailure failure;
  context.saveFailure = &failure;
  {
    // Within this scope, writes past 4096 bytes fail; the save reports EFBIG for `path`.
    FileSizeLimit limit(4096);
    EXPECT_FALSE(Save(performance));
  }
  EXPECT_EQ(failure.file, path);
  EXPECT_EQ(failure.Reason(), std::strerror(EFBIG));
  ExpectUntouched();
  // Once the limit is gone the same Performance saves, and the save clears the modified mark.
  EXPECT_TRUE(Save(performance));
  EXPECT_NE(ReadFileBytes(path), old);
  EXPECT_EQ(performance.modified, 0);
}

TEST_F(ProjectSaveTest, ATargetThatCannotBeReplacedKeepsTheOldFile) {
  // The target's name is taken by a directory: the save fails and leaves the directory in place.
  std::filesystem::create_directory(folder.File("folder.LVP"));
  performance.name.Assign(folder.File("folder.LVP").c_str());
  EXPECT_FALSE(lv::SavePerformance(performance, false, context));
  EXPECT_TRUE(std::filesystem::is_directory(folder.File("folder.LVP")));
  std::filesystem::remove(folder.File("folder.LVP"));

  // A name in a folder that does not exist fails as well, and the fixture's file stays as it was.
  performance.name.Assign(folder.File("no/such/folder.LVP").c_str());
  EXPECT_FALSE(lv::SavePerformance(performance, false, context));
  ExpectUntouched();
}

TEST_F(ProjectSaveTest, TheReplacementKeepsPermissionsAndLinks) {
  ASSERT_EQ(chmod(path.c_str(), 0640), 0);
  const std::string link = folder.File("link.LVP");
  ASSERT_EQ(symlink(path.c_str(), link.c_str()), 0);
  performance.name.Assign(link.c_str());
  // Saving through a link writes the file it names: the link stays a link and mode 0640 is kept.
  ASSERT_TRUE(lv::SavePerformance(performance, false, context));
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_NE(ReadFileBytes(path), old);
  struct stat info {};
  ASSERT_EQ(stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0640u);
}

}  // namespace
}  // namespace lvtest
