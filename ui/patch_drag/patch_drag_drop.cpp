/*
 * Lets the patch list serve as drag source and drop target for its rows, each row being a note
 * slot of the Performer's current bank. An event filter on the list's viewport turns a left press
 * followed by a long enough move into a drag carrying an encoded patch clip, plus the patch's
 * media file for other programs. Drags over a row become a highlight frame and then a drop. A
 * dropped clip replaces the row's patch; a dropped file becomes the source of the row's patch, or
 * of a new patch of a kind the user chooses. Each drop runs with the Performer in its editing
 * state, after the row's note is released.
 */
#include "patch_drag/patch_drag_drop.h"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFrame>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>
#include <filesystem>
#include <system_error>

#include "files/param_bindings_record.h"
#include "files/regular_file.h"
#include "lv/class_id.h"
#include "main_dialog/main_dialog_services.h"
#include "patch_drag/patch_clip.h"
#include "patch_list/patch_list.h"
#include "platform/window/qt_file_names.h"
#include "platform/window/qt_window_handle.h"

namespace ui {
namespace {

QString ClipFormat() { return QString::fromLatin1(kPatchClipFormat); }

// Notes are ignored while a drop changes a row: a note-on taken in between
// would restart the patch that is about to be deleted or re-made.
class EditingWhile {
 public:
  // before_ records the state to restore; with no performer it is Halted and never used.
  explicit EditingWhile(lv::Performer* performer)
      : performer_(performer), before_(performer != nullptr ? performer->State() : lv::Halted) {
    // On refusal performer_ is cleared, so the destructor does not restore a state the Performer
    // never left.
    if (performer_ != nullptr && !performer_->SetState(lv::Editing)) {
      performer_ = nullptr;
      refused_ = true;
    }
  }
  ~EditingWhile() {
    if (performer_ != nullptr) performer_->SetState(before_);
  }
  EditingWhile(const EditingWhile&) = delete;
  EditingWhile& operator=(const EditingWhile&) = delete;
  // The render thread did not answer: the drop changes nothing.
  bool Refused() const { return refused_; }

