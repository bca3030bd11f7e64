// Saving into a folder that is full or read-only, on real file systems: the
// call fails, says which file and the system's reason, and the file that was
// there stays byte for byte.
#include <cerrno>
#include <cstring>
#include <filesystem>

#include <gtest/gtest.h>

#include "files/recent_files.h"
#include "files/settings_file.h"
#include "project_file_fixture.h"
#include "refusing_folders.h"

namespace lvtest {
namespace {

namespace fs = std::filesystem;

const std::vector<uint8_t> kOldProject = Bytes().Text("the previous project").data;
const std::vector<uint8_t> kOldSettings = Bytes().Text("the previous settings").data;
const std::vector<uint8_t> kOldList = Bytes().Text("the previous list").data;

void WriteOldFiles(const std::string& folder) {
  WriteFileBytes(folder + "/show.LVP", kOldProject);
  WriteFileBytes(folder + "/Lorvane.cfg", kOldSettings);
  WriteFileBytes(folder + "/Lorvane.mru", kOldList);
}

class FailedSaveTest : public ProjectFileTest {
 protected:
  FailedSaveTest() {
    AddPatch(*performance.CreateBank(1), 1, 7);
    performance.modified = 1;
    context.saveFailure = &failure;
  }

  // Every file the program writes, saved into `at`: each save fails with
  // `error` and leaves the old files as they were.
  void ExpectEverySaveRefused(const std::string& at, int error) {
    const std::vector<std::string> before = Names(at);
    const std::string reason = std::strerror(error);

    const std::string project = at + "/show.LVP";
    performance.name.Assign(project.c_str());
    EXPECT_FALSE(lv::SavePerformance(performance, false, context));
    EXPECT_EQ(failure.file, project);
    EXPECT_EQ(failure.Reason(), reason);
    EXPECT_EQ(performance.modified, 1);

    // Save As to a new name: nothing is made.
    failure = {};
    const std::string other = at + "/other.LVP";
    performance.name.Assign(other.c_str());
    EXPECT_FALSE(lv::SavePerformance(performance, false, context));
    EXPECT_EQ(failure.file, other);
    EXPECT_EQ(failure.Reason(), reason);

    lv::Settings settings;
    settings.folder = at;
    settings.fileName = "Lorvane.cfg";
    settings.width = 1024;
    lv::WriteFailure settingsFailure;
    EXPECT_FALSE(settings.Save(&settingsFailure));
    EXPECT_EQ(settingsFailure.file, at + "/Lorvane.cfg");
    EXPECT_EQ(settingsFailure.Reason(), reason);

    lv::RecentFiles list;
    list.folder = at;
    list.Add(project.c_str());
    EXPECT_FALSE(list.Write());
    EXPECT_EQ(list.Entry(0), project) << "the list in memory keeps the entry";

    EXPECT_EQ(ReadFileBytes(at + "/show.LVP"), kOldProject);
    EXPECT_EQ(ReadFileBytes(at + "/Lorvane.cfg"), kOldSettings);
    EXPECT_EQ(ReadFileBytes(at + "/Lorvane.mru"), kOldList);
    EXPECT_EQ(Names(at), before) << "no temporary file is left";
  }

  static std::vector<std::string> Names(const std::string& at) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(at)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }

  lv::Performance performance;
  lv::WriteFailure failure;
};

TEST_F(FailedSaveTest, AFullDiskRefusesEverySaveWithItsReason) {
  SmallTmpfs disk(256 * 1024);
  if (!disk.Mounted()) GTEST_SKIP() << disk.Refusal();
  WriteOldFiles(disk.Path());
  disk.Fill();
  ExpectEverySaveRefused(disk.Path(), ENOSPC);

  // Once there is room the same save goes through.
  fs::remove(disk.File("filler"));
  performance.name.Assign(disk.File("show.LVP").c_str());
  EXPECT_TRUE(lv::SavePerformance(performance, false, context));
  EXPECT_NE(ReadFileBytes(disk.File("show.LVP")), kOldProject);
  EXPECT_EQ(performance.modified, 0);
}

TEST_F(FailedSaveTest, AReadOnlyFolderRefusesEverySaveWithItsReason) {
  WriteOldFiles(folder.Path());
  ReadOnlyView view(folder.Path());
  if (!view.Mounted()) GTEST_SKIP() << view.Refusal();
  ExpectEverySaveRefused(view.Path(), EROFS);
}

TEST_F(FailedSaveTest, AFolderThatIsNotThereGivesItsReason) {
  performance.name.Assign(folder.File("gone/show.LVP").c_str());
  EXPECT_FALSE(lv::SavePerformance(performance, false, context));
  EXPECT_EQ(failure.file, folder.File("gone/show.LVP"));
  EXPECT_EQ(failure.Reason(), std::strerror(ENOENT));
}

}  // namespace
}  // namespace lvtest
