// Patch drag and drop on the main dialog's list: copies of dragged patches,
// refused clips, which files are taken, file drops on patched and empty
// rows, and the drop events themselves.
#include <QDir>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QTemporaryDir>
#include <QUrl>
#include <filesystem>
#include <fstream>
#include <memory>

#include <sys/stat.h>

#include "main_dialog_fixture.h"
#include "non_utf8_folder.h"
#include "patch_drag/patch_clip.h"
#include "patch_drag/patch_drag_drop.h"
#include "patch_list/patch_list.h"

namespace uitest {
namespace {

// Chunk tag of the single Gain parameter that Source gives kind Alpha.
constexpr uint32_t kGainTag = lv::ChunkTag("GAIN");

class PatchDragDropTest : public MainDialogTest {
 protected:
  // Keeps the last PatchDragDrop among the patch list's children. It then makes a performance with
  // a new bank, the bank prompt scripted to answer 1, and sets the performer live.
  PatchDragDropTest() {
    for (QObject* child : dialog->List().children()) {
      if (auto* found = dynamic_cast<ui::PatchDragDrop*>(child)) drops = found;
    }
    NewPerformance();
    dialogs.bankNumbers = {1};
    dialog->Command(ids::kCreateNew);
    performer.SetState(lv::Live);
  }

  // Valid only after the constructor's create command has made a bank.
  lv::Bank& Bank() { return *Current()->currentBank; }
  // Null where the note's slot has no patch.
  UiPlug* Patch(int note) { return static_cast<UiPlug*>(Bank().slots[note].patch.get()); }

  // Note 10: kind Alpha with state 7, gain 42, priority 3, target 1.
  UiPlug& Source() {
    // Set before Assign, so the patch made there has the one parameter that SetParam(0, 42)
    // writes.
    alpha->params = {{0, 100, 50, 0, kGainTag, "Gain", nullptr}};
    Assign(10, 0);
    UiPlug& patch = *Patch(10);
    patch.state = 7;
    patch.SetParam(0, 42);
    Bank().slots[10].priority = 3;
    Bank().slots[10].target = 1;
    return patch;
  }

  // Wraps local paths as file URLs, the form a drag of files carries.
  static std::unique_ptr<QMimeData> Files(const QStringList& paths) {
    auto data = std::make_unique<QMimeData>();
    QList<QUrl> urls;
    for (const QString& path : paths) urls << QUrl::fromLocalFile(path);
    data->setUrls(urls);
    return data;
  }

  // Creates an empty file in the temporary folder and returns its full path; the open must
  // succeed.
  QString MakeFile(const QString& name) {
    QFile file(folder.filePath(name));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    return file.fileName();
  }

