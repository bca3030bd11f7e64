// Bundling a project: media copied beside the new project file, inputs
// pointed at the copies, the project saved there, and the user's files left
// alone.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <thread>
#include <vector>

#include "files/file_progress.h"
#include "files/project_bundle.h"
#include "lv/ignoring_case.h"
#include "file_size_limit.h"
#include "lv/source_desc.h"
#include "project_file_fixture.h"
#include "refusing_folders.h"
#include "test_kinds.h"

namespace {

namespace fs = std::filesystem;
using lvtest::StatePlug;

// A patch with one input, as every source-reading plug-in has.
class MediaPlug final : public StatePlug {
 public:
  MediaPlug(const lv::ClassId& id) : StatePlug(id, {}, nullptr) {}
  int32_t GetNumInputs() override { return 1; }
  const char* GetInputName(int32_t) override { return input.empty() ? nullptr : input.c_str(); }
  void SetInputName(int32_t, const char* name) override { input = name != nullptr ? name : ""; }
  bool Save(lv::ChunkStream* s) override {
    return s->WriteChunk(lv::ChunkTag("NAME"), input.c_str(), int32_t(input.size() + 1)) && s->WriteEnd();
  }
  bool Load(lv::ChunkStream* s) override {
    while (uint32_t tag = s->NextChunk()) {
      if (tag != lv::ChunkTag("NAME")) continue;
      std::string text(size_t(s->BytesLeft()), '\0');
      s->ReadChunkData(text.data(), int32_t(text.size()));
      input = text.c_str();
    }
    return true;
  }
  std::string input;
};

class MediaKind final : public lv::PlugDesc {
 public:
  int32_t GetKind() override { return 1; }
  const lv::ClassId* GetClassId() override { return &lvtest::kOtherKindId; }
  const char* GetCategory() override { return "Test"; }
  const char* GetName() override { return "Media"; }
  const char* GetDescription() override { return "reads one source"; }
  lv::Plug* Create() override { return new MediaPlug(lvtest::kOtherKindId); }
};

class ScriptedDialogs final : public lv::BundleDialogs {
 public:
  std::optional<std::string> AskParentFolder(const std::string& start) override {
    folderStart = start;
    ++asked;
    return folder;
  }
  std::optional<std::string> AskProjectName(const std::string& suggested) override {
    nameSuggested = suggested;
    ++asked;
    return name;
  }
  std::optional<std::string> folder, name;
  std::string folderStart, nameSuggested;
  int asked = 0;
};

class RecordingProgress final : public lv::FileProgress {
 public:
  void Open(const char* caption) override { log << "open " << caption << ";"; }
  void SetPosition(int percent) override { log << percent << ";"; }
  void SetText(const char* text) override { log << text << ";"; }
  void Close() override { log << "close"; }
  std::ostringstream log;
};

// Every entry under `root` (links not followed) with its kind and size, so
// that two listings tell what was written, made or removed.
std::map<std::string, std::string> Listing(const fs::path& root) {
  std::map<std::string, std::string> entries;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
    const fs::file_status status = entry.symlink_status();
    std::string what = std::to_string(int(status.type()));
    if (fs::is_regular_file(status)) what += " " + std::to_string(entry.file_size());
    if (fs::is_symlink(status)) what += " -> " + fs::read_symlink(entry.path()).string();
    entries[fs::relative(entry.path(), root).string()] = what;
  }
  return entries;
}

// The entries of `after` that `before` does not hold the same.
std::vector<std::string> Changed(const std::map<std::string, std::string>& before,
                                 const std::map<std::string, std::string>& after) {
  std::vector<std::string> changed;
  for (const auto& [name, what] : after) {
    const auto was = before.find(name);
    if (was == before.end() || was->second != what) changed.push_back(name);
  }
  for (const auto& [name, what] : before)
    if (!after.contains(name)) changed.push_back(name + " (gone)");
  return changed;
}

std::string Contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void WriteFile(const std::string& path, const std::string& text) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

