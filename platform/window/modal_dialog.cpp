/*
 * Runs a dialog template as a Qt modal dialog driven by a DialogProc callback that receives
 * messages. ModalDialog builds one widget per control template, places the widgets and links spins
 * to their buddy edits. Run then sends the init message, runs the event loop until End is called,
 * and sends the destroy message. Clicks, edits, selections and scrolling become command, notify
 * and scroll messages to the procedure. The Dialog overrides let the procedure read and change
 * controls by id, with Quiet muting reports of its own list changes.
 */
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialog>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QScrollBar>
#include <QSlider>
#include <QTreeWidget>
#include <algorithm>
#include <map>
#include <vector>

#include "message_event.h"
#include "lv/ignoring_case.h"
#include "platform/window/dialog.h"
#include "platform/window/qt_dialog_layout.h"
#include "platform/window/qt_window_handle.h"
#include "platform/window/ui_thread.h"
#include "spin_control.h"

namespace window {
namespace {

QString FromUtf8(const std::string& text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// Label texts use '&' as buttons do: "&&" is one '&', a single one marks the
// mnemonic, which a label does not show.
QString LabelText(const QString& raw) {
  // A lone '&' is dropped and "&&" gives one '&': "Save && &Quit" shows "Save & Quit", and a
  // trailing single '&' vanishes.
  QString shown;
  for (qsizetype i = 0; i < raw.size(); ++i) {
    if (raw[i] == '&') {
      if (i + 1 < raw.size() && raw[i + 1] == '&') {
        shown += '&';
        ++i;
      }
      continue;
    }
    shown += raw[i];
  }
  return shown;
}

// At most `count` characters (code points, never half of one).
std::string Truncated(const QString& text, int count) {
  // Working on UCS-4 code points keeps a surrogate pair whole, so a cut never splits an emoji.
  if (count <= 0) return {};
  QList<uint> codePoints = text.toUcs4();
  if (codePoints.size() > count) codePoints.resize(count);
  return QString::fromUcs4(reinterpret_cast<const char32_t*>(codePoints.constData()), codePoints.size())
      .toStdString();
}

// Blanks, an optional minus when signed, decimal digits, blanks; nothing else.
bool ParseDialogInt(const std::string& text, bool isSigned, int* value) {
  // end is found before a minus is skipped, so "  -42 " gives begin at '4' and end just past '2'.
  // A bare "-" leaves begin equal to end and fails.
  size_t begin = text.find_first_not_of(" \t");
  if (begin == std::string::npos) return false;
  const size_t end = text.find_last_not_of(" \t") + 1;
  bool negative = false;
  if (isSigned && text[begin] == '-') {
    negative = true;
    ++begin;
  }
  if (begin == end) return false;
  // Each digit is checked against the limit at once, so a long digit string stops long before the
  // 64-bit value could overflow. A negative signed value may reach 2147483648, the magnitude of
  // INT_MIN.
  const std::int64_t limit = isSigned ? (negative ? 2147483648LL : 2147483647LL) : 4294967295LL;
  std::int64_t number = 0;
  for (size_t i = begin; i < end; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    number = number * 10 + (text[i] - '0');
    if (number > limit) return false;
  }
  if (negative) number = -number;
  *value = isSigned ? static_cast<int>(number) : static_cast<int>(static_cast<std::uint32_t>(number));
  return true;
}

// A line of text in dialog units down.
constexpr int kLineUnits = 8;

// Any other action, such as a drag move, counts as thumb tracking.
ScrollCode ScrollCodeOfAction(int action) {
  switch (action) {
    case QAbstractSlider::SliderSingleStepAdd: return ScrollCode::kLineRight;
    case QAbstractSlider::SliderSingleStepSub: return ScrollCode::kLineLeft;
    case QAbstractSlider::SliderPageStepAdd: return ScrollCode::kPageRight;
    case QAbstractSlider::SliderPageStepSub: return ScrollCode::kPageLeft;
    case QAbstractSlider::SliderToMinimum: return ScrollCode::kLeft;
    case QAbstractSlider::SliderToMaximum: return ScrollCode::kRight;
    default: return ScrollCode::kThumbTrack;
  }
}

// The dialog is both the Qt window and the Dialog the procedure talks to. controls_ holds one
// Control per template control, in template order, so an index into controls_ is also an index
// into layout.controls.
class ModalDialog final : public QDialog, public Dialog {
 public:
  ModalDialog(const DialogTemplate& layout, QWidget* parent, DialogProc proc)
      : QDialog(parent), proc_(std::move(proc)) {
    setWindowTitle(FromUtf8(layout.caption));
    for (const ControlTemplate& control : layout.controls) Build(control);
    std::vector<QWidget*> widgets;
    for (const Control& control : controls_) widgets.push_back(control.widget);
    // Placement takes the widgets in controls_ order. Statics are filled in only afterwards,
    // because ShowStaticText elides to the label's placed width.
    setFixedSize(PlaceDialogControls(layout, widgets, font()));
    for (Control& control : controls_) {
      if (control.kind == ControlKind::kStatic) ShowStaticText(control);
    }
    // Buddies are resolved once all controls exist, since a buddy id may name a control later in
    // the template.
    ResolveBuddies(layout);
  }

  // The procedure first sees kInitDialog with param. If it calls End there, no event loop runs.
  // kDestroy is sent in every case, and the value given to End is returned, or 0 if End was never
  // called.
  std::intptr_t Run(LParam param) {
    Send(msg::kInitDialog, 0, param);
    if (!ended_) {
      running_ = true;
      exec();
      running_ = false;
    }
    Send(msg::kDestroy, 0, 0);
    return result_;
  }

  // --- Dialog ---------------------------------------------------------------

  void Post(MessageId message, WParam w, LParam l) override {
    // The message reaches the procedure later through event(), unless the dialog has ended by
    // then.
    PostMessageEvent(this, message, w, l);
  }

  WindowHandle Handle() override { return HandleOf(this); }
  void SetCaption(const std::string& text) override { setWindowTitle(FromUtf8(text)); }
  bool HasItem(int id) override { return Find(id) != nullptr; }

  // Unknown ids are ignored, as are kinds without a text such as lists, spins and sliders.
  void SetItemText(int id, const std::string& text) override {
    Control* control = Find(id);
    if (control == nullptr) return;
    const QString value = FromUtf8(text);
    QWidget* widget = control->widget;
    switch (control->kind) {
      case ControlKind::kStatic:
        // Statics keep the raw text, so GetItemText returns it with its '&'s and a one-line static
        // can be elided again.
        control->rawText = value;
        ShowStaticText(*control);
        break;
      case ControlKind::kButton:
      case ControlKind::kCheckBox:
      case ControlKind::kRadioButton: static_cast<QAbstractButton*>(widget)->setText(value); break;
      case ControlKind::kGroupBox: static_cast<QGroupBox*>(widget)->setTitle(value); break;
      case ControlKind::kEdit:
        if (auto* line = qobject_cast<QLineEdit*>(widget)) {
          line->setText(value);
        } else {
          static_cast<QPlainTextEdit*>(widget)->setPlainText(value);
        }
        break;
      case ControlKind::kComboBox: {
        auto* combo = static_cast<QComboBox*>(widget);
        // A combo box takes no free text. The entry equal to the text, ignoring case, is selected;
        // no match gives index -1, which clears the selection.
        combo->setCurrentIndex(FindStringExact(id, text));
        break;
      }
      default: break;
    }
  }

  std::string GetItemText(int id, int bufferSize) override {
    Control* control = Find(id);
    if (control == nullptr) return {};
    // bufferSize counts a terminator as a C buffer does: a size of 10 returns at most 9 code
    // points, and a size of 0 or 1 returns empty text.
    return Truncated(TextOf(*control), bufferSize - 1);
  }

  void SetItemInt(int id, int value, bool isSigned) override {
    // Unsigned values print through uint32_t, so -1 becomes "4294967295".
    SetItemText(id, isSigned ? std::to_string(value) : std::to_string(static_cast<std::uint32_t>(value)));
  }

  int GetItemInt(int id, bool* ok, bool isSigned) override {
    int value = 0;
    // The whole text is read. An unknown id or an invalid number returns 0 and sets *ok to false.
    const bool parsed = Find(id) != nullptr && ParseDialogInt(GetItemText(id, 0x7FFFFFFF), isSigned, &value);
    if (ok != nullptr) *ok = parsed;
    return parsed ? value : 0;
  }

  void SetItemFont(int id, const FontDescription& description) override {
    Control* control = Find(id);
    if (control == nullptr) return;
    QFont font = this->font();
    if (!description.face.empty()) font.setFamily(FromUtf8(description.face));
    // A height of zero or less keeps the dialog font's size. The weight is forced into 1..1000,
    // the range QFont::Weight takes.
    if (description.height > 0) font.setPixelSize(description.height);
    font.setWeight(static_cast<QFont::Weight>(std::clamp(description.weight, 1, 1000)));
    font.setItalic(description.italic);
    font.setUnderline(description.underline);
    font.setStrikeOut(description.strikeOut);
    control->widget->setFont(font);
  }

  void CheckButton(int id, CheckState state) override {
    Control* control = Find(id);
    if (control == nullptr) return;
    if (control->kind == ControlKind::kCheckBox) {
      auto* box = static_cast<QCheckBox*>(control->widget);
      // A box becomes tristate only when the partial state is asked for, and it stays tristate
      // afterwards.
      if (state == CheckState::kIndeterminate) box->setTristate(true);
      box->setCheckState(state == CheckState::kChecked         ? Qt::Checked
                         : state == CheckState::kIndeterminate ? Qt::PartiallyChecked
                                                               : Qt::Unchecked);
    } else if (control->kind == ControlKind::kRadioButton) {
      // Like the system's radio buttons, setting one leaves the others alone.
      static_cast<QRadioButton*>(control->widget)->setChecked(state == CheckState::kChecked);
    }
  }

  CheckState GetCheck(int id) override {
    Control* control = Find(id);
    if (control == nullptr) return CheckState::kUnchecked;
    if (control->kind == ControlKind::kCheckBox) {
      switch (static_cast<QCheckBox*>(control->widget)->checkState()) {
        case Qt::Checked: return CheckState::kChecked;
        case Qt::PartiallyChecked: return CheckState::kIndeterminate;
        case Qt::Unchecked: return CheckState::kUnchecked;
      }
    }
    if (control->kind == ControlKind::kRadioButton) {
      return static_cast<QRadioButton*>(control->widget)->isChecked() ? CheckState::kChecked : CheckState::kUnchecked;
    }
    return CheckState::kUnchecked;
  }

  // Every radio with an id from first to last inclusive is set: only id ends up checked, and an id
  // outside the range unchecks them all.
  void CheckRadioButton(int first, int last, int id) override {
    for (Control& control : controls_) {
      if (control.kind == ControlKind::kRadioButton && control.id >= first && control.id <= last) {
        static_cast<QRadioButton*>(control.widget)->setChecked(control.id == id);
      }
    }
  }

  int AddString(int id, const std::string& text) override {
    Control* control = Find(id);
    if (control == nullptr) return -1;
    const QString value = FromUtf8(text);
    // Adding an entry may move a list's selection, and that must not be reported as the user's
    // change.
    const Quiet quiet(this);
    switch (control->kind) {
      case ControlKind::kComboBox: {
        auto* combo = static_cast<QComboBox*>(control->widget);
        // Every new entry starts with data 0, so GetItemData on an entry never set returns 0.
        combo->addItem(value, QVariant::fromValue<qlonglong>(0));
        return combo->count() - 1;
      }
      case ControlKind::kListBox: {
        auto* list = static_cast<QListWidget*>(control->widget);
        auto* item = new QListWidgetItem(value, list);
        item->setData(Qt::UserRole, QVariant::fromValue<qlonglong>(0));
        return list->count() - 1;
      }
      case ControlKind::kListView: {
        auto* tree = static_cast<QTreeWidget*>(control->widget);
        auto* item = new QTreeWidgetItem(tree, QStringList{value});
        item->setData(0, Qt::UserRole, QVariant::fromValue<qlonglong>(0));
        // Before the dialog shows, showEvent fits the columns once instead of on every add.
        if (isVisible()) FitColumns(tree);
        return tree->topLevelItemCount() - 1;
      }
      default: return -1;
    }
  }

  void ResetContent(int id) override {
    Control* control = Find(id);
    if (control == nullptr) return;
    // Clearing drops the selection, which the list's handlers report only when the change is the
    // user's.
    const Quiet quiet(this);
    if (control->kind == ControlKind::kComboBox) static_cast<QComboBox*>(control->widget)->clear();
    if (control->kind == ControlKind::kListBox) static_cast<QListWidget*>(control->widget)->clear();
    if (control->kind == ControlKind::kListView) static_cast<QTreeWidget*>(control->widget)->clear();
  }

  int GetCount(int id) override {
    Control* control = Find(id);
    if (control == nullptr) return 0;
    switch (control->kind) {
      case ControlKind::kComboBox: return static_cast<QComboBox*>(control->widget)->count();
      case ControlKind::kListBox: return static_cast<QListWidget*>(control->widget)->count();
      case ControlKind::kListView: return static_cast<QTreeWidget*>(control->widget)->topLevelItemCount();
      default: return 0;
    }
  }

  // An unknown id, a bad index or a non-list control gives empty text.
  std::string GetString(int id, int index) override {
    const QVariant value = EntryData(id, index, Qt::DisplayRole);
    return value.isValid() ? value.toString().toStdString() : std::string();
  }

  int FindStringExact(int id, const std::string& text) override {
    // Letter case as everywhere else in the program (A-Z only): the device an
    // entry names is found by the same comparison.
    const int count = GetCount(id);
    for (int i = 0; i < count; ++i) {
      if (lv::EqualIgnoringCase(EntryData(id, i, Qt::DisplayRole).toString().toStdString(), text)) return i;
    }
    return -1;
  }

  void SetItemData(int id, int index, std::intptr_t data) override {
    // Stored as qlonglong under Qt::UserRole, the role AddString fills with 0 and GetItemData
    // reads.
    SetEntryData(id, index, QVariant::fromValue<qlonglong>(static_cast<qlonglong>(data)));
  }

  std::intptr_t GetItemData(int id, int index) override {
    const QVariant value = EntryData(id, index, Qt::UserRole);
    return value.isValid() ? static_cast<std::intptr_t>(value.toLongLong()) : 0;
  }

  void SetCurSel(int id, int index) override {
    Control* control = Find(id);
    if (control == nullptr) return;
    const Quiet quiet(this);
    switch (control->kind) {
      case ControlKind::kComboBox: {
        auto* combo = static_cast<QComboBox*>(control->widget);
        // Out-of-range indexes, -1 included, clear the selection instead of being refused; the
        // list box and list view below do the same.
        combo->setCurrentIndex(index >= 0 && index < combo->count() ? index : -1);
        break;
      }
      case ControlKind::kListBox: {
        auto* list = static_cast<QListWidget*>(control->widget);
        if (index >= 0 && index < list->count()) {
          list->setCurrentRow(index);
        } else {
          list->clearSelection();
          list->setCurrentRow(-1);
        }
        break;
      }
      case ControlKind::kListView: {
        auto* tree = static_cast<QTreeWidget*>(control->widget);
        QTreeWidgetItem* item = index >= 0 ? tree->topLevelItem(index) : nullptr;
        if (item != nullptr) {
          tree->setCurrentItem(item);
          tree->scrollToItem(item);
        } else {
          tree->clearSelection();
          tree->setCurrentItem(nullptr);
        }
        break;
      }
      default: break;
    }
  }

  int GetCurSel(int id) override {
    Control* control = Find(id);
    if (control == nullptr) return -1;
    switch (control->kind) {
      case ControlKind::kComboBox: return static_cast<QComboBox*>(control->widget)->currentIndex();
      case ControlKind::kListBox: {
        auto* list = static_cast<QListWidget*>(control->widget);
        QListWidgetItem* item = list->currentItem();
        // A current item can exist without being selected, so only a selected current item counts;
        // otherwise the result is -1.
        return item != nullptr && item->isSelected() ? list->row(item) : -1;
      }
      case ControlKind::kListView: {
        auto* tree = static_cast<QTreeWidget*>(control->widget);
        QTreeWidgetItem* item = tree->currentItem();
        return item != nullptr && item->isSelected() ? tree->indexOfTopLevelItem(item) : -1;
      }
      default: return -1;
    }
  }

  void AddColumn(int id, const std::string& title, int widthPixels) override {
    Control* control = Find(id);
    if (control == nullptr || control->kind != ControlKind::kListView) return;
    auto* tree = static_cast<QTreeWidget*>(control->widget);
    // The tree starts with one untitled column, so the first call titles column 0 and the count
    // stays 1. Each later call adds a column. The header, hidden until now, is shown.
    const int column = control->columns++;
    tree->setColumnCount(std::max(1, control->columns));
    tree->headerItem()->setText(column, FromUtf8(title));
    tree->setColumnWidth(column, widthPixels);
    tree->header()->setVisible(true);
  }

  void SetCellText(int id, int row, int column, const std::string& text) override {
    Control* control = Find(id);
    if (control == nullptr || control->kind != ControlKind::kListView || column < 0) return;
    auto* tree = static_cast<QTreeWidget*>(control->widget);
    // A row that does not exist is skipped, but the columns are still refitted.
    QTreeWidgetItem* item = tree->topLevelItem(row);
    if (item != nullptr) item->setText(column, FromUtf8(text));
    if (isVisible()) FitColumns(tree);
  }

  void SetRange(int id, int minimum, int maximum) override {
    Control* control = Find(id);
    if (control == nullptr) return;
    // A spin takes the range itself. Sliders, scroll bars and progress bars are found by their Qt
    // type, and other controls ignore the call.
    if (control->kind == ControlKind::kSpin) {
      auto* spin = static_cast<SpinControl*>(control->widget);
      spin->SetRange(minimum, maximum);
    } else if (auto* slider = qobject_cast<QAbstractSlider*>(control->widget)) {
      slider->setRange(minimum, maximum);
    } else if (auto* bar = qobject_cast<QProgressBar*>(control->widget)) {
      bar->setRange(minimum, maximum);
    }
  }

  void SetPosition(int id, int position) override {
    Control* control = Find(id);
    if (control == nullptr) return;
    if (control->kind == ControlKind::kSpin) {
      static_cast<SpinControl*>(control->widget)->SetPosition(position);
      // Moving a spin also rewrites its buddy edit, so the shown number follows.
      WriteBuddy(*control);
    } else if (auto* slider = qobject_cast<QAbstractSlider*>(control->widget)) {
      slider->setValue(position);
    } else if (auto* bar = qobject_cast<QProgressBar*>(control->widget)) {
      bar->setValue(position);
    }
  }

  int GetPosition(int id) override {
    Control* control = Find(id);
    if (control == nullptr) return 0;
    // A spin's position first takes in any valid number typed into its buddy.
    if (control->kind == ControlKind::kSpin) return SyncSpinFromBuddy(*control);
    // During a drag the slider's position runs ahead of its value.
    if (auto* slider = qobject_cast<QAbstractSlider*>(control->widget)) return slider->sliderPosition();
    if (auto* bar = qobject_cast<QProgressBar*>(control->widget)) return bar->value();
    return 0;
  }

  void EnableItem(int id, bool enabled) override {
    if (Control* control = Find(id)) control->widget->setEnabled(enabled);
  }
  bool IsItemEnabled(int id) override {
    Control* control = Find(id);
    return control != nullptr && control->widget->isEnabled();
  }
  void ShowItem(int id, bool shown) override {
    if (Control* control = Find(id)) control->widget->setVisible(shown);
  }
  bool IsItemShown(int id) override {
    Control* control = Find(id);
    return control != nullptr && !control->widget->isHidden();
  }
  void SetFocus(int id) override {
    if (Control* control = Find(id)) control->widget->setFocus(Qt::OtherFocusReason);
  }

  void SetTimer(int timerId, int milliseconds) override {
    KillTimer(timerId);
    // Setting an id again replaces its old Qt timer, and negative delays become 0.
    timers_[timerId] = startTimer(std::max(0, milliseconds));
  }

  void KillTimer(int timerId) override {
    const auto found = timers_.find(timerId);
    if (found == timers_.end()) return;
    killTimer(found->second);
    timers_.erase(found);
  }

  // When End is called before exec, e.g. from kInitDialog, it only records the result and Run
  // skips the loop. done(0) ends a running exec, and Qt's own result code is not used.
  void End(std::intptr_t result) override {
    result_ = result;
    ended_ = true;
    if (running_) done(0);
  }

 protected:
  bool event(QEvent* event) override {
    TakeOverEvent(event);
    // Posted messages become procedure calls on the dialog's thread. After End they are consumed
    // without being sent.
    if (event->type() == MessageEvent::Type()) {
      const auto* posted = static_cast<const MessageEvent*>(event);
      if (!ended_) Send(posted->message, posted->w, posted->l);
      return true;
    }
    return QDialog::event(event);
  }

  void showEvent(QShowEvent* event) override {
    // The procedure fills its lists before the dialog shows.
    for (Control& control : controls_) {
      if (control.kind == ControlKind::kListView) FitColumns(static_cast<QTreeWidget*>(control.widget));
    }
    QDialog::showEvent(event);
  }

  void timerEvent(QTimerEvent* event) override {
    // Looks the Qt timer id up among the procedure's timers; timers not found there go to QDialog.
    for (const auto& [timerId, qtId] : timers_) {
      if (qtId == event->timerId()) {
        if (!ended_) Send(msg::kTimer, static_cast<WParam>(timerId), 0);
        return;
      }
    }
    QDialog::timerEvent(event);
  }

  // Esc: the procedure decides, as with the Cancel button.
  void reject() override {
    // The dialog stays open until the procedure calls End.
    if (!ended_) Send(msg::kCommand, MakeCommand(kIdCancel), 0);
  }

  void closeEvent(QCloseEvent* event) override {
    event->ignore();
    if (ended_) return;
    // If the procedure answers 0 to kClose, it also gets the Cancel command, as with Esc; a
    // nonzero answer keeps the dialog open.
    if (Send(msg::kClose, 0, 0) == 0 && !ended_) Send(msg::kCommand, MakeCommand(kIdCancel), 0);
  }

 private:
  // group counts from 1 for radios and stays -1 for every other kind, so a radio's click loop
  // never touches other controls.
  struct Control {
    int id = -1;
    ControlKind kind = ControlKind::kStatic;
    QWidget* widget = nullptr;
    QString rawText;   // statics: the text as set, '&' and all
    int group = -1;    // radio buttons: their group
    int buddy = -1;    // spins: index of the buddy edit
    int columns = 0;   // list views
  };

  // Silences the selection reports of list boxes while the program itself
  // changes them; the user's changes still report.
  struct Quiet {
    // Saving the former value lets guards nest: when an inner Quiet ends, it restores true, not
    // false.
    explicit Quiet(ModalDialog* dialog) : dialog(dialog), was(dialog->quiet_) { dialog->quiet_ = true; }
    ~Quiet() { dialog->quiet_ = was; }
    ModalDialog* dialog;
    bool was;
  };

  std::intptr_t Send(MessageId message, WParam w, LParam l) {
    // Without a procedure every message answers 0.
    if (!proc_) return 0;
    return proc_(*this, message, w, l);
  }

  void SendCommand(int id, NotifyCode code) { Send(msg::kCommand, MakeCommand(id, code), 0); }

  // A one-line static shows a text too long for it (a source's path, set
  // while the dialog runs) shortened in the middle, whole as its tooltip.
  static void ShowStaticText(Control& control) {
    auto* label = static_cast<QLabel*>(control.widget);
    const QString whole = LabelText(control.rawText);
    if (label->wordWrap()) {
      label->setText(whole);
      return;
    }
    // Elides to the label's contents width. The tooltip holds the whole text only when it was
    // shortened, and is cleared otherwise.
    const QString shown = ElidedPath(label->fontMetrics(), whole, label->contentsRect().width());
    label->setText(shown);
    label->setToolTip(shown == whole ? QString() : whole);
  }

  // List views show their entries whole: a column grows to its widest cell.
  static void FitColumns(QTreeWidget* tree) {
    for (int column = 0; column < tree->columnCount(); ++column) {
      // sizeHintForColumn is public in QAbstractItemView but protected in QTreeView, hence the
      // cast. Columns only grow here, never shrink.
      const int wanted = static_cast<QAbstractItemView*>(tree)->sizeHintForColumn(column);
      if (wanted > tree->columnWidth(column)) tree->setColumnWidth(column, wanted);
    }
  }

  // A linear search by id; when ids repeat, the first control wins.
  Control* Find(int id) {
    for (Control& control : controls_) {
      if (control.id == id) return &control;
    }
    return nullptr;
  }

  // List views, spins, sliders and progress bars have no single text and give empty text.
  QString TextOf(const Control& control) const {
    QWidget* widget = control.widget;
    switch (control.kind) {
      case ControlKind::kStatic: return control.rawText;
      case ControlKind::kButton:
      case ControlKind::kCheckBox:
      case ControlKind::kRadioButton: return static_cast<QAbstractButton*>(widget)->text();
      case ControlKind::kGroupBox: return static_cast<QGroupBox*>(widget)->title();
      case ControlKind::kEdit:
        if (auto* line = qobject_cast<QLineEdit*>(widget)) return line->text();
        return static_cast<QPlainTextEdit*>(widget)->toPlainText();
      case ControlKind::kComboBox: return static_cast<QComboBox*>(widget)->currentText();
      case ControlKind::kListBox: {
        QListWidgetItem* item = static_cast<QListWidget*>(widget)->currentItem();
        return item != nullptr ? item->text() : QString();
      }
      default: return {};
    }
  }

  // Gives an invalid QVariant for unknown ids, negative or too large indexes, and non-list
  // controls. A list view keeps its data in column 0.
  QVariant EntryData(int id, int index, int role) {
    Control* control = Find(id);
    if (control == nullptr || index < 0) return {};
    switch (control->kind) {
      case ControlKind::kComboBox: {
        auto* combo = static_cast<QComboBox*>(control->widget);
        return index < combo->count() ? combo->itemData(index, role) : QVariant();
      }
      case ControlKind::kListBox: {
        QListWidgetItem* item = static_cast<QListWidget*>(control->widget)->item(index);
        return item != nullptr ? item->data(role) : QVariant();
      }
      case ControlKind::kListView: {
        QTreeWidgetItem* item = static_cast<QTreeWidget*>(control->widget)->topLevelItem(index);
        return item != nullptr ? item->data(0, role) : QVariant();
      }
      default: return {};
    }
  }

  void SetEntryData(int id, int index, const QVariant& value) {
    Control* control = Find(id);
    if (control == nullptr || index < 0) return;
    switch (control->kind) {
      case ControlKind::kComboBox: {
        auto* combo = static_cast<QComboBox*>(control->widget);
        if (index < combo->count()) combo->setItemData(index, value, Qt::UserRole);
        break;
      }
      case ControlKind::kListBox:
        if (QListWidgetItem* item = static_cast<QListWidget*>(control->widget)->item(index)) {
          item->setData(Qt::UserRole, value);
        }
        break;
      case ControlKind::kListView:
        if (QTreeWidgetItem* item = static_cast<QTreeWidget*>(control->widget)->topLevelItem(index)) {
          item->setData(0, Qt::UserRole, value);
        }
        break;
      default: break;
    }
  }

  void WriteBuddy(const Control& spin) {
    if (spin.buddy < 0) return;
    const int position = static_cast<SpinControl*>(spin.widget)->Position();
    // buddy is an index into controls_, set by ResolveBuddies, and only a line edit is written.
    const Control& buddy = controls_[static_cast<size_t>(spin.buddy)];
    if (auto* line = qobject_cast<QLineEdit*>(buddy.widget)) line->setText(QString::number(position));
  }

  // The user may have typed into the buddy: a valid number in range there
  // is the spin's position.
  int SyncSpinFromBuddy(Control& control) {
    auto* spin = static_cast<SpinControl*>(control.widget);
    if (control.buddy >= 0) {
      int typed = 0;
      const QString text = TextOf(controls_[static_cast<size_t>(control.buddy)]);
      // Text that is not a number, or a number Clamp would change, leaves the position alone. With
      // range 0..10, "7" moves the spin to 7, while "12" or "x" does not.
      if (ParseDialogInt(text.toStdString(), true, &typed) && spin->Clamp(typed) == typed) spin->SetPosition(typed);
    }
    return spin->Position();
  }

  void Build(const ControlTemplate& layout) {
    Control control;
    control.id = layout.id;
    control.kind = layout.kind;
    const QString text = FromUtf8(layout.text);
    const int id = layout.id;
    // A radio starts a new group when flagged kGroup, when it is the first control, or when the
    // control before it is not a radio. STATIC, RADIO, RADIO, RADIO(group) gives the radios groups
    // 1, 1 and 2.
    const bool startsGroup = layout.kind == ControlKind::kRadioButton &&
                             ((layout.style & kGroup) != 0 || controls_.empty() ||
                              controls_.back().kind != ControlKind::kRadioButton);
    switch (layout.kind) {
      case ControlKind::kStatic: {
        auto* label = new QLabel(LabelText(text), this);
        // Only a static of two lines or more wraps; a one-line static that
        // wrapped would show half of its second line.
        label->setWordWrap(layout.height >= 2 * kLineUnits);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        control.rawText = text;
        control.widget = label;
        break;
      }
      case ControlKind::kButton: {
        auto* button = new QPushButton(text, this);
        button->setDefault((layout.style & kDefaultButton) != 0);
        connect(button, &QPushButton::clicked, this, [this, id] { SendCommand(id, NotifyCode::kClicked); });
        control.widget = button;
        break;
      }
      case ControlKind::kCheckBox: {
        auto* box = new QCheckBox(text, this);
        connect(box, &QCheckBox::clicked, this, [this, id] { SendCommand(id, NotifyCode::kClicked); });
        control.widget = box;
        break;
      }
      case ControlKind::kRadioButton: {
        auto* radio = new QRadioButton(text, this);
        // Exclusivity is ours: only the user's click unchecks the others.
        radio->setAutoExclusive(false);
        // groups_ is raised before use, so group numbers start at 1.
        control.group = startsGroup ? ++groups_ : groups_;
        const int group = control.group;
        // The click checks this radio, unchecks only the others of its group, and then reports the
        // click.
        connect(radio, &QRadioButton::clicked, this, [this, id, group, radio] {
          radio->setChecked(true);
          for (Control& other : controls_) {
            if (other.group == group && other.widget != radio) static_cast<QRadioButton*>(other.widget)->setChecked(false);
          }
          SendCommand(id, NotifyCode::kClicked);
        });
        control.widget = radio;
        break;
      }
      case ControlKind::kGroupBox: {
        auto* box = new QGroupBox(text, this);
        control.widget = box;
        break;
      }
      case ControlKind::kEdit: {
        if ((layout.style & kMultiLine) != 0) {
          auto* edit = new QPlainTextEdit(text, this);
          edit->setReadOnly((layout.style & kReadOnly) != 0);
          connect(edit, &QPlainTextEdit::textChanged, this, [this, id] { SendCommand(id, NotifyCode::kTextChanged); });
          control.widget = edit;
        } else {
          auto* edit = new QLineEdit(text, this);
          edit->setReadOnly((layout.style & kReadOnly) != 0);
          if ((layout.style & kNumberOnly) != 0) {
            // Only digits with an optional leading minus can be typed.
            edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("-?[0-9]*")), edit));
          }
          connect(edit, &QLineEdit::textChanged, this, [this, id] { SendCommand(id, NotifyCode::kTextChanged); });
          control.widget = edit;
        }
        break;
      }
      case ControlKind::kComboBox: {
        auto* combo = new QComboBox(this);
        // activated fires only on the user's choice, so the program's own changes to the combo
        // need no Quiet.
        connect(combo, &QComboBox::activated, this, [this, id] { SendCommand(id, NotifyCode::kSelectionChanged); });
        control.widget = combo;
        break;
      }
      case ControlKind::kListBox: {
        auto* list = new QListWidget(this);
        connect(list, &QListWidget::itemSelectionChanged, this, [this, id] {
          if (!quiet_) SendCommand(id, NotifyCode::kSelectionChanged);
        });
        connect(list, &QListWidget::itemDoubleClicked, this, [this, id] { SendCommand(id, NotifyCode::kDoubleClicked); });
        control.widget = list;
        break;
      }
      case ControlKind::kListView: {
        auto* tree = new QTreeWidget(this);
        tree->setRootIsDecorated(false);
        tree->setAllColumnsShowFocus(true);
        tree->setColumnCount(1);
        tree->header()->setVisible(false);
        connect(tree, &QTreeWidget::currentItemChanged, this, [this, id, tree](QTreeWidgetItem* current) {
          if (quiet_) return;
          // A change to no current item reports index -1.
          Notification note{id, NotificationCode::kItemChanged, 0, 0, tree->indexOfTopLevelItem(current)};
          Send(msg::kNotify, static_cast<WParam>(id), reinterpret_cast<LParam>(&note));
        });
        connect(tree, &QTreeWidget::itemDoubleClicked, this, [this, id, tree](QTreeWidgetItem* item) {
          Notification note{id, NotificationCode::kItemActivated, 0, 0, tree->indexOfTopLevelItem(item)};
          Send(msg::kNotify, static_cast<WParam>(id), reinterpret_cast<LParam>(&note));
        });
        control.widget = tree;
        break;
      }
      case ControlKind::kSpin: {
        auto* spin = new SpinControl(this);
        // The spin's index is captured, not a pointer, because controls_ may reallocate as later
        // controls are pushed.
        const size_t index = controls_.size();
        spin->onStep = [this, id, index](int delta) { StepSpin(index, id, delta); };
        control.widget = spin;
        break;
      }
      case ControlKind::kSlider:
      case ControlKind::kHScrollBar:
      case ControlKind::kVScrollBar: {
        QAbstractSlider* slider = nullptr;
        if (layout.kind == ControlKind::kSlider) {
          auto* track = new QSlider(Qt::Horizontal, this);
          track->setTickPosition(QSlider::TicksBelow);
          slider = track;
        } else {
          slider = new QScrollBar(layout.kind == ControlKind::kVScrollBar ? Qt::Vertical : Qt::Horizontal, this);
        }
        const MessageId message = layout.kind == ControlKind::kVScrollBar ? msg::kVScroll : msg::kHScroll;
        connect(slider, &QAbstractSlider::actionTriggered, this, [this, id, message, slider](int action) {
          const auto code = static_cast<unsigned>(ScrollCodeOfAction(action));
          // The wParam packs the scroll code with the slider position, and the lParam carries the
          // control id.
          Send(message, MakeWParam(code, static_cast<unsigned>(slider->sliderPosition())), id);
        });
        // Releasing the thumb reports its final position, then an end of scrolling.
        connect(slider, &QAbstractSlider::sliderReleased, this, [this, id, message, slider] {
          Send(message, MakeWParam(static_cast<unsigned>(ScrollCode::kThumbPosition),
                                   static_cast<unsigned>(slider->sliderPosition())), id);
          Send(message, MakeWParam(static_cast<unsigned>(ScrollCode::kEndScroll), 0), id);
        });
        control.widget = slider;
        break;
      }
      case ControlKind::kProgressBar: {
        auto* bar = new QProgressBar(this);
        bar->setTextVisible(false);
        control.widget = bar;
        break;
      }
    }
    QWidget* widget = control.widget;
    widget->setObjectName(QString::number(layout.id));
    // Lowering the group box keeps the controls placed over it above it.
    if (layout.kind == ControlKind::kGroupBox) widget->lower();
    if ((layout.style & kDisabled) != 0) widget->setEnabled(false);
    if ((layout.style & kHidden) != 0) widget->setVisible(false);
    controls_.push_back(control);
  }