  ui::PatchDragDrop* drops = nullptr;
  QTemporaryDir folder;
};

TEST_F(PatchDragDropTest, ADroppedPatchIsACopyWithItsStateAndModulationOnAnotherOrTheSameRow) {
  ASSERT_NE(drops, nullptr);
  // Target 20 copies to another row and target 10 drops the clip back on its own note; both must
  // yield a new patch object.
  for (int target : {20, 10}) {
    UiPlug& original = Source();
    std::unique_ptr<QMimeData> data(drops->MakeDragData(10));
    ASSERT_NE(data, nullptr);
    EXPECT_TRUE(drops->Acceptable(*data));
    ASSERT_TRUE(drops->Drop(*data, target));

    UiPlug* copy = Patch(target);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, &original) << target;
    EXPECT_EQ(*copy->GetClassId(), *alpha->GetClassId());
    EXPECT_EQ(copy->state, 7);
    ASSERT_EQ(copy->GetNumParams(), 1);
    EXPECT_EQ(copy->GetParam(0), 42);
    // Kind, state and parameters are copied, but the slot's priority and target are reset to 0 and
    // the screen instead of note 10's 3 and 1.
    EXPECT_EQ(Bank().slots[target].priority, 0);
    EXPECT_EQ(Bank().slots[target].target, lv::NoteSlot::kScreen);
    EXPECT_EQ(Cell(target, 3), "Alpha");
    if (target != 10) {
      EXPECT_EQ(Patch(10), &original);  // the dragged note keeps its patch
    }
    // A finished drop leaves no row highlighted.
    EXPECT_EQ(drops->HighlightedRow(), -1);
  }
}

TEST_F(PatchDragDropTest, BadClipsLeaveTheRowAsItWas) {
  Source();
  std::unique_ptr<QMimeData> good(drops->MakeDragData(10));
  const QByteArray clip = good->data("LVPatchClip");
  // The clip must reach the header's length for the corrupted copies below to make sense.
  ASSERT_GE(clip.size(), ui::kPatchClipHeaderSize);

  QByteArray unknownKind = clip;
  unknownKind[10] = char(0x77);  // the class id's first byte
  QByteArray wrongTag = clip;
  // Changing the first byte breaks the clip's tag.
  wrongTag[0] = 'X';
  // One byte short of the header, an unknown kind, a wrong tag and empty data: each is refused,
  // with note 30's Beta patch left in place.
  for (const QByteArray& bad : {clip.left(ui::kPatchClipHeaderSize - 1), unknownKind, wrongTag, QByteArray()}) {
    Assign(30, 1);
    UiPlug* before = Patch(30);
    QMimeData data;
    data.setData("LVPatchClip", bad);
    EXPECT_FALSE(drops->Drop(data, 30));
    EXPECT_EQ(Patch(30), before);
    EXPECT_EQ(Cell(30, 3), "Beta");
  }
}

TEST_F(PatchDragDropTest, TakesOneReadableVisibleMediaFileOnly) {
  const QString avi = MakeFile("clip.avi");
  const QString png = MakeFile("still.png");
  const QString text = MakeFile("notes.txt");
  const QString hidden = MakeFile(".secret.avi");
  // A folder named like a media file must still be refused.
  ASSERT_TRUE(QDir(folder.path()).mkdir("movies.avi"));
  struct Case {
    QStringList files;
    bool accepted;
  };
  // Accepted: exactly one existing, visible file with a media extension. Refused: two files, a
  // text file, a folder, a missing path, a dot-hidden file and no files.
  for (const Case& c : {Case{{avi}, true}, Case{{png}, true}, Case{{avi, png}, false}, Case{{text}, false},
                        Case{{folder.filePath("movies.avi")}, false}, Case{{folder.filePath("gone.avi")}, false},
                        Case{{hidden}, false}, Case{{}, false}}) {
    EXPECT_EQ(drops->Acceptable(*Files(c.files)), c.accepted) << c.files.join(",").toStdString();
  }
}

TEST_F(PatchDragDropTest, AFileOnAPatchedRowBecomesItsSourceAndIsOfferedForSaving) {
  UiPlug& patch = Source();
  // Cleared first, so the check below shows that the drop itself marked the performance modified.
  Current()->modified = 0;
  const QString avi = MakeFile("clip.avi");
  ASSERT_TRUE(drops->Drop(*Files({avi}), 10));
  // The same patch object stays; only its input name is set.
  EXPECT_EQ(Patch(10), &patch);
  EXPECT_EQ(patch.inputName, avi.toStdString());
  EXPECT_NE(Current()->modified, 0);
  EXPECT_EQ(Cell(10, 4), "clip.avi");
}

TEST_F(PatchDragDropTest, ADropOnAPlayingRowEndsItsNoteWhileNotesAreIgnored) {
  Source();
  const QString avi = MakeFile("clip.avi");
  const std::unique_ptr<QMimeData> file = Files({avi});
  const std::unique_ptr<QMimeData> clip(drops->MakeDragData(10));
  for (const QMimeData* data : {file.get(), clip.get()}) {
    // A note-on for note 10 at velocity 100: status in the low byte, note in the next, velocity in
    // the third.
    performer.NoteOn(0, 0x90u | 10u << 8 | 100u << 16);
    ASSERT_EQ(performer.ActiveNoteCount(), 1);
    // Cleared so that only this drop's state-at-off entry can match.
    journal.Clear();
    ASSERT_TRUE(drops->Drop(*data, 10));
    EXPECT_EQ(performer.ActiveNoteCount(), 0);
    EXPECT_EQ(journal.Matching("state-at-off:"), std::vector<std::string>{"state-at-off:6"});
    // The forced note-off leaves the performer live.
    EXPECT_EQ(performer.State(), lv::Live);
  }
}

TEST_F(PatchDragDropTest, AFileOnAnEmptyRowAsksForAPlugInThenItsSettings) {
  const QString avi = MakeFile("clip.avi");
  // A plug-in prompt answering -1 cancels: the drop fails and the row stays empty.
  dialogs.plugins = {-1};
  EXPECT_FALSE(drops->Drop(*Files({avi}), 40));
  EXPECT_EQ(Patch(40), nullptr);

  // Answer 1 picks kind Beta, which gets the file and is then configured.
  dialogs.plugins = {1};
  ASSERT_TRUE(drops->Drop(*Files({avi}), 40));
  ASSERT_NE(Patch(40), nullptr);
  EXPECT_EQ(*Patch(40)->GetClassId(), *beta->GetClassId());
  EXPECT_EQ(Patch(40)->inputName, avi.toStdString());
  EXPECT_EQ(Patch(40)->configured, 1);
}

TEST_F(PatchDragDropTest, TheDragOffersThePatchsMediaFileOnlyWhenItHasOne) {
  UiPlug& patch = Source();
  std::unique_ptr<QMimeData> plain(drops->MakeDragData(10));
  EXPECT_TRUE(plain->hasFormat("LVPatchClip"));
  // With no input name, the drag carries only the clip and no URL.
  EXPECT_FALSE(plain->hasUrls());
  patch.inputName = MakeFile("clip.avi").toStdString();
  std::unique_ptr<QMimeData> withFile(drops->MakeDragData(10));
  ASSERT_EQ(withFile->urls().size(), 1);
  EXPECT_EQ(withFile->urls().front().toLocalFile().toStdString(), patch.inputName);
  // Note 11 has no patch, so there is nothing to drag.
  EXPECT_EQ(drops->MakeDragData(11), nullptr);
}

// A media file in a folder whose name is not UTF-8 (no name Qt can hold)
// is offered and taken under its own bytes.
TEST_F(PatchDragDropTest, AFileWhoseNameIsNotUtf8IsOfferedAndTakenUnderItsBytes) {
  UiPlug& patch = Source();
  // Made under the temporary folder, so it is removed with it.
  const NonUtf8Folder made(folder.path().toStdString());
  ASSERT_TRUE(made.Made());
  const std::string& odd = made.Path();
  patch.inputName = odd + "/clip.avi";
  std::ofstream(patch.inputName) << "clip";
  std::unique_ptr<QMimeData> withFile(drops->MakeDragData(10));
  ASSERT_EQ(withFile->urls().size(), 1);
  auto files = std::make_unique<QMimeData>();
  // The drag's URLs are reused as a file drop, so the name passes through QUrl both ways.
  files->setUrls(withFile->urls());
  EXPECT_TRUE(drops->Acceptable(*files));
  dialogs.plugins = {1};
  ASSERT_TRUE(drops->Drop(*files, 40));
  ASSERT_NE(Patch(40), nullptr);
  // The stored name keeps the folder's raw bytes after the trip through QUrl.
  EXPECT_EQ(Patch(40)->inputName, odd + "/clip.avi");
}

TEST_F(PatchDragDropTest, DropEventsOnARowCopyAndHighlightOnlyWhileOver) {
  Source();
  // Shown so the list has geometry for visualRect and the event positions.
  dialog->show();
  ui::PatchList& list = dialog->List();
  std::unique_ptr<QMimeData> data(drops->MakeDragData(10));
  // Scrolled so row 12 is in the viewport and the centre of its column 3 is a real point on it.
  list.scrollToItem(list.item(12, 0));
  const QPoint at = list.visualRect(list.model()->index(12, 3)).center();

  QDragEnterEvent enter(at, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(list.viewport(), &enter);
  QDragMoveEvent move(at, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(list.viewport(), &move);
  EXPECT_TRUE(move.isAccepted());
  // Hovering over row 12 highlights it without marking it as playing.
  EXPECT_EQ(drops->HighlightedRow(), 12);
  EXPECT_FALSE(list.item(12, 0)->data(ui::PatchList::kPlayingRole).toBool());

  QDropEvent drop(QPointF(at), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(list.viewport(), &drop);
  EXPECT_TRUE(drop.isAccepted());
  EXPECT_EQ(drop.dropAction(), Qt::CopyAction);
  ASSERT_NE(Patch(12), nullptr);
  EXPECT_EQ(Patch(12)->state, 7);
  // The drop clears the highlight.
  EXPECT_EQ(drops->HighlightedRow(), -1);

  // A file nothing opens is refused while dragged over a row.
  std::unique_ptr<QMimeData> text = Files({MakeFile("notes.txt")});
  QDragEnterEvent enterText(at, Qt::CopyAction, text.get(), Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(list.viewport(), &enterText);
  QDragMoveEvent moveText(at, Qt::CopyAction, text.get(), Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(list.viewport(), &moveText);
  // The text file is refused during the move, and no row is highlighted.
  EXPECT_FALSE(moveText.isAccepted());
  EXPECT_EQ(drops->HighlightedRow(), -1);
}

}  // namespace
}  // namespace uitest