class ProjectBundle : public lvtest::ProjectFileTest {
 protected:
  ProjectBundle() {
    registry.RegisterPlugKind(&mediaKind, nullptr);
    registry.RegisterSourceKind(&clipKind, nullptr);
    registry.RegisterSourceKind(&imageKind, nullptr);
    registry.RegisterSourceKind(&frameBufferKind, nullptr);
    performance.name.Assign(folder.File("old/show.LVP").c_str());
    fs::create_directories(folder.File("old"));
    fs::create_directories(folder.File("out"));
  }

  MediaPlug* AddMedia(uint8_t program, uint8_t note, const std::string& input) {
    return AddMediaTo(performance, program, note, input);
  }
  MediaPlug* AddMediaTo(lv::Performance& show, uint8_t program, uint8_t note, const std::string& input) {
    lv::Bank* bank = show.CreateBank(program);
    auto* plug = static_cast<MediaPlug*>(registry.CreatePlug(&mediaKind));
    plug->input = input;
    bank->slots[note].patch.reset(plug);
    bank->slots[note].bindings.Attach(plug);
    return plug;
  }

  std::string Out(const std::string& name) const { return folder.File("out/Show/" + name); }

  MediaKind mediaKind;
  // The program's source kinds: clips and pictures from files by extension,
  // the frame buffer by its name.
  lvtest::TestSourceKind clipKind{"AVIs", true, true, {"AVI"}};
  lvtest::TestSourceKind imageKind{"Images", true, false, {"bmp", "dds", "jpg", "png", "ppm", "tga"}};
  lvtest::TestSourceKind frameBufferKind{"FrameBuffer", false, false, {"FrameBuffer"}};
  lv::Performance performance;
  ScriptedDialogs dialogs;
};

TEST(BundledProjectPath, FolderNamedAfterTheProject) {
  const struct {
    const char* parent;
    const char* name;
    const char* path;
  } cases[] = {
      {"/g", "Show", "/g/Show/Show.LVP"},
      {"/g/", "Show.LVP", "/g/Show/Show.LVP"},
      {"/g//", "Show.lvp", "/g/Show/Show.lvp"},
      {"/g", "a.b.c", "/g/a.b/a.b.c"},
      {"/", "Show", "/Show/Show.LVP"},
  };
  for (const auto& c : cases) EXPECT_EQ(lv::BundledProjectPath(c.parent, c.name), c.path) << c.parent << " " << c.name;
}

TEST_F(ProjectBundle, CopiesMediaAndSavesBesideThem) {
  WriteFile(folder.File("media/clip.avi"), "clip");
  WriteFile(folder.File("old/beside.bmp"), "beside");  // named without a folder: found beside the project
  MediaPlug* first = AddMedia(0, 10, folder.File("media/clip.avi"));
  MediaPlug* again = AddMedia(3, 20, folder.File("media/clip.avi"));
  MediaPlug* beside = AddMedia(3, 21, "beside.bmp");
  MediaPlug* buffer = AddMedia(3, 22, "FrameBuffer:");
  MediaPlug* none = AddMedia(3, 23, "");
  dialogs.folder = folder.File("out");
  dialogs.name = "Show";
  RecordingProgress progress;

  ASSERT_TRUE(lv::BundleProject(performance, dialogs, context, &progress));
  EXPECT_EQ(dialogs.folderStart, folder.File("old"));
  EXPECT_EQ(dialogs.nameSuggested, "show");
  EXPECT_STREQ(performance.name.CStr(), Out("Show.LVP").c_str());
  EXPECT_TRUE(fs::is_regular_file(Out("Show.LVP")));
  EXPECT_EQ(performance.modified, 0);
  EXPECT_EQ(Contents(Out("clip.avi")), "clip");
  EXPECT_EQ(Contents(Out("beside.bmp")), "beside");
  EXPECT_EQ(first->input, Out("clip.avi"));
  EXPECT_EQ(again->input, Out("clip.avi"));
  EXPECT_EQ(beside->input, Out("beside.bmp"));
  EXPECT_EQ(buffer->input, "FrameBuffer:");
  EXPECT_EQ(none->GetInputName(0), nullptr);
  EXPECT_EQ(progress.log.str(), "open Copying Files...;0;clip.avi;0;beside.bmp;50;close");

  // The saved project names the copies.
  lv::Performance loaded;
  ASSERT_TRUE(lv::LoadPerformance(loaded, Out("Show.LVP").c_str(), context));
  auto* reloaded = static_cast<MediaPlug*>(loaded.FindBank(0)->slots[10].patch.get());
  ASSERT_NE(reloaded, nullptr);
  EXPECT_EQ(reloaded->input, Out("clip.avi"));

  // Bundling the bundle again into the same place finds its files there.
  ASSERT_TRUE(lv::BundleProjectTo(performance, folder.File("out/"), "Show.LVP", context));
  EXPECT_EQ(first->input, Out("clip.avi"));
  EXPECT_FALSE(fs::exists(Out("clip_2.avi")));
}