  void ResolveBuddies(const DialogTemplate& layout) {
    for (size_t i = 0; i < controls_.size(); ++i) {
      if (controls_[i].kind != ControlKind::kSpin) continue;
      const int buddyId = layout.controls[i].buddyId;
      for (size_t j = 0; j < controls_.size(); ++j) {
        // With a buddy id, the control of that id is chosen; with none, the control just before
        // the spin. If the chosen control is not an edit, the spin gets no buddy.
        const bool chosen = buddyId != 0 ? controls_[j].id == buddyId : j + 1 == i;
        if (chosen && controls_[j].kind == ControlKind::kEdit) {
          controls_[i].buddy = static_cast<int>(j);
          break;
        }
      }
    }
  }

  // The procedure first sees kSpinDelta with the current position and the step, and a nonzero
  // answer cancels the step. Otherwise the spin moves by delta, its buddy is rewritten, and
  // kVScroll reports the new position.
  void StepSpin(size_t index, int id, int delta) {
    Control& control = controls_[index];
    auto* spin = static_cast<SpinControl*>(control.widget);
    Notification note{id, NotificationCode::kSpinDelta, SyncSpinFromBuddy(control), delta, -1};
    if (Send(msg::kNotify, static_cast<WParam>(id), reinterpret_cast<LParam>(&note)) != 0) return;
    spin->SetPosition(spin->Position() + delta);
    WriteBuddy(control);
    Send(msg::kVScroll, MakeWParam(static_cast<unsigned>(ScrollCode::kThumbPosition),
                                   static_cast<unsigned>(spin->Position())), id);
  }

  DialogProc proc_;
  std::vector<Control> controls_;
  // Maps the procedure's timer ids to the ids Qt returned from startTimer.
  std::map<int, int> timers_;
  int groups_ = 0;
  bool quiet_ = false;
  // Set by End. From then on, posted messages, timers, Esc and close no longer reach the
  // procedure.
  bool ended_ = false;
  // True while exec runs, so End knows it must call done to leave the loop.
  bool running_ = false;
  std::intptr_t result_ = 0;
};

}  // namespace

std::intptr_t RunModalDialog(const DialogTemplateSet& templates, int templateId, WindowHandle owner,
                             DialogProc proc, LParam param) {
  // Returns -1 without a QApplication, off the UI thread, or when the template id is unknown.
  // Otherwise it returns the value the procedure gave End.
  if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr || !IsUiThread()) return -1;
  const DialogTemplate* layout = templates.Find(templateId);
  if (layout == nullptr) return -1;
  ModalDialog dialog(*layout, WidgetOf(owner), std::move(proc));
  return dialog.Run(param);
}

}  // namespace window
