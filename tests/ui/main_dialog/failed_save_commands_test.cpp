// Every save command of the main dialog, through the program's own project
// and settings files, into a folder that is full or read-only on a real file
// system: the performer is told the file and the system's reason, the file
// that was there stays byte for byte, and the close lets them choose.
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <gmock/gmock.h>

#include "files/settings_file.h"
#include "main_dialog_fixture.h"
#include "project_files.h"
#include "refusing_folders.h"
#include "registry/plug_registry.h"
#include "settings_defaults.h"
#include "temp_folder.h"
#include "test_kinds.h"

namespace uitest {
namespace {

namespace fs = std::filesystem;
using testing::HasSubstr;

std::string Contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// "Bundle Project" into a chosen parent folder, without its two dialogs,
// with clips played from files.
class FolderBundler final : public ui::ProjectBundler {
 public:
  FolderBundler() { registry.RegisterSourceKind(&clips, nullptr); }
  bool Bundle(lv::Performance& performance) override {
    failures = {};
    lv::ProjectFileContext context;
    context.registry = &registry;
    return lv::BundleProjectTo(performance, parent, "Show", context, nullptr, &failures);
  }
  lv::BundleFailures Failures() const override { return failures; }
  std::string parent;
  lv::BundleFailures failures;
  lvtest::TestSourceKind clips{"AVIs", true, true, {"AVI"}};
  lv::PlugRegistry registry;
};

class FailedSaveCommandsTest : public MainDialogTest {
 protected:
  FailedSaveCommandsTest() {
    ui::MainDialogServices services = Services();
    services.projects = &files;
    services.bundler = &bundler;
    services.settings = &defaults;
    dialog = std::make_unique<ui::MainDialog>(services);
    dialog->AttachToPerformer();
    files.SetMainDialog(dialog.get());
  }

  // The files of a performer who saved before: a project, another project,
  // the settings, and a media file the project reads.
  void WriteOldFiles(const std::string& at) {
    NewPerformance();
    Assign(5, 0);
    static_cast<UiPlug*>(Current()->NotePatch(5))->inputName = at + "/clip.avi";
    std::ofstream(at + "/clip.avi") << "frames";
    prompts.file = at + "/show.LVP";
    dialog->Command(ids::kMenuSaveAs);
    prompts.file = at + "/other.LVP";
    dialog->Command(ids::kMenuSaveAs);
    settings.folder = at;
    settings.fileName = "Lorvane.cfg";
    ASSERT_TRUE(settings.Save());
    ASSERT_TRUE(prompts.Boxes().empty());
    oldProject = Contents(at + "/show.LVP");
    oldOther = Contents(at + "/other.LVP");
    oldSettings = Contents(at + "/Lorvane.cfg");
    ASSERT_FALSE(oldProject.empty());
  }

  // The last box, which must have come after `before` boxes.
  window::MessageBoxRequest NewBox(size_t before) {
    const std::vector<window::MessageBoxRequest> boxes = prompts.Boxes();
    EXPECT_EQ(boxes.size(), before + 1);
    return boxes.empty() ? window::MessageBoxRequest{} : boxes.back();
  }

