// New, open, save, close, bundle and the save-if-modified prompt, with the
// title.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include <QMenu>
#include <QTemporaryDir>

#include "files/project_bundle.h"
#include "main_dialog_fixture.h"
#include "registry/plug_registry.h"
#include "test_kinds.h"

namespace uitest {
namespace {

// Each test runs in a process of its own, beside the others: the process's
// id keeps their files apart.
std::string TempPath(const char* name) {
  return (std::filesystem::temp_directory_path() / (std::to_string(getpid()) + "-" + name)).string();
}

// A missing file reads as "", which the tests take to mean nothing was written.
std::string FileText(const std::string& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Each cell is followed by "|", so an empty last column ends a row with "||".
std::vector<std::string> RowTexts(const ui::PatchList& list) {
  std::vector<std::string> rows;
  for (int row = 0; row < list.rowCount(); ++row) {
    std::string line;
    for (int column = 0; column < list.columnCount(); ++column) line += list.item(row, column)->text().toStdString() + "|";
    rows.push_back(line);
  }
  return rows;
}

using FileCommandsTest = MainDialogTest;

// The bank dialog is answered with 4 and the note-60 row is captured as text. Save As puts the
// path in the title. Close empties the list, disables Assign and drops the title back to the bare
// name. The first recent entry must reopen the same rows.
TEST_F(FileCommandsTest, SavedClosedAndOpenedAgainShowsTheSameRows) {
  NewPerformance();
  EXPECT_EQ(dialog->windowTitle().toStdString(), "Lorvane GPU v1.06 - Untitled");
  dialogs.bankNumbers = {4};
  dialog->Command(ids::kCreateNew);
  Assign(60, 1);
  ASSERT_NE(Current()->NotePatch(60), nullptr);
  const std::vector<std::string> before = RowTexts(dialog->List());
  EXPECT_EQ(before[60], "C  3|+0|0:Screen|Beta||");

  const std::string path = TempPath("ui-roundtrip.lvp");
  projects.saveAsPath = path;
  dialog->Command(ids::kMenuSaveAs);
  EXPECT_EQ(dialog->windowTitle().toStdString(), "Lorvane GPU v1.06 - " + path);
  dialog->Command(ids::kMenuClose);
  EXPECT_EQ(Current(), nullptr);
  EXPECT_EQ(dialog->List().rowCount(), 0);
  EXPECT_FALSE(dialog->Item(ids::kAssign)->isEnabled());
  EXPECT_EQ(dialog->windowTitle().toStdString(), "Lorvane GPU v1.06");

  dialog->Command(ids::kMenuRecentFirst);  // the file just closed
  ASSERT_NE(Current(), nullptr);
  // The project opens on its first bank, which is bank 0 here; bank 5 holds the note.
  dialog->BankScroll(window::ScrollCode::kRight, 0);
  EXPECT_EQ(Text(ids::kBankNumber), "5");
  EXPECT_EQ(RowTexts(dialog->List()), before);
  EXPECT_EQ(dialog->windowTitle().toStdString(), "Lorvane GPU v1.06 - " + path);
}

// The journal is cleared after saving, so only the reopen's entries are searched. "work buffers 2"
// must come before the patch's "create:Beta", and the project's display call (false) comes after
// them.
TEST_F(FileCommandsTest, AnOpenedProjectsWorkBuffersAreMadeBeforeItsPatchesOpenTheirSources) {
  NewPerformance();
  Current()->workBuffers = 2;
  Assign(60, 1);  // a patch that may read "Work 1"
  projects.saveAsPath = TempPath("ui-work-buffers.lvp");
  dialog->Command(ids::kMenuSaveAs);
  display.journal = &journal;
  journal.Clear();

  dialog->Command(ids::kMenuRecentFirst);
  ASSERT_NE(Current(), nullptr);
  EXPECT_EQ(Current()->workBuffers, 2);
  const std::vector<std::string> entries = journal.Entries();
  const auto made = std::find(entries.begin(), entries.end(), "work buffers 2");
  const auto created = std::find(entries.begin(), entries.end(), "create:Beta");
  ASSERT_NE(made, entries.end());
  ASSERT_NE(created, entries.end());
  EXPECT_LT(made, created) << "the patch opened its sources before the work buffers were made";
  EXPECT_EQ(display.calls, (std::vector<bool>{false}));  // then the project's own display

  // A failed open leaves the buffers of the performance still playing.
  journal.Clear();
  projects.openPath = TempPath("no-such-project.lvp");
  dialog->Command(ids::kMenuOpen);
  EXPECT_TRUE(journal.Matching("work buffers").empty());
}

// No at the save prompt lets the open go ahead without saving. A missing file counts as one load,
// leaves the previous performance current with its modified flag and patch, and shows no error
// box. A loadFailure text, by contrast, is shown as an error.
TEST_F(FileCommandsTest, FailedOpenLeavesThePreviousPerformanceCurrentAndUntouched) {
  NewPerformance();
  Assign(10, 0);
  lv::Performance* previous = Current();
  const uint8_t modified = previous->modified;
  prompts.answer = window::kIdNo;
  projects.openPath = TempPath("no-such-project.lvp");
  dialog->Command(ids::kMenuOpen);
  EXPECT_EQ(projects.loads, 1);
  EXPECT_EQ(Current(), previous);
  EXPECT_EQ(previous->modified, modified);
  EXPECT_NE(previous->NotePatch(10), nullptr);
  EXPECT_EQ(performer.State(), lv::Live);
  EXPECT_EQ(performer.PerformanceBeingLoaded(), nullptr);
  EXPECT_EQ(Cell(10, 3), "Alpha");
  for (const window::MessageBoxRequest& box : prompts.Boxes())
    EXPECT_NE(box.icon, window::MessageBoxIcon::kError) << "a file that is not there is not reported";

  // A file that opened but was refused (cut short) is reported, and the
  // performance is kept as for any failed open.
  projects.loadFailure = "The file may have been cut short.";
  dialog->Command(ids::kMenuOpen);
  EXPECT_EQ(Current(), previous);
  EXPECT_NE(previous->NotePatch(10), nullptr);
  EXPECT_EQ(performer.State(), lv::Live);
  ASSERT_FALSE(prompts.Boxes().empty());
  EXPECT_EQ(prompts.Boxes().back().text, projects.loadFailure);
  EXPECT_EQ(prompts.Boxes().back().icon, window::MessageBoxIcon::kError);
}

// onRead and onLoad record the performer's state at each step. A failed read happens while Live
// and never reaches the load. A good read is also Live, and only the load runs Halted.
TEST_F(FileCommandsTest, AProjectIsReadWhileTheShowPlaysAndOnlyItsLoadHaltsIt) {
  NewPerformance();
  Assign(10, 0);
  const std::string path = TempPath("ui-read-first.lvp");
  projects.saveAsPath = path;
  dialog->Command(ids::kMenuSaveAs);
  lv::Performance* previous = Current();

  // A read the share refuses: nothing was halted, the performance stays.
  std::vector<lv::PerformerState> atRead, atLoad;
  projects.onRead = [&](const char*) { atRead.push_back(performer.State()); };
  projects.onLoad = [&] { atLoad.push_back(performer.State()); };
  projects.failRead = true;
  projects.loadFailure = "The share did not answer.";
  dialog->Command(ids::kMenuRecentFirst);
  EXPECT_EQ(atRead, (std::vector<lv::PerformerState>{lv::Live}));
  EXPECT_TRUE(atLoad.empty());
  EXPECT_EQ(Current(), previous);
  EXPECT_EQ(performer.State(), lv::Live);
  ASSERT_FALSE(prompts.Boxes().empty());
  EXPECT_EQ(prompts.Boxes().back().text, projects.loadFailure);

  // A read that succeeds: the show was still live while it ran, and halted
  // only for the load that followed.
  projects.failRead = false;
  projects.loadFailure.clear();
  dialog->Command(ids::kMenuRecentFirst);
  EXPECT_EQ(atRead, (std::vector<lv::PerformerState>{lv::Live, lv::Live}));
  EXPECT_EQ(atLoad, (std::vector<lv::PerformerState>{lv::Halted}));
  ASSERT_NE(Current(), nullptr);
  EXPECT_NE(Current()->NotePatch(10), nullptr);
}

// An untitled close asks for a name, and a reset saveAsPath cancels that dialog. The performance
// stays, with no box.
TEST_F(FileCommandsTest, CloseKeepsThePerformanceWhenItsSaveIsCancelled) {
  NewPerformance();
  Assign(20, 0);
  lv::Performance* performance = Current();
  projects.saveAsPath.reset();  // untitled, and the save dialog is cancelled
  dialog->Command(ids::kMenuClose);
  EXPECT_EQ(Current(), performance);
  EXPECT_TRUE(dialog->Item(ids::kAssign)->isEnabled());
  EXPECT_TRUE(prompts.Boxes().empty()) << "a cancelled dialog is the performer's own answer";
}

// A save before the performance goes (Close, the prompt of Exit) that cannot
// be written: told with the file and the reason, then the performer's choice.
class SaveBeforeLeavingTest : public FileCommandsTest {
 protected:
  // The project is saved to path and its bytes recorded, then changed so it is modified. After
  // that, writes to path fail with EROFS and any Save As is offered other.
  void SetUp() override {
    NewPerformance();
    projects.saveAsPath = path;
    dialog->Command(ids::kMenuSaveAs);
    saved = FileText(path);
    Assign(20, 0);
    ASSERT_EQ(Current()->modified, 1);
    projects.failWrites = EROFS;
    projects.failOnly = path;
    projects.saveAsPath = other;
  }
  // The boxes asked since `from`.
  std::vector<window::MessageBoxRequest> BoxesSince(size_t from) {
    const std::vector<window::MessageBoxRequest> boxes = prompts.Boxes();
    return {boxes.begin() + static_cast<long>(std::min(from, boxes.size())), boxes.end()};
  }
  static void ExpectFailureBox(const window::MessageBoxRequest& box, const std::string& file) {
    EXPECT_EQ(box.caption, "Save Lorvan file");
    EXPECT_EQ(box.text, "The performance could not be saved to \"" + file +
                            "\": Read-only file system.\n\nDo you wish to save it under another name?\n"
                            "(No discards the changes; Cancel keeps the performance open.)");
    EXPECT_EQ(box.buttons, window::MessageBoxButtons::kYesNoCancel);
  }

  const std::string path = TempPath("ui-leaving.lvp");
  const std::string other = TempPath("ui-leaving-other.lvp");
  std::string saved;
};

// Cancel keeps the performance and leaves the file's bytes unchanged. other is removed first, so
// after Yes its non-empty text proves the Save As wrote it; the close then goes ahead and other
// leads the recent files.
TEST_F(SaveBeforeLeavingTest, CloseTellsWhyAndTheAnswerDecides) {
  lv::Performance* performance = Current();
  prompts.answers = {window::kIdCancel};
  dialog->Command(ids::kMenuClose);
  ASSERT_EQ(prompts.Boxes().size(), 1u);
  ExpectFailureBox(prompts.Boxes()[0], path);
  EXPECT_EQ(Current(), performance);
  EXPECT_EQ(performance->modified, 1);
  EXPECT_EQ(FileText(path), saved);

  // Yes: Save As to a file that can be written, and then the close.
  std::filesystem::remove(other);
  prompts.answers = {window::kIdYes};
  dialog->Command(ids::kMenuClose);
  EXPECT_EQ(Current(), nullptr);
  EXPECT_NE(FileText(other), "");
  EXPECT_EQ(FileText(path), saved);
  EXPECT_EQ(recent.entries.front(), other);
}

// No closes after the one failure box, and the old file keeps its bytes.
TEST_F(SaveBeforeLeavingTest, CloseWithNoGoesWithoutSaving) {
  prompts.answers = {window::kIdNo};
  dialog->Command(ids::kMenuClose);
  EXPECT_EQ(prompts.Boxes().size(), 1u);
  EXPECT_EQ(Current(), nullptr);
  EXPECT_EQ(FileText(path), saved);
}

// Three rounds. In round one, Yes fails on path and Cancel keeps the program. In round two every
// write fails, so the boxes since index 2 are the prompt, path's failure and other's failure. In
// round three other can be written again and the program closes.
TEST_F(SaveBeforeLeavingTest, ExitAsksAgainUntilThePerformerDecides) {
  dialog->show();
  // Yes at the prompt, the save fails: told, and Cancel keeps the program.
  prompts.answers = {window::kIdYes, window::kIdCancel};
  dialog->close();
  std::vector<window::MessageBoxRequest> boxes = BoxesSince(0);
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].text, "The current performance has been modified - Do you wish to save it?");
  ExpectFailureBox(boxes[1], path);
  EXPECT_TRUE(dialog->isVisible());
  ASSERT_NE(Current(), nullptr);