// Names with Turkish letters, the same in whatever locale the program runs:
// only A-Z and a-z are cases of one letter, so each of the four is a file of
// its own, and no two copies are named alike but for letter case (a
// case-blind disk would take them for one).
TEST_F(ProjectBundle, TurkishNamesKeepTheirOwnCopies) {
  const std::vector<std::string> names = {"iz.avi", "IZ.AVI", "\xC4\xB0z.avi", "\xC4\xB1z.avi"};  // İz, ız
  std::vector<MediaPlug*> plugs;
  for (size_t i = 0; i < names.size(); ++i) {
    WriteFile(folder.File("media/" + names[i]), "clip " + std::to_string(i));
    plugs.push_back(AddMedia(0, uint8_t(i + 1), folder.File("media/" + names[i])));
  }
  ASSERT_TRUE(lv::BundleProjectTo(performance, folder.File("out"), "Show", context));
  std::vector<std::string> copies;
  for (size_t i = 0; i < plugs.size(); ++i) {
    EXPECT_EQ(fs::path(plugs[i]->input).parent_path(), fs::path(Out("x")).parent_path()) << names[i];
    EXPECT_EQ(Contents(plugs[i]->input), "clip " + std::to_string(i)) << names[i];
    std::string lower = fs::path(plugs[i]->input).filename();
    for (char& c : lower) c = lv::AsciiLower(c);
    copies.push_back(lower);
  }
  std::sort(copies.begin(), copies.end());
  EXPECT_EQ(std::adjacent_find(copies.begin(), copies.end()), copies.end());
  EXPECT_EQ(plugs[2]->input, Out(names[2]));
  EXPECT_EQ(plugs[3]->input, Out(names[3]));
}

TEST_F(ProjectBundle, SameFileNamesNeverOverwrite) {
  WriteFile(folder.File("a/loop.avi"), "from a");
  WriteFile(folder.File("b/loop.avi"), "from b");
  WriteFile(folder.File("a/Loop.AVI"), "other case");
  WriteFile(folder.File("a/mine.avi"), "source");
  WriteFile(Out("mine.avi"), "the user's own");
  MediaPlug* a = AddMedia(0, 1, folder.File("a/loop.avi"));
  MediaPlug* b = AddMedia(0, 2, folder.File("b/loop.avi"));
  MediaPlug* upper = AddMedia(0, 3, folder.File("a/Loop.AVI"));
  MediaPlug* mine = AddMedia(0, 4, folder.File("a/mine.avi"));

  ASSERT_TRUE(lv::BundleProjectTo(performance, folder.File("out"), "Show", context));
  EXPECT_EQ(Contents(a->input), "from a");
  EXPECT_EQ(Contents(b->input), "from b");
  EXPECT_EQ(Contents(upper->input), "other case");
  EXPECT_EQ(b->input, Out("loop_2.avi"));
  EXPECT_EQ(upper->input, Out("Loop_3.AVI"));
  EXPECT_EQ(Contents(Out("mine.avi")), "the user's own");
  EXPECT_EQ(mine->input, Out("mine_2.avi"));
  EXPECT_EQ(Contents(mine->input), "source");
}

TEST_F(ProjectBundle, MissingFileFailsButTheRestIsDone) {
  WriteFile(folder.File("media/clip.avi"), "clip");
  MediaPlug* gone = AddMedia(0, 1, folder.File("media/gone.avi"));
  MediaPlug* clip = AddMedia(0, 2, folder.File("media/clip.avi"));

  EXPECT_FALSE(lv::BundleProjectTo(performance, folder.File("out"), "Show", context));
  EXPECT_EQ(gone->input, folder.File("media/gone.avi"));
  EXPECT_FALSE(fs::exists(Out("gone.avi")));
  EXPECT_EQ(clip->input, Out("clip.avi"));
  EXPECT_TRUE(fs::is_regular_file(Out("Show.LVP")));
  EXPECT_STREQ(performance.name.CStr(), Out("Show.LVP").c_str());
}

