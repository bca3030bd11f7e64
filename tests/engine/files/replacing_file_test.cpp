// Temporary files of saves that were killed on their way: the next save of
// the same file removes them, and nothing else.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>

#include <gtest/gtest.h>

#include "files/replacing_file.h"
#include "project_file_fixture.h"

namespace lvtest {
namespace {

namespace fs = std::filesystem;

// Another process in the middle of saving `target`: its temporary file is
// made and half written, and it waits there until it is killed.
class SaveInProgress {
 public:
  explicit SaveInProgress(const std::string& target) {
    int ready[2];
    if (pipe(ready) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(ready[0]);
      lv::ReplacingFile file(target);
      const bool writing = file.Open() && std::fputs("half a project", file.File()) >= 0 && std::fflush(file.File()) == 0;
      const char answer = writing ? 'y' : 'n';
      if (write(ready[1], &answer, 1) != 1) _exit(1);
      for (;;) pause();
    }
    close(ready[1]);
    char answer = 'n';
    started_ = pid_ > 0 && read(ready[0], &answer, 1) == 1 && answer == 'y';
    close(ready[0]);
  }
  ~SaveInProgress() { Kill(); }
  bool Started() const { return started_; }
  void Kill() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  bool started_ = false;
};

class AbandonedTemporaries : public ProjectFileTest {
 protected:
  AbandonedTemporaries() { AddPatch(*performance.CreateBank(0), 5, 1); }
  std::vector<std::string> Temporaries() const {
    std::vector<std::string> found;
    for (const std::string& name : folder.Names()) {
      if (name.starts_with("show.LVP.saving-")) found.push_back(name);
    }
    std::sort(found.begin(), found.end());
    return found;
  }
  lv::Performance performance;
};

TEST_F(AbandonedTemporaries, KilledSavesLeaveNothingOnceTheNextSaveIsDone) {
  ASSERT_TRUE(Save(performance));
  {
    // Eight at once: each keeps the others' live temporaries.
    std::vector<std::unique_ptr<SaveInProgress>> killed;
    for (int i = 0; i < 8; ++i) {
      killed.push_back(std::make_unique<SaveInProgress>(path));
      ASSERT_TRUE(killed.back()->Started());
    }
  }
  ASSERT_EQ(Temporaries().size(), 8u) << "each killed save leaves its temporary";
  ASSERT_TRUE(Save(performance));
  EXPECT_EQ(Temporaries(), std::vector<std::string>{});
  EXPECT_EQ(folder.Names(), std::vector<std::string>{"show.LVP"});
}

TEST_F(AbandonedTemporaries, ALiveSaveOfTheSameFileKeepsItsTemporary) {
  SaveInProgress other(path);
  ASSERT_TRUE(other.Started());
  const std::vector<std::string> live = Temporaries();
  ASSERT_EQ(live.size(), 1u);
  ASSERT_TRUE(Save(performance));
  EXPECT_EQ(Temporaries(), live);
  other.Kill();
  ASSERT_TRUE(Save(performance));
  EXPECT_EQ(Temporaries(), std::vector<std::string>{});
}

TEST_F(AbandonedTemporaries, OnlyFilesOfTheTemporaryPatternBesideThatFileGo) {
  const std::vector<std::string> kept = {
      "show.LVP.saving-abc",      // too short
      "show.LVP.saving-abcdefg",  // too long
      "show.LVP.saving-ab_def",   // not what a temporary name holds
      "other.LVP.saving-abcdef",  // another project's
      "show.LVP.XRIfVn",          // a user's file of another pattern
      "show.LVP.bak",
  };
  for (const std::string& name : kept) std::ofstream(folder.File(name)) << "mine";
  fs::create_directory(folder.File("show.LVP.saving-folder"));
  fs::create_directory(folder.File("show.LVP.saving-Dir123"));
  fs::create_symlink(folder.File("show.LVP.bak"), folder.File("show.LVP.saving-Lnk123"));
  ASSERT_TRUE(Save(performance));
  for (const std::string& name : kept) EXPECT_TRUE(fs::exists(folder.File(name))) << name;
  EXPECT_TRUE(fs::is_directory(folder.File("show.LVP.saving-Dir123")));
  EXPECT_TRUE(fs::is_symlink(folder.File("show.LVP.saving-Lnk123")));
  EXPECT_EQ(lv::ReplacingFile::RemoveAbandoned(path), 0);
}

}  // namespace
}  // namespace lvtest