  // Another name that cannot be written either: told again, with that name.
  projects.failOnly.reset();
  prompts.answers = {window::kIdYes, window::kIdYes, window::kIdCancel};
  dialog->close();
  boxes = BoxesSince(2);
  ASSERT_EQ(boxes.size(), 3u);
  ExpectFailureBox(boxes[1], path);
  ExpectFailureBox(boxes[2], other);
  EXPECT_TRUE(dialog->isVisible());

  // Another name that can be written: Yes saves it there and the program closes.
  projects.failOnly = path;
  std::filesystem::remove(other);
  prompts.answers = {window::kIdYes, window::kIdYes};
  dialog->close();
  EXPECT_FALSE(dialog->isVisible());
  EXPECT_NE(FileText(other), "");
  EXPECT_EQ(FileText(path), saved);
}

// kIdOk is not among Yes, No and Cancel; the test expects it to keep the work, like closing the
// box.
TEST_F(SaveBeforeLeavingTest, ABoxClosedWithoutAnAnswerKeepsTheWork) {
  dialog->show();
  prompts.answers = {window::kIdYes, window::kIdOk};  // not one of its buttons: as the window's close
  dialog->close();
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_NE(Current(), nullptr);
}

// ENOSPC fails every write. An untitled Save asks for a name just as Save As does, and both must
// give the same error box. Modified stays 1, the title stays Untitled and no recent entry is
// added.
TEST_F(FileCommandsTest, SaveAndSaveAsTellWhyTheFileWasNotWritten) {
  NewPerformance();
  Assign(3, 0);
  const std::string path = TempPath("ui-save-failed.lvp");
  projects.saveAsPath = path;
  projects.failWrites = ENOSPC;
  for (int command : {ids::kMenuSave, ids::kMenuSaveAs}) {
    const size_t before = prompts.Boxes().size();
    dialog->Command(command);
    ASSERT_EQ(prompts.Boxes().size(), before + 1) << command;
    const window::MessageBoxRequest box = prompts.Boxes().back();
    EXPECT_EQ(box.caption, "Save Lorvan file");
    EXPECT_EQ(box.text, "The performance could not be saved to \"" + path +
                            "\": No space left on device.\n\nNothing on disk was changed; the performance is still "
                            "open with its changes.");
    EXPECT_EQ(box.icon, window::MessageBoxIcon::kError);
    EXPECT_EQ(Current()->modified, 1);
    EXPECT_EQ(dialog->windowTitle().toStdString(), "Lorvane GPU v1.06 - Untitled");
  }
  EXPECT_TRUE(recent.entries.empty());
  // A cancelled dialog says nothing.
  projects.saveAsPath.reset();
  const size_t before = prompts.Boxes().size();
  dialog->Command(ids::kMenuSaveAs);
  EXPECT_EQ(prompts.Boxes().size(), before);
}

// The cases run Cancel (kept), No (replaced), Yes with a cancelled Save As (kept) and Yes with a
// working save (replaced). Each must show exactly one prompt.
TEST_F(FileCommandsTest, SavePromptAnswersDecideWhetherNewDiscardsTheWork) {
  struct Case {
    window::MessageBoxResult answer;
    bool saveWorks;
    bool replaced;
  };
  for (const Case& c : {Case{window::kIdCancel, true, false}, Case{window::kIdNo, true, true},
                        Case{window::kIdYes, false, false}, Case{window::kIdYes, true, true}}) {
    NewPerformance();
    Assign(30, 0);
    lv::Performance* old = Current();
    prompts.answer = c.answer;
    projects.saveAsPath = c.saveWorks ? std::optional<std::string>(TempPath("ui-prompt.lvp")) : std::nullopt;
    const size_t boxes = prompts.Boxes().size();
    dialog->Command(ids::kMenuNew);
    ASSERT_EQ(prompts.Boxes().size(), boxes + 1);
    const window::MessageBoxRequest box = prompts.Boxes().back();
    EXPECT_EQ(box.text, "The current performance has been modified - Do you wish to save it?");
    EXPECT_EQ(box.caption, "Are you sure?");
    EXPECT_EQ(box.buttons, window::MessageBoxButtons::kYesNoCancel);
    EXPECT_EQ(Current() != old, c.replaced) << "answer " << c.answer << " save works " << c.saveWorks;
    if (!c.replaced) {
      EXPECT_NE(old->NotePatch(30), nullptr);
      Current()->modified = 0;  // the next case starts afresh
    }
  }
}

// Saving an untitled performance adds the file to the recent list but leaves the title Untitled,
// while Save As refreshes the title. The File menu grows from 10 actions to 13.
TEST_F(FileCommandsTest, SaveKeepsTheTitleAndSaveAsRefreshesIt) {
  NewPerformance();
  projects.saveAsPath = TempPath("ui-title.lvp");
  dialog->Command(ids::kMenuSave);  // untitled: asks for a name
  EXPECT_EQ(dialog->windowTitle().toStdString(), "Lorvane GPU v1.06 - Untitled");
  EXPECT_EQ(recent.entries.front(), *projects.saveAsPath);
  projects.saveAsPath = TempPath("ui-title-2.lvp");
  dialog->Command(ids::kMenuSaveAs);
  EXPECT_EQ(dialog->windowTitle().toStdString(), "Lorvane GPU v1.06 - " + *projects.saveAsPath);
  EXPECT_EQ(dialog->FileMenu()->actions().size(), 10 + 3);  // two recent files and their separator
}

// Cancel at the exit prompt keeps the window and the performance. No closes the window and clears
// the performance.
TEST_F(FileCommandsTest, ExitAsksFirstAndCancelKeepsEverything) {
  NewPerformance();
  Assign(1, 0);
  dialog->show();
  prompts.answer = window::kIdCancel;
  dialog->close();
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_NE(Current(), nullptr);
  prompts.answer = window::kIdNo;
  dialog->close();
  EXPECT_FALSE(dialog->isVisible());
  EXPECT_EQ(Current(), nullptr);
}

// "Bundle Project" through the real bundling, its two questions answered
// from a script (no folder: cancelled), with clips played from files.
class ScriptedBundler final : public ui::ProjectBundler, public lv::BundleDialogs {
 public:
  // The registry knows the clip kind for "AVI", so bundling treats the patch's input as a media
  // file to copy.
  ScriptedBundler() { registry.RegisterSourceKind(&clips, nullptr); }
  bool Bundle(lv::Performance& performance) override {
    failures = {};
    lv::ProjectFileContext context;
    context.registry = &registry;
    return lv::BundleProject(performance, *this, context, nullptr, &failures);
  }
  lv::BundleFailures Failures() const override { return failures; }
  // A nullopt folder plays the performer cancelling; name feeds the second question.
  std::optional<std::string> AskParentFolder(const std::string&) override { return folder; }
  std::optional<std::string> AskProjectName(const std::string&) override { return name; }
  std::optional<std::string> folder;
  std::string name = "Show";
  lv::BundleFailures failures;
  lvtest::TestSourceKind clips{"AVIs", true, true, {"AVI"}};
  lv::PlugRegistry registry;
};

class BundleCommandTest : public MainDialogTest {
 protected:
  // The fixture's dialog is replaced with one that uses this bundler and attached to the performer
  // again.
  BundleCommandTest() {
    ui::MainDialogServices services = Services();
    services.bundler = &bundler;
    dialog = std::make_unique<ui::MainDialog>(services);
    dialog->AttachToPerformer();
  }
  // A saved performance with one patch reading `media`.
  void SavedShow(const std::string& media) {
    NewPerformance();
    Assign(5, 0);
    Patch().inputName = media;
    projects.saveAsPath = old;
    dialog->Command(ids::kMenuSaveAs);
  }
  UiPlug& Patch() const { return *static_cast<UiPlug*>(Current()->NotePatch(5)); }
  std::string Title() const { return dialog->windowTitle().toStdString(); }
  // The action is found by an objectName equal to the command id, and its text is returned.
  std::string FirstRecentMenuItem() const {
    for (QAction* action : dialog->FileMenu()->actions())
      if (action->objectName() == QString::number(ids::kMenuRecentFirst)) return action->text().toStdString();
    return {};
  }