TEST_F(ProjectBundle, RefusalsChangeNothing) {
  const std::string oldName = performance.name.CStr();
  dialogs.folder = folder.File("out");
  dialogs.name = "Show";

  lv::Performance untitled;
  EXPECT_FALSE(lv::BundleProject(untitled, dialogs, context));
  EXPECT_EQ(dialogs.asked, 0);

  dialogs.folder.reset();
  EXPECT_FALSE(lv::BundleProject(performance, dialogs, context));
  dialogs.folder = folder.File("out");
  dialogs.name.reset();
  EXPECT_FALSE(lv::BundleProject(performance, dialogs, context));
  EXPECT_STREQ(performance.name.CStr(), oldName.c_str());
  EXPECT_FALSE(fs::exists(folder.File("out/Show")));

  // A parent folder that does not exist: no folder, and the name stays.
  dialogs.folder = folder.File("absent/deeper");
  dialogs.name = "Show";
  EXPECT_FALSE(lv::BundleProject(performance, dialogs, context));
  EXPECT_STREQ(performance.name.CStr(), oldName.c_str());
}

// A bundle ended part-way (the program killed, the power lost) leaves no
// cut copy under a media file's own name, where it would pass for whole:
// a copy carries its unfinished name until it is.
TEST_F(ProjectBundle, AKilledBundleLeavesNoCutCopyUnderTheMediaName) {
  const std::string clip(std::string(48 << 20, 'v'));
  WriteFile(folder.File("media/big.avi"), clip);
  AddMedia(0, 1, folder.File("media/big.avi"));
  for (int delayMs : {0, 1, 2, 4, 8, 16, 32, 64}) {
    fs::remove_all(folder.File("out/Show"));
    int started[2];
    ASSERT_EQ(pipe(started), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(started[0]);
      if (write(started[1], "s", 1) != 1) _exit(2);
      lv::BundleProjectTo(performance, folder.File("out"), "Show", context);
      _exit(0);
    }
    close(started[1]);
    char byte = 0;
    ASSERT_EQ(read(started[0], &byte, 1), 1);
    close(started[0]);
    std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    std::error_code error;
    if (fs::exists(Out("big.avi"), error)) {
      EXPECT_EQ(fs::file_size(Out("big.avi")), clip.size()) << "a cut copy under the clip's name, killed after " << delayMs << " ms";
    }
  }
  // The next bundle takes the clip's name for a whole copy.
  fs::remove_all(folder.File("out/Show"));
  ASSERT_TRUE(lv::BundleProjectTo(performance, folder.File("out"), "Show", context));
  EXPECT_EQ(fs::file_size(Out("big.avi")), clip.size());
}

// A copy that meets a full disk is told with the system's reason and leaves
// no part of itself, under the media's name or its unfinished one; the
// patch keeps its source.
TEST_F(ProjectBundle, ACopyThatFillsTheDiskIsToldAndLeavesNoPart) {
  lvtest::SmallTmpfs disk(1 << 20);
  LV_NEED_SMALL_DISK(disk);
  WriteFile(folder.File("media/big.avi"), std::string(2 << 20, 'v'));
  MediaPlug* clip = AddMedia(0, 1, folder.File("media/big.avi"));
  lv::BundleFailures failures;
  EXPECT_FALSE(lv::BundleProjectTo(performance, disk.Path(), "Show", context, nullptr, &failures));
  ASSERT_EQ(failures.copies.size(), 1u);
  EXPECT_EQ(failures.copies[0].file, folder.File("media/big.avi"));
  EXPECT_EQ(failures.copies[0].reason, std::strerror(ENOSPC));
  EXPECT_EQ(clip->input, folder.File("media/big.avi"));
  std::vector<std::string> left;
  for (const fs::directory_entry& entry : fs::directory_iterator(disk / "Show")) left.push_back(entry.path().filename());
  EXPECT_EQ(left, std::vector<std::string>{"Show.LVP"});
}