 private:
  lv::Performer* performer_;
  lv::PerformerState before_;
  bool refused_ = false;
};

}  // namespace

// Parented to the list, so it is destroyed along with it.
PatchDragDrop::PatchDragDrop(PatchList& list, Links links) : QObject(&list), list_(list), links_(std::move(links)) {
  // The view's own drag and drop stays off (it would move items); this
  // object takes the drops instead. Setting the mode resets acceptDrops.
  list_.setDragDropMode(QAbstractItemView::NoDragDrop);
  list_.setAcceptDrops(true);
  list_.viewport()->setAcceptDrops(true);
  // Mouse and drag events arrive at the viewport, not at the view, so the filter goes there.
  list_.viewport()->installEventFilter(this);
  // Its own mark, so a drag over the list leaves the playing rows' marks alone.
  highlight_ = new QFrame(list_.viewport());
  highlight_->setFrameStyle(QFrame::Box | QFrame::Plain);
  highlight_->setLineWidth(2);
  // Clicks and drops pass through the frame to the viewport beneath it.
  highlight_->setAttribute(Qt::WA_TransparentForMouseEvents);
  highlight_->hide();
}

lv::Bank* PatchDragDrop::CurrentBank() const {
  // Every bank lookup goes through the performer: without one there is no bank, so no drag starts
  // and no drop lands.
  lv::Performance* performance = links_.performer != nullptr ? links_.performer->GetPerformance() : nullptr;
  return performance != nullptr ? performance->currentBank : nullptr;
}

int PatchDragDrop::RowAt(const QPoint& viewportPoint) const {
  const QModelIndex index = list_.indexAt(viewportPoint);
  // -1 for a point below the last row or outside every item.
  return index.isValid() ? index.row() : -1;
}

void PatchDragDrop::Highlight(int row) {
  highlighted_ = row;
  if (row < 0) {
    highlight_->hide();
    return;
  }
  QRect rect = list_.visualRect(list_.model()->index(row, 0));
  // The mark spans the whole viewport width rather than the first column's cell.
  rect.setLeft(0);
  rect.setRight(list_.viewport()->width() - 1);
  highlight_->setGeometry(rect);
  highlight_->show();
  // raise keeps the frame above the viewport's other children.
  highlight_->raise();
}

QMimeData* PatchDragDrop::MakeDragData(int note) const {
  lv::Bank* bank = CurrentBank();
  // Empty slots and rows at or past PatchList::kRows give no drag.
  if (bank == nullptr || note < 0 || note >= PatchList::kRows || !bank->slots[note].patch) return nullptr;
  const std::string clip = EncodePatchClip(*bank, static_cast<uint8_t>(note));
  if (clip.empty()) return nullptr;
  auto* data = new QMimeData;
  // The QMimeData is returned unowned; StartDrag hands it to a QDrag, which takes it over.
  data->setData(ClipFormat(), QByteArray(clip.data(), static_cast<qsizetype>(clip.size())));
  // Other programs get the patch's media file, when it has one.
  lv::Plug& patch = *bank->slots[note].patch;
  const char* source = patch.GetNumInputs() > 0 ? patch.GetInputName(0) : nullptr;
  std::error_code error;
  // With the error_code overload, a path that cannot be checked yields false rather than throwing.
  if (source != nullptr && source[0] != '\0' && std::filesystem::is_regular_file(source, error)) {
    data->setUrls({window::LocalFileUrl(source)});
  }
  return data;
}

std::string PatchDragDrop::SingleFile(const QMimeData& data) {
  if (!data.hasUrls()) return {};
  const QList<QUrl> urls = data.urls();
  // Several files or a non-local URL are refused, so a file drop always names exactly one file.
  if (urls.size() != 1 || !urls.front().isLocalFile()) return {};
  return window::LocalFileBytes(urls.front());
}

bool PatchDragDrop::Acceptable(const QMimeData& data) const {
  // When a clip is carried it alone decides, and one shorter than its header is refused; any files
  // carried with it are ignored.
  if (data.hasFormat(ClipFormat())) return data.data(ClipFormat()).size() >= kPatchClipHeaderSize;
  const std::string path = SingleFile(data);
  if (path.empty()) return false;
  // Judged by the name's own bytes, which Qt's text may not hold.
  if (!lv::IsReadableFile(path.c_str()) || std::filesystem::path(path).filename().string().starts_with('.')) return false;
  // Without an opensAsSource callback no file is ever accepted.
  return links_.opensAsSource && links_.opensAsSource(path);
}

bool PatchDragDrop::Drop(const QMimeData& data, int note) {
  if (CurrentBank() == nullptr || note < 0 || note >= PatchList::kRows) return false;
  bool changed = false;
  // Held for the whole drop; its destructor restores the earlier state after DropClip or DropFile
  // returns.
  const EditingWhile editing(links_.performer);
  if (editing.Refused()) {
    Highlight(-1);
    return false;
  }
  // A clip wins when both are carried, as in a drag from this list whose patch also has a media
  // file.
  if (data.hasFormat(ClipFormat())) {
    const QByteArray clip = data.data(ClipFormat());
    changed = DropClip(std::string(clip.constData(), static_cast<size_t>(clip.size())), note);
  } else if (Acceptable(data)) {
    changed = DropFile(SingleFile(data), note);
  }
  Highlight(-1);
  return changed;
}

bool PatchDragDrop::DropClip(const std::string& clip, int note) {
  if (links_.kinds == nullptr || !links_.assign) return false;
  std::unique_ptr<LoadedPatchClip> loaded = LoadPatchClip(clip, *links_.kinds);
  // A clip that loads no patch is refused before anything is released or cleared.
  if (!loaded->patch) return false;  // the row stays as it was
  lv::Bank& bank = *CurrentBank();
  const uint8_t slot = static_cast<uint8_t>(note);
  // The old patch may be playing: its notes end before it goes.
  if (links_.performer != nullptr && !links_.performer->ReleaseNote(slot)) return false;
  bank.ClearNote(slot);
  // Ownership of the patch passes to assign; when it returns 1, the clip's stream is read again
  // from the start for the parameter bindings of this slot.
  if (links_.assign(loaded->patch.release(), false, nullptr, note) == 1) {
    loaded->stream.Reset();
    lv::ReadParamBindings(loaded->stream, bank, slot);
  }
  // Returns true once the row has been cleared, whatever assign returned.
  list_.RefreshNote(note);
  return true;
}

bool PatchDragDrop::DropFile(const std::string& path, int note) {
  // Drop only calls this after CurrentBank found a bank, which requires links_.performer to be
  // non-null.
  lv::Performance* performance = links_.performer->GetPerformance();
  lv::Bank& bank = *performance->currentBank;
  lv::NoteSlot& slot = bank.slots[note];
  if (slot.patch) {
    lv::Plug& patch = *slot.patch;
    if (!links_.performer->ReleaseNote(static_cast<uint8_t>(note))) return false;
    // Device objects are released only for a patch with a nonzero channelMask; the mask is then
    // zeroed, and createDeviceObjects, when given, builds them again for the new file.
    if (patch.channelMask != 0) patch.ReleaseDeviceObjects();
    patch.channelMask = 0;
    patch.SetInputName(0, path.c_str());
    if (links_.createDeviceObjects) links_.createDeviceObjects(patch, bank);
    performance->modified = 1;  // the new source must be offered for saving
    list_.RefreshNote(note);
    return true;
  }
  if (!links_.choosePlugin || links_.kinds == nullptr || !links_.assign) return false;
  const window::WindowHandle owner = window::HandleOf(&list_);
  // A negative index means the user cancelled the choice.
  const int index = links_.choosePlugin(owner);
  if (index < 0) return false;
  lv::PlugDesc* kind = links_.kinds->At(index);
  if (kind == nullptr || kind->GetKind() == lv::kKindNotCreatable) return false;
  lv::Plug* instance = links_.kinds->Create(kind);
  if (instance == nullptr) return false;
  instance->SetInputName(0, path.c_str());
  // The new instance goes to assign with the true flag and the owner window; the drop counts only
  // when assign returns 1.
  return links_.assign(instance, true, owner, note) == 1;
}

void PatchDragDrop::StartDrag(int row) {
  QMimeData* data = MakeDragData(row);
  if (data == nullptr) return;
  // The QDrag is parented to the list, and exec runs its own loop until the drag ends; this filter
  // also handles a drop back onto another row, which copies the patch there.
  auto* drag = new QDrag(&list_);
  drag->setMimeData(data);
  // Copy only: a file manager offered a move would take the user's file.
  drag->exec(Qt::CopyAction, Qt::CopyAction);
}

bool PatchDragDrop::eventFilter(QObject* watched, QEvent* event) {
  if (watched != list_.viewport()) return false;
  switch (event->type()) {
    case QEvent::MouseButtonPress: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      // Only a left press over a row arms a drag, and -1 disarms it.
      pressedRow_ = mouse->button() == Qt::LeftButton ? RowAt(mouse->position().toPoint()) : -1;
      pressAt_ = mouse->position().toPoint();
      return false;
    }
    case QEvent::MouseMove: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      if (pressedRow_ >= 0 && (mouse->buttons() & Qt::LeftButton) &&
          (mouse->position().toPoint() - pressAt_).manhattanLength() >= QApplication::startDragDistance()) {
        const int row = pressedRow_;
        // Disarmed before the drag starts, so one press starts at most one drag.
        pressedRow_ = -1;
        StartDrag(row);
        // The move is swallowed so the view does not also handle it.
        return true;
      }
      return false;
    }
    case QEvent::MouseButtonRelease: pressedRow_ = -1; return false;
    case QEvent::DragEnter: {
      auto* drag = static_cast<QDragEnterEvent*>(event);
      // Decided once per drag, because the data does not change while the drag lasts; each
      // DragMove reuses the answer.
      dragAcceptable_ = drag->mimeData() != nullptr && Acceptable(*drag->mimeData());
      drag->setDropAction(Qt::CopyAction);
      // Accepted even when unacceptable, so DragMove events keep arriving and can refuse row by
      // row.
      drag->accept();
      return true;
    }
    case QEvent::DragMove: {
      auto* drag = static_cast<QDragMoveEvent*>(event);
      // With no bank nothing can be dropped, so no row is marked.
      const int row = CurrentBank() != nullptr ? RowAt(drag->position().toPoint()) : -1;
      if (row >= 0 && dragAcceptable_) {
        Highlight(row);
        drag->setDropAction(Qt::CopyAction);
        drag->accept();
      } else {
        Highlight(-1);
        drag->ignore();
      }
      return true;
    }
    case QEvent::DragLeave: Highlight(-1); return true;
    case QEvent::Drop: {
      auto* drop = static_cast<QDropEvent*>(event);
      const int row = RowAt(drop->position().toPoint());
      if (row >= 0 && drop->mimeData() != nullptr && Drop(*drop->mimeData(), row)) {
        drop->setDropAction(Qt::CopyAction);
        drop->accept();
      } else {
        drop->ignore();
      }
      // Drop clears the mark too, but not when its range or bank check fails first, nor when the
      // point is over no row; this covers those cases.
      Highlight(-1);
      return true;
    }
    // Other events go on to the viewport as usual.
    default: return false;
  }
}

}  // namespace ui