  std::string InFolder(const char* name) const { return folder.filePath(QString::fromUtf8(name)).toStdString(); }

  ScriptedBundler bundler;
  QTemporaryDir folder;
  // These initialisers call InFolder, so folder must stay declared above them.
  const std::string old = InFolder("old.LVP");
  const std::string bundled = InFolder("Show/Show.LVP");
};

// A cancel or an absent parent changes neither the name, the title nor the recent list. A real
// parent copies the clip into Show, points the patch at the copy, titles the bundle and puts it
// first in the recent files, with old second.
TEST_F(BundleCommandTest, TheBundledProjectTakesTheTitleAndLeadsTheRecentFiles) {
  std::ofstream(InFolder("clip.avi")) << "frames";
  SavedShow(InFolder("clip.avi"));
  ASSERT_EQ(Title(), "Lorvane GPU v1.06 - " + old);

  // Cancelled, and a parent folder that is not there: nothing moves.
  for (const std::optional<std::string>& parent : {std::optional<std::string>(), std::optional(InFolder("absent"))}) {
    bundler.folder = parent;
    dialog->Command(ids::kMenuBundle);
    EXPECT_EQ(Current()->name.CStr(), old);
    EXPECT_EQ(Title(), "Lorvane GPU v1.06 - " + old);
    EXPECT_EQ(recent.entries, std::vector<std::string>{old});
    EXPECT_EQ(FirstRecentMenuItem(), "&1 - " + old);
  }

  bundler.folder = folder.path().toStdString();
  dialog->Command(ids::kMenuBundle);
  ASSERT_TRUE(std::filesystem::exists(bundled));
  EXPECT_EQ(Patch().inputName, InFolder("Show/clip.avi"));
  EXPECT_EQ(Title(), "Lorvane GPU v1.06 - " + bundled);
  EXPECT_EQ(recent.entries, (std::vector<std::string>{bundled, old}));
  EXPECT_EQ(FirstRecentMenuItem(), "&1 - " + bundled);
}

TEST_F(BundleCommandTest, ABundleSavedWithAFileItCouldNotCopyStillTakesTheTitle) {
  // Later saves go to the bundle's project, so the title must name it.
  SavedShow(InFolder("missing.avi"));
  bundler.folder = folder.path().toStdString();
  dialog->Command(ids::kMenuBundle);
  ASSERT_TRUE(std::filesystem::exists(bundled));
  EXPECT_EQ(Patch().inputName, InFolder("missing.avi"));
  EXPECT_EQ(Title(), "Lorvane GPU v1.06 - " + bundled);
  EXPECT_EQ(recent.entries.front(), bundled);
}

// What the bundle could not do is told in its box: a media file that is no
// regular file, with its reason, and a name that makes no bundle folder.
TEST_F(BundleCommandTest, TheBoxTellsWhatWasRefusedAndWhy) {
  // A named pipe is not a regular file, so the bundle cannot copy it and must say so.
  ASSERT_EQ(mkfifo(InFolder("fifo.avi").c_str(), 0600), 0);
  SavedShow(InFolder("fifo.avi"));
  bundler.folder = folder.path().toStdString();
  size_t before = prompts.Boxes().size();
  dialog->Command(ids::kMenuBundle);
  std::vector<window::MessageBoxRequest> boxes = prompts.Boxes();
  ASSERT_EQ(boxes.size(), before + 1);
  EXPECT_EQ(boxes.back().caption, "Bundle Project");
  EXPECT_EQ(boxes.back().text,
            "These media files could not be copied into the bundle; their patches still read them where they were:\n" +
                InFolder("fifo.avi") + ": not a regular file");
  EXPECT_EQ(Patch().inputName, InFolder("fifo.avi"));
  EXPECT_EQ(Title(), "Lorvane GPU v1.06 - " + bundled);

  // ".." would make the bundle folder the chosen one itself. It is refused, and the title still
  // names the earlier bundle.
  bundler.name = "..";
  before = prompts.Boxes().size();
  dialog->Command(ids::kMenuBundle);
  boxes = prompts.Boxes();
  ASSERT_EQ(boxes.size(), before + 1);
  EXPECT_EQ(boxes.back().text,
            "The name \"..\" makes no bundle: its folder would be \".\", which is no new folder inside the chosen one. "
            "Nothing was copied or saved.");
  EXPECT_EQ(Title(), "Lorvane GPU v1.06 - " + bundled);
}

}  // namespace
}  // namespace uitest