TEST_F(ProjectBundle, FailedSaveKeepsTheOldName) {
  const std::string oldName = performance.name.CStr();
  fs::create_directories(Out("Show.LVP"));  // nothing can be written there
  EXPECT_FALSE(lv::BundleProjectTo(performance, folder.File("out"), "Show", context));
  EXPECT_STREQ(performance.name.CStr(), oldName.c_str());
}

// A relative name belongs to the project that names it: it is found in the
// project's folder, never in the program's working folder, which is the
// performer's own.
TEST_F(ProjectBundle, RelativeNamesAreFoundInTheProjectsFolder) {
  struct WorkingFolder {
    explicit WorkingFolder(const std::string& path) : was(fs::current_path()) { fs::current_path(path); }
    ~WorkingFolder() { fs::current_path(was); }
    fs::path was;
  } working(folder.Path());
  WriteFile(folder.File("beside.bmp"), "the performer's own");
  WriteFile(folder.File("old/beside.bmp"), "the show's");
  WriteFile(folder.File("old/sub/pic.png"), "in a folder of the show");
  WriteFile(folder.File("mine.jpg"), "the performer's own");
  MediaPlug* beside = AddMedia(0, 1, "beside.bmp");
  MediaPlug* sub = AddMedia(0, 2, "sub/pic.png");
  MediaPlug* mine = AddMedia(0, 3, "mine.jpg");
  lv::BundleFailures failures;

  EXPECT_TRUE(lv::BundleProjectTo(performance, folder.File("out"), "Show", context, nullptr, &failures));
  EXPECT_EQ(Contents(Out("beside.bmp")), "the show's");
  EXPECT_EQ(beside->input, Out("beside.bmp"));
  EXPECT_EQ(Contents(Out("pic.png")), "in a folder of the show");
  EXPECT_EQ(sub->input, Out("pic.png"));
  // Found nowhere beside the show, a bare name is still taken from the
  // working folder, as the show played it.
  EXPECT_EQ(Contents(Out("mine.jpg")), "the performer's own");
  EXPECT_EQ(mine->input, Out("mine.jpg"));
  EXPECT_TRUE(failures.copies.empty());
}

// What a show from elsewhere names: only media a source plays, and only
// regular files, are copied; a FIFO or a device is refused without waiting
// and listed with its reason; nothing is written outside the new bundle
// folder. Each case is its own bundle, beside a clip that is copied.
TEST_F(ProjectBundle, OnlyRegularFilesThatASourcePlaysAreCopied) {
  WriteFile(folder.File("old/clip.avi"), "clip");
  fs::create_symlink("/dev/zero", folder.File("old/zero.avi"));
  ASSERT_EQ(mkfifo(folder.File("old/fifo.avi").c_str(), 0600), 0);
  fs::create_directories(folder.File("old/dir.bmp"));
  // A file of the kernel's: regular, of size 0, yet its reads give text.
  fs::create_symlink("/proc/self/status", folder.File("old/status.bmp"));
  const std::string notRegular = "not a regular file";
  const struct {
    std::string input;
    const char* refusal;  // listed with this reason; null when not listed
    const char* copy;     // the copy's contents; null when not copied
  } cases[] = {
      {"/etc/passwd", nullptr, nullptr},  // no source plays it
      {"/dev/zero", nullptr, nullptr},
      {"FrameBuffer:", nullptr, nullptr},
      {"zero.avi", "not a regular file", nullptr},
      {folder.File("old/zero.avi").c_str(), "not a regular file", nullptr},
      {"fifo.avi", "not a regular file", nullptr},
      {"dir.bmp", "not a regular file", nullptr},
      {"status.bmp", nullptr, ""},  // no more than its size when the copy began
  };
  // Writes past this fail rather than fill the disk, whatever goes wrong.
  const lvtest::FileSizeLimit limit(64 << 20);
  int number = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    const char* input = c.input.c_str();
    const std::string name = "Case" + std::to_string(++number);
    lv::Performance show;
    show.name.Assign(folder.File("old/show.LVP").c_str());
    MediaPlug* clip = AddMediaTo(show, 0, 1, "clip.avi");
    MediaPlug* odd = AddMediaTo(show, 0, 2, c.input);
    const auto before = Listing(folder.Path());
    lv::BundleFailures failures;

    const auto start = std::chrono::steady_clock::now();
    const bool bundled = lv::BundleProjectTo(show, folder.File("out"), name, context, nullptr, &failures);
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    std::printf("bundle with %s: %lld ms\n", input, static_cast<long long>(took.count()));

    EXPECT_EQ(bundled, c.refusal == nullptr);
    const std::string bundle = folder.File("out/" + name + "/");
    EXPECT_EQ(clip->input, bundle + "clip.avi");
    EXPECT_EQ(Contents(clip->input), "clip");
    std::vector<std::string> made = {"out/" + name, "out/" + name + "/" + name + ".LVP", "out/" + name + "/clip.avi"};
    if (c.copy != nullptr) {
      const std::string part = fs::path(c.input).filename();
      made.push_back("out/" + name + "/" + part);
      EXPECT_EQ(odd->input, bundle + part);
      EXPECT_EQ(Contents(odd->input), c.copy);
    } else {
      EXPECT_EQ(odd->input, c.input) << "keeps its old path";
    }
    std::sort(made.begin(), made.end());
    EXPECT_EQ(Changed(before, Listing(folder.Path())), made);
    if (c.refusal != nullptr) {
      ASSERT_EQ(failures.copies.size(), 1u);
      EXPECT_EQ(failures.copies[0].file, c.input);
      EXPECT_EQ(failures.copies[0].reason, notRegular);
    } else {
      EXPECT_TRUE(failures.copies.empty());
    }

    // The bundled project names the refused file where it was.
    lv::Performance loaded;
    ASSERT_TRUE(lv::LoadPerformance(loaded, (bundle + name + ".LVP").c_str(), context));
    EXPECT_EQ(static_cast<MediaPlug*>(loaded.FindBank(0)->slots[2].patch.get())->input, odd->input);
  }
}