  // Every save command into `at` (as the program sees the folder), each
  // refused for `reason`.
  void ExpectEverySaveCommandTold(const std::string& at, const std::string& reason) {
    const std::string project = at + "/show.LVP";
    Current()->name.Assign(project.c_str());
    Assign(6, 1);  // a change to save
    ASSERT_EQ(Current()->modified, 1);

    size_t before = prompts.Boxes().size();
    dialog->Command(ids::kMenuSave);
    window::MessageBoxRequest box = NewBox(before);
    EXPECT_EQ(box.caption, "Save Lorvan file");
    EXPECT_EQ(box.text, "The performance could not be saved to \"" + project + "\": " + reason +
                            ".\n\nNothing on disk was changed; the performance is still open with its changes.");
    EXPECT_EQ(Current()->modified, 1);

    // Save As over an existing file, and to a new one.
    for (const char* name : {"other.LVP", "new.LVP"}) {
      before = prompts.Boxes().size();
      prompts.file = at + "/" + name;
      dialog->Command(ids::kMenuSaveAs);
      box = NewBox(before);
      EXPECT_THAT(box.text, HasSubstr("\"" + at + "/" + name + "\": " + reason + "."));
      EXPECT_EQ(Current()->name.CStr(), project) << "the name stays the file last written";
    }

    UiPlug& media = *static_cast<UiPlug*>(Current()->NotePatch(5));
    const std::string input = media.inputName;
    before = prompts.Boxes().size();
    bundler.parent = at;
    dialog->Command(ids::kMenuBundle);
    box = NewBox(before);
    EXPECT_EQ(box.caption, "Bundle Project");
    EXPECT_THAT(box.text, HasSubstr(reason));
    EXPECT_EQ(Current()->name.CStr(), project);
    EXPECT_EQ(media.inputName, input) << "the patch still reads its own file";

    settings.folder = at;
    before = prompts.Boxes().size();
    dialog->Command(ids::kMenuSaveDefaults);
    box = NewBox(before);
    EXPECT_EQ(box.caption, "Save Options as Defaults");
    EXPECT_THAT(box.text, HasSubstr("\"" + at + "/Lorvane.cfg\": " + reason + "."));

    // The close: Yes, the save fails and is told; Cancel keeps everything.
    dialog->show();
    before = prompts.Boxes().size();
    prompts.answers = {window::kIdYes, window::kIdCancel};
    dialog->close();
    box = NewBox(before + 1);
    EXPECT_EQ(box.caption, "Save Lorvan file");
    EXPECT_THAT(box.text, HasSubstr("\"" + project + "\": " + reason + "."));
    EXPECT_EQ(box.buttons, window::MessageBoxButtons::kYesNoCancel);
    EXPECT_TRUE(dialog->isVisible());
    ASSERT_NE(Current(), nullptr);
    EXPECT_EQ(Current()->modified, 1);

    EXPECT_EQ(Contents(at + "/show.LVP"), oldProject);
    EXPECT_EQ(Contents(at + "/other.LVP"), oldOther);
    EXPECT_EQ(Contents(at + "/Lorvane.cfg"), oldSettings);
    EXPECT_FALSE(fs::exists(at + "/new.LVP"));
    for (const auto& entry : fs::directory_iterator(at))
      EXPECT_THAT(entry.path().filename().string(), testing::Not(HasSubstr(".saving-"))) << "a temporary is left";

    // Yes again, and Yes to another name where there is room: saved, closed.
    before = prompts.Boxes().size();
    prompts.answers = {window::kIdYes, window::kIdYes};
    prompts.file = elsewhere.File("rescued.LVP");
    dialog->close();
    EXPECT_EQ(prompts.Boxes().size(), before + 2);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_FALSE(Contents(elsewhere.File("rescued.LVP")).empty());
  }

  lv::PlugRegistry registry;
  app::ProjectFiles files{registry, [] { return 1; }, performer};
  lv::Settings settings;
  app::SettingsDefaults defaults{settings, [] { return 1; }};
  FolderBundler bundler;
  lvtest::TempFolder elsewhere;
  std::string oldProject, oldOther, oldSettings;
};

TEST_F(FailedSaveCommandsTest, AFullDisk) {
  lvtest::SmallTmpfs disk(512 * 1024);
  if (!disk.Mounted()) GTEST_SKIP() << disk.Refusal();
  WriteOldFiles(disk.Path());
  disk.Fill();
  ExpectEverySaveCommandTold(disk.Path(), std::strerror(ENOSPC));
}

TEST_F(FailedSaveCommandsTest, AReadOnlyFolder) {
  lvtest::TempFolder folder;
  WriteOldFiles(folder.Path());
  // The program's view of the same folder, read-only from here on.
  lvtest::ReadOnlyView view(folder.Path());
  if (!view.Mounted()) GTEST_SKIP() << view.Refusal();
  for (const char* name : {"show.LVP", "other.LVP"}) ASSERT_TRUE(fs::exists(view.File(name)));
  ExpectEverySaveCommandTold(view.Path(), std::strerror(EROFS));
}

}  // namespace
}  // namespace uitest