// A name whose folder would not be one new folder directly inside the chosen
// one is refused with its reason before anything is made or copied.
TEST_F(ProjectBundle, NamesThatLeaveTheChosenFolderAreRefusedFirst) {
  WriteFile(folder.File("old/clip.avi"), "clip");
  MediaPlug* clip = AddMedia(0, 1, "clip.avi");
  fs::create_directories(folder.File("elsewhere"));
  fs::create_directory_symlink(folder.File("elsewhere"), folder.File("out/Link"));
  const std::string oldName = performance.name.CStr();
  for (const char* name : {".", "..", "...", "...LVP", "..lvp", "..x", "a/b", "../Show", "", "Link"}) {
    SCOPED_TRACE(name);
    const auto before = Listing(folder.Path());
    lv::BundleFailures failures;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(lv::BundleProjectTo(performance, folder.File("out"), name, context, nullptr, &failures));
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    std::printf("bundle named \"%s\": %lld ms\n", name, static_cast<long long>(took.count()));
    EXPECT_EQ(Changed(before, Listing(folder.Path())), std::vector<std::string>{});
    EXPECT_STREQ(performance.name.CStr(), oldName.c_str());
    EXPECT_EQ(clip->input, "clip.avi");
    EXPECT_TRUE(failures.copies.empty());
    if (std::string(name) == "Link") {
      ASSERT_TRUE(failures.folder.has_value());
      EXPECT_EQ(failures.folder->error, ENOTDIR);
    } else {
      ASSERT_TRUE(failures.name.has_value());
      EXPECT_NE(failures.name->find("\"" + std::string(name) + "\""), std::string::npos) << *failures.name;
    }
  }
  lv::BundleFailures failures;
  lv::BundleProjectTo(performance, folder.File("out"), "...LVP", context, nullptr, &failures);
  EXPECT_EQ(failures.name, "The name \"...LVP\" makes no bundle: its folder would be \"..\", which is no new folder "
                           "inside the chosen one.");

  // Dots before letters make a folder of their own.
  ASSERT_TRUE(lv::BundleProjectTo(performance, folder.File("out"), "..Show.lvp", context));
  EXPECT_TRUE(fs::is_regular_file(folder.File("out/..Show/..Show.lvp")));
  EXPECT_EQ(Contents(folder.File("out/..Show/clip.avi")), "clip");
}

}  // namespace
