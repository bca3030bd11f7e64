/*
 * The main window of the program. It builds its widgets from a dialog template and its menu from a
 * resource list, records each widget and action by id, and sends every click and menu choice to
 * Command. Command sends menu ids to MenuCommand and button ids to ButtonCommand. Commands that
 * change what the render thread reads must first pass two checks: any ended playback has been
 * acted on, and the frame lock is held. The Performer's posted reports come through two message
 * hubs to OnMessage, which marks notes in the patch list and handles the end of a playback,
 * retrying on a timer while the render thread is busy. The title, enabled commands and bank
 * controls are recomputed from the current performance and performer state, and closing tears
 * things down in a fixed order.
 */
#include "main_dialog/main_dialog.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QFrame>
#include <QLabel>
#include <QMenuBar>
#include <QPointer>
#include <QProgressBar>
#include <QScreen>
#include <QScrollBar>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <atomic>
#include <cstdio>

#include "dialogs/program_dialogs.h"
#include "dialogs/program_ids.h"
#include "dialogs/program_note_dialogs.h"
#include "knobs/knob_shelf.h"
#include "main_dialog/keyboard_field.h"
#include "main_dialog/screen_fit.h"
#include "main_dialog/template_widgets.h"
#include "modulation/audio_input.h"
#include "patch_drag/patch_drag_drop.h"
#include "platform/sys/clock.h"
#include "platform/window/qt_window_handle.h"
#include "platform/window/ui_thread.h"

namespace ui {

// Bar 1090 in place of the bank name while a bank's patches get their device
// objects. A program change drives it from the render thread while the
// user-interface thread may be waiting for that thread, so updates are
// queued and never waited for.
class MainDialog::ProgressBar final : public lv::BankProgress {
 public:
  // The dialog is held through a QPointer, so an update still queued after the dialog is destroyed
  // sees null and does nothing.
  explicit ProgressBar(MainDialog* dialog) : dialog_(dialog) {}

  void Begin() override {
    // The percentage is reset here as well as in the queued update, so a queued SetPosition update
    // that runs after this call also shows 0.
    percent_.store(0);
    Queue([](MainDialog& dialog, int) {
      if (auto* bar = qobject_cast<QProgressBar*>(dialog.Item(ids::kBankProgress))) bar->setValue(0);
      dialog.Item(ids::kBankName)->setVisible(false);
      dialog.Item(ids::kBankProgress)->setVisible(true);
    });
  }
  void SetPosition(int percent) override {
    percent_.store(percent);
    // The queued update shows percent_ as it is when it runs, not the value it was queued with. If
    // 30 and then 60 are queued before the user-interface thread gets to them, both show 60, so
    // the bar only ever shows the latest position.
    Queue([](MainDialog& dialog, int value) {
      if (auto* bar = qobject_cast<QProgressBar*>(dialog.Item(ids::kBankProgress))) bar->setValue(value);
    });
  }
  void End() override {
    Queue([](MainDialog& dialog, int) {
      dialog.Item(ids::kBankName)->setVisible(true);
      dialog.Item(ids::kBankProgress)->setVisible(false);
    });
  }

 private:
  // Only a capture-free function pointer is accepted, so each update gets its value through the
  // single load below. That load runs only after the dialog check passes, and the dialog owns this
  // object, so the object is only read while its owner exists.
  void Queue(void (*update)(MainDialog&, int)) {
    window::RunOnUiThread([dialog = dialog_, update, this] {
      if (dialog) update(*dialog, percent_.load());
    });
  }

  QPointer<MainDialog> dialog_;
  std::atomic<int> percent_{0};
};

namespace {

// What the knobs follow: the Performer's controllers, the live LFOs and the
// audio input's bands.
KnobSources ShelfSources(lv::Performer& performer) {
  // The lambdas capture the Performer by reference, so it must outlive the shelf these sources are
  // given to.
  KnobSources sources;
  sources.controllers = &performer.Controllers();
  sources.lastController = [&performer] { return performer.LastController(); };
  sources.lfos = lv::LfoTable.data();
  sources.bandLevel = [&performer](int band) {
    const lv::AudioInput* audio = performer.Audio();
    // When the Performer has no audio input, every band reads as silent (0).
    return audio != nullptr ? audio->BandLevel(band) : 0.0f;
  };
  return sources;
}

// The output area's double click (STN_DBLCLK), also from the surface the
// picture is shown in, whose unhandled clicks come up to the area.
class DoubleClickReport final : public QObject {
 public:
  // The filter is a child of the area, so it is destroyed with it. Only events that reach the area
  // itself are filtered.
  DoubleClickReport(QWidget* area, std::function<void()> report) : QObject(area), report_(std::move(report)) {
    area->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    // Only the double click is consumed; every other event goes on to the area unchanged.
    if (event->type() != QEvent::MouseButtonDblClick) return false;
    report_();
    return true;
  }

 private:
  std::function<void()> report_;
};

// The performance buttons: enabled exactly while a performance exists.
constexpr int kPerformanceButtons[] = {ids::kAssign,     ids::kEdit,        ids::kReassign,
                                       ids::kPriority,   ids::kDeleteNote,  ids::kRename,
                                       ids::kCreateNew,  ids::kListPatches, ids::kDeleteBank};

}  // namespace

MainDialog::MainDialog(MainDialogServices services, QWidget* parent)
    : QMainWindow(parent), services_(std::move(services)) {
  // The key map is copied before the dialogs are made, because the program's own dialogs are given
  // keyboard_.
  keyboard_.keyNoteMap = services_.keyNoteMap;
  // Dialogs passed in through the services are used but not owned. Otherwise the program's own
  // dialogs are made and owned here. They are built on noteReports_ and keyboard_, which are
  // declared, and so constructed, before ownDialogs_.
  if (services_.dialogs != nullptr) {
    dialogs_ = services_.dialogs;
  } else {
    ownDialogs_ = std::make_unique<ProgramNoteDialogs>(performer(), noteReports_, keyboard_, services_.kinds,
                                                       services_.facts);
    dialogs_ = ownDialogs_.get();
  }
  // The bar exists from here on, but the Performer is only given it in AttachToPerformer.
  progress_ = std::make_unique<ProgressBar>(this);
  endRetry_ = new QTimer(this);
  endRetry_->setInterval(kEndRetryMs);
  // While a playback end waits for the render thread, each timeout tries again. FinishPlaybackEnd
  // stops the timer once it succeeds.
  connect(endRetry_, &QTimer::timeout, this, [this] { FinishPlaybackEnd(); });
  setObjectName(QString::number(ids::kMainDialog));
  // The controls must exist before UpdateMainTitle, which uses list_ and bankScroll_ without
  // checking them for null.
  BuildControls();
  BuildMenu();
  // Both hubs feed the same handler, so a report is handled alike whichever hub it is posted to.
  noteReports_.SetHandler([this](uint32_t message, uintptr_t w, intptr_t l) { OnMessage(message, w, l); });
  mainReports_.SetHandler([this](uint32_t message, uintptr_t w, intptr_t l) { OnMessage(message, w, l); });
  // Sets baseTitle_ and the enabled states; until this runs the title has no base.
  UpdateMainTitle();
}

MainDialog::~MainDialog() {
  // Only a dialog that was attached detaches itself, so a dialog that was never attached leaves
  // the Performer's receivers as they are.
  if (attached_) {
    // Nothing may report to a dialog that is gone.
    performer().SetNoteWindow(nullptr);
    performer().SetMainDialog(nullptr);
    performer().SetBankProgress(nullptr);
  }
}

void MainDialog::AttachToPerformer() {
  // Recorded so that the destructor clears these three receivers again.
  attached_ = true;
  performer().SetNoteWindow(&noteReports_);
  performer().SetMainDialog(&mainReports_);
  performer().SetBankProgress(progress_.get());
}

window::WindowHandle MainDialog::Handle() { return window::HandleOf(this); }

KeyboardTargets MainDialog::KeyboardPlayTargets() {
  KeyboardTargets targets;
  targets.performer = services_.performer;
  targets.keyboard = &keyboard_;
  // Queued so that Full and bank steps run later on the dialog's own event loop, not inside the
  // keyboard handler that asked for them. Full goes through Command with code 0, so the
  // render-thread checks apply to it.
  targets.postFull = [this] { QMetaObject::invokeMethod(this, [this] { Command(ids::kFull); }, Qt::QueuedConnection); };
  targets.postBankScroll = [this](window::ScrollCode code) {
    QMetaObject::invokeMethod(this, [this, code] { BankScroll(code, 0); }, Qt::QueuedConnection);
  };
  targets.clock = [] { return sys::TimeMs(); };
  return targets;
}

QWidget* MainDialog::Item(int id) const {
  const auto found = items_.find(id);
  // Null for an id the template did not build. Callers that dereference the result without
  // checking rely on the template holding that id.
  return found != items_.end() ? found->second : nullptr;
}

QAction* MainDialog::MenuAction(int id) const {
  const auto found = actions_.find(id);
  return found != actions_.end() ? found->second : nullptr;
}

bool MainDialog::IsChecked(int id) const {
  auto* button = qobject_cast<QAbstractButton*>(Item(id));
  // False for a missing id and for any widget that is not a button.
  return button != nullptr && button->isChecked();
}

void MainDialog::SetItemText(int id, const QString& text) {
  // Only labels take the text; any other widget with this id is left unchanged.
  if (auto* label = qobject_cast<QLabel*>(Item(id))) label->setText(StaticText(text));
}

void MainDialog::BuildControls() {
  auto* central = new QWidget(this);
  setCentralWidget(central);
  // The template is dereferenced below without a null check, so the main dialog's template must be
  // present.
  const window::DialogTemplate* layout = resources::ProgramDialogs().Find(ids::kMainDialog);

  PatchList::Links links;
  links.performer = services_.performer;
  links.kinds = services_.kinds;
  links.workBuffers = services_.workBuffers;
  // Without a shelf from the services, one is made and owned here. services_ then points at it, so
  // later users of services_.shelf find the same shelf.
  if (services_.shelf == nullptr) {
    ownShelf_ = std::make_unique<KnobShelf>(ShelfSources(*services_.performer), services_.performer);
    services_.shelf = ownShelf_.get();
  }
  links.shelf = services_.shelf;
  links.keyboard = &keyboard_;
  const KeyboardTargets keys = KeyboardPlayTargets();
  links.postFull = keys.postFull;
  links.postBankScroll = keys.postBankScroll;
  // Activating a row halts the performer around the settings dialog. A note with a patch gets the
  // edit dialog, and an empty note gets the plug-in choice. Either way the row is refreshed
  // afterwards.
  links.activated = [this](int note) {
    // Editing from the list halts the performance around the settings
    // dialog; a recording or playback is never interrupted for it.
    lv::Performance* performance = Current();
    if (performance == nullptr) return;
    if (CaptureOrPlayback() || playbackEndPending_) {
      TellWhyNotLive();
      return;
    }
    const lv::PerformerState before = performer().State();
    // If the performer refuses to halt, nothing is opened.
    if (!performer().SetState(lv::Halted)) return;
    const window::WindowHandle owner = window::HandleOf(list_);
    if (performance->NotePatch(static_cast<uint8_t>(note)) != nullptr) {
      EditNotePatch(note, owner);
    } else {
      ChoosePlugInForNote(note, owner);
    }
    list_->RefreshNote(note);
    // The state from before is restored, except that a performer that was already halted goes to
    // live. So Live returns to Live, FullScreen returns to FullScreen, and Halted becomes Live.
    performer().SetState(before == lv::Halted ? lv::Live : before);
  };
  links.clock = keys.clock;

  // Only the patch list and the two framed panels are made here; every other id gets nullptr back.
  // The output area's panel is filled black.
  auto custom = [this, &links](const window::ControlTemplate& control, QWidget* parent) -> QWidget* {
    if (control.id == ids::kPatchList) return list_ = new PatchList(parent, links);
    if (control.id == ids::kOutputArea || control.id == ids::kKnobShelf) {
      auto* frame = new QFrame(parent);
      frame->setFrameShape(QFrame::StyledPanel);
      if (control.id == ids::kOutputArea) {
        frame->setAutoFillBackground(true);
        QPalette palette = frame->palette();
        palette.setColor(QPalette::Window, Qt::black);
        frame->setPalette(palette);
      }
      return frame;
    }
    return nullptr;
  };
  const std::vector<BuiltControl> built = ui::BuildControls(*layout, central, custom);
  // Drag and drop is set up only when the template held a patch list. Dropped patches are assigned
  // through AssignPatchToNote.
  if (list_ != nullptr) {
    PatchDragDrop::Links drops;
    drops.performer = services_.performer;
    drops.kinds = services_.kinds;
    drops.assign = [this](lv::Plug* instance, bool configure, window::WindowHandle owner, int note) {
      return AssignPatchToNote(instance, configure, owner, note);
    };
    drops.choosePlugin = [this](window::WindowHandle owner) { return dialogs_->ChoosePlugin(owner); };
    drops.opensAsSource = services_.opensAsSource;
    drops.createDeviceObjects = [this](lv::Plug& patch, const lv::Bank& bank) { CreateDeviceObjects(patch, bank); };
    new PatchDragDrop(*list_, std::move(drops));
  }
  // Each built control is recorded by id. Each button's click becomes Command(id) with code 0, the
  // code Command treats as a button or menu command.
  for (const BuiltControl& control : built) {
    items_[control.id] = control.widget;
    const int id = control.id;
    if (auto* button = qobject_cast<QAbstractButton*>(control.widget)) {
      connect(button, &QAbstractButton::clicked, this, [this, id] { Command(id); });
    }
  }
  if (auto* name = qobject_cast<QLabel*>(Item(ids::kBankName))) name->setTextFormat(Qt::PlainText);
  // The patch list follows the played notes from the start, and its flag is
  // whatever the box shows, however the box came to show it.
  if (auto* selector = qobject_cast<QAbstractButton*>(Item(ids::kActiveNoteSelector))) {
    connect(selector, &QAbstractButton::toggled, this, [this](bool on) { list_->SetSelector(on); });
    selector->setChecked(true);
  }
  // Code 1 is the only code Command accepts for the output area.
  new DoubleClickReport(Item(ids::kOutputArea), [this] { Command(ids::kOutputArea, 1); });
  bankScroll_ = qobject_cast<QScrollBar*>(Item(ids::kBankScroll));
  // With tracking off, dragging still raises SliderMove actions, which are passed on as
  // kThumbTrack with the live slider position. The release then sends kThumbPosition.
  bankScroll_->setTracking(false);
  connect(bankScroll_, &QAbstractSlider::actionTriggered, this, [this](int action) {
    switch (action) {
      case QAbstractSlider::SliderSingleStepAdd: BankScroll(window::ScrollCode::kLineRight, 0); break;
      case QAbstractSlider::SliderSingleStepSub: BankScroll(window::ScrollCode::kLineLeft, 0); break;
      case QAbstractSlider::SliderPageStepAdd: BankScroll(window::ScrollCode::kPageRight, 0); break;
      case QAbstractSlider::SliderPageStepSub: BankScroll(window::ScrollCode::kPageLeft, 0); break;
      case QAbstractSlider::SliderToMinimum: BankScroll(window::ScrollCode::kLeft, 0); break;
      case QAbstractSlider::SliderToMaximum: BankScroll(window::ScrollCode::kRight, 0); break;
      case QAbstractSlider::SliderMove:
        BankScroll(window::ScrollCode::kThumbTrack, bankScroll_->sliderPosition());
        break;
      default: break;
    }
  });
  connect(bankScroll_, &QAbstractSlider::sliderReleased, this,
          [this] { BankScroll(window::ScrollCode::kThumbPosition, bankScroll_->sliderPosition()); });
  // Only a shelf made here is attached to the template's panel and scroll bar; a shelf from the
  // services is not attached here.
  if (ownShelf_) ownShelf_->Attach(Item(ids::kKnobShelf), qobject_cast<QScrollBar*>(Item(ids::kKnobShelfScroll)));
}

void MainDialog::BuildMenu() {
  for (const resources::SubMenu& sub : resources::MainMenu()) {
    QMenu* menu = menuBar()->addMenu(QString::fromUtf8(sub.title.c_str()));
    // The first submenu in the resource list becomes the File menu, which holds the recent files.
    if (fileMenu_ == nullptr) fileMenu_ = menu;
    // States are recomputed each time a menu opens, so a menu always shows what can run at that
    // moment.
    connect(menu, &QMenu::aboutToShow, this, [this] { UpdateCommandStates(); });
    for (const resources::MenuEntry& entry : sub.entries) {
      // Id 0 marks a separator, not a command.
      if (entry.id == 0) {
        menu->addSeparator();
        continue;
      }
      QAction* action = menu->addAction(QString::fromUtf8(entry.text.c_str()));
      action->setObjectName(QString::number(entry.id));
      const int id = entry.id;
      connect(action, &QAction::triggered, this, [this, id] { Command(id); });
      actions_[id] = action;
    }
  }
  RebuildRecentFiles();
  UpdateCommandStates();
}

void MainDialog::RebuildRecentFiles() {
  // The previous entries, separator included, are removed before the insert position is looked up.
  // The position therefore counts the menu without them.
  for (QAction* action : recentActions_) {
    fileMenu_->removeAction(action);
    action->deleteLater();
  }
  recentActions_.clear();
  if (services_.recent == nullptr) return;
  const std::vector<std::string> entries = services_.recent->Entries();
  if (entries.empty()) return;
  // When the menu has fewer actions than that position, the result is nullptr and the entries are
  // appended at the end.
  QAction* before = fileMenu_->actions().value(resources::kRecentFilesPosition, nullptr);
  // The count is capped by the size of the recent id range. For example, a range of 9 ids and 12
  // entries gives 9 items, labelled &1 to &9.
  const int count = std::min<int>(static_cast<int>(entries.size()), ids::kMenuRecentLast - ids::kMenuRecentFirst + 1);
  for (int i = 0; i < count; ++i) {
    const QString text = QStringLiteral("&%1 - %2").arg(i + 1).arg(QString::fromUtf8(entries[static_cast<size_t>(i)].c_str()));
    auto* action = new QAction(text, fileMenu_);
    // Entry i gets id kMenuRecentFirst + i. MenuCommand subtracts kMenuRecentFirst to find the
    // entry again.
    const int id = ids::kMenuRecentFirst + i;
    action->setObjectName(QString::number(id));
    connect(action, &QAction::triggered, this, [this, id] { Command(id); });
    fileMenu_->insertAction(before, action);
    recentActions_.push_back(action);
  }
  // The separator follows the entries and is recorded with them, so the next rebuild removes it
  // too. An empty list inserts neither entries nor a separator.
  QAction* separator = fileMenu_->insertSeparator(before);
  separator->setObjectName(QString::number(ids::kMenuRecentSeparator));
  recentActions_.push_back(separator);
}

bool MainDialog::CaptureOrPlayback() const {
  const lv::PerformerState state = performer().State();
  // Only recording and playing a capture count as busy; full screen and halted do not.
  return state == lv::Recording || state == lv::PlayingCapture;
}

void MainDialog::UpdateCommandStates() {
  const bool performance = Current() != nullptr;
  const bool busy = CaptureOrPlayback();
  auto enable = [this](int id, bool enabled) {
    if (QAction* action = MenuAction(id)) action->setEnabled(enabled);
  };
  const bool files = services_.projects != nullptr;
  enable(ids::kMenuOpen, files && !busy);
  enable(ids::kMenuClose, files);
  enable(ids::kMenuSave, files && performance);
  enable(ids::kMenuSaveAs, files && performance);
  enable(ids::kMenuSaveDefaults, services_.settings != nullptr && performance);
  // These are the same conditions FullScreen checks, applied to both the menu entry and the Full
  // button.
  const bool full = services_.display != nullptr && performance && !busy && Current()->cust == 0;
  enable(ids::kMenuFullScreen, full);
  if (QWidget* button = Item(ids::kFull)) button->setEnabled(full);
  // A capture can only start from the live state, not merely when nothing is busy.
  enable(ids::kMenuCaptureMidi, services_.capture != nullptr && IsLive());
  enable(ids::kMenuPlayCapture, services_.capture != nullptr && !busy);
  enable(ids::kMenuRenderCapture, services_.capture != nullptr && !busy);
  enable(ids::kMenuSystemInfo, services_.facts != nullptr);
  enable(ids::kMenuBundle, services_.bundler != nullptr && performance);
  // A display rebuild would cut a recording or a playback short.
  enable(ids::kMenuOptions, services_.options != nullptr && performance && !busy);
  enable(ids::kMenuAbout, static_cast<bool>(services_.showTitleWindow));
  // Recent entries open a performance, so they follow the same rule as Open.
  for (QAction* action : recentActions_) action->setEnabled(files && !busy);
  // The state may have changed since the last refresh, so the title suffix is redone here as well.
  ShowActivityInTitle();
}

void MainDialog::ShowActivityInTitle() {
  QString title = baseTitle_;
  // A pending end takes precedence over the playback text. rendering_ chooses between the render
  // and play wording.
  if (playbackEndPending_)
    title += " - Playback ended, waiting for the render thread";
  else if (performer().State() == lv::PlayingCapture)
    title += rendering_ ? " - Rendering captured MIDI" : " - Playing captured MIDI";
  // The title is set only when it changes.
  if (windowTitle() != title) setWindowTitle(title);
}

void MainDialog::Command(int id, int code) {
  // With code 0 the menu commands are tried first. Ids that MenuCommand does not handle go on to
  // the checks below.
  if (code == 0 && MenuCommand(id)) return;
  if (id == ids::kPatchList) return;
  if (id == ids::kOutputArea) {
    // Other codes for the output area are ignored, as is a double click when no preview toggle was
    // supplied.
    if (code != 1 || !services_.toggleFloatingPreview) return;
    // The picture does not move while a recording or playback draws it.
    if (CaptureOrPlayback() || playbackEndPending_)
      TellWhyNotLive();
    else
      services_.toggleFloatingPreview();
    return;
  }
  // A nonzero code for any other id is dropped.
  if (code == 0) ButtonCommand(id);
}

bool MainDialog::NeedsRenderThread(int id) {
  // Every recent-file entry reopens a performance, so all of them count as needing the render
  // thread.
  if (id >= ids::kMenuRecentFirst && id <= ids::kMenuRecentLast) return true;
  switch (id) {
    case ids::kMenuNew:
    case ids::kMenuOpen:
    case ids::kMenuClose:
    case ids::kMenuFullScreen:
    case ids::kMenuCaptureMidi:
    case ids::kMenuPlayCapture:
    case ids::kMenuRenderCapture:
    case ids::kMenuOptions:
    case ids::kAssign:
    case ids::kEdit:
    case ids::kPriority:
    case ids::kDeleteNote:
    case ids::kCreateNew:
    case ids::kDeleteBank:
    case ids::kFull:
    case ids::kStopRecording: return true;
    default: return false;
  }
}

bool MainDialog::MenuCommand(int id) {
  // Asked before any prompt or file dialog, so a refused command asks nothing.
  if (NeedsRenderThread(id) && !EndedPlaybackLeft()) return true;
  if (NeedsRenderThread(id) && !RenderThreadAnswers()) return true;
  if (id >= ids::kMenuRecentFirst && id <= ids::kMenuRecentLast) {
    if (services_.projects == nullptr) return true;
    const size_t index = static_cast<size_t>(id - ids::kMenuRecentFirst);
    std::vector<std::string> entries;
    if (services_.recent != nullptr) entries = services_.recent->Entries();
    // An index beyond the current list passes nullptr, as the Open command does.
    OpenPerformance(index < entries.size() ? entries[index].c_str() : nullptr);
    return true;
  }
  switch (id) {
    case ids::kMenuNew: NewPerformance(); return true;
    case ids::kMenuOpen: OpenPerformance(nullptr); return true;
    case ids::kMenuClose: ClosePerformance(); return true;
    case ids::kMenuSave: SavePerformance(false); return true;
    case ids::kMenuSaveAs: SavePerformance(true); return true;
    case ids::kMenuExit:
      // Queued so that the close runs after the menu's signal has returned. exitChosen_ is true
      // only during this close() call, which lets closeEvent tell Exit apart from other closes.
      QMetaObject::invokeMethod(
          this,
          [this] {
            exitChosen_ = true;
            close();
            exitChosen_ = false;
          },
          Qt::QueuedConnection);
      return true;
    case ids::kMenuSaveDefaults: SaveOptionsAsDefaults(); return true;
    case ids::kMenuFullScreen: FullScreen(); return true;
    case ids::kMenuCaptureMidi: StartCapture(); return true;
    case ids::kMenuPlayCapture:
    case ids::kMenuRenderCapture:
      // Refused without a capture service or while busy. rendering_ is remembered only for a
      // playback that starts.
      if (services_.capture == nullptr || CaptureOrPlayback()) return true;
      rendering_ = id == ids::kMenuRenderCapture;
      if (rendering_)
        services_.capture->RenderCaptureFile();
      else
        services_.capture->PlayCaptureFile();
      UpdateCommandStates();
      return true;
    case ids::kMenuSystemInfo: dialogs_->ShowSystemInfo(Handle()); return true;
    case ids::kMenuBundle: BundleProject(); return true;
    case ids::kMenuOptions: ShowOptions(); return true;
    case ids::kMenuAbout:
      if (services_.showTitleWindow) services_.showTitleWindow();
      return true;
    default: return false;
  }
}

void MainDialog::ButtonCommand(int id) {
  // The same two checks as MenuCommand, for ids that reach here without passing through it.
  if (NeedsRenderThread(id) && !EndedPlaybackLeft()) return;
  if (NeedsRenderThread(id) && !RenderThreadAnswers()) return;
  switch (id) {
    case ids::kAssign: AssignNote(); break;
    case ids::kEdit: EditNote(); break;
    case ids::kPriority: ChangePriority(); break;
    case ids::kDeleteNote: DeleteNote(); break;
    case ids::kCreateNew: CreateNewBank(); break;
    case ids::kListPatches:
      // Listing the patches needs a performance and the live state.
      if (Current() != nullptr && LiveOrTellWhy()) dialogs_->ListPatches(Handle(), *Current());
      break;
    case ids::kRename: RenameBank(); break;
    case ids::kDeleteBank: DeleteBank(); break;
    case ids::kFull: FullScreen(); break;
    case ids::kUseKeyboard: UseKeyboard(); break;
    case ids::kStopRecording:
      // Stops only an actual recording; the button does nothing in any other state.
      if (performer().State() == lv::Recording) StopCapture();
      break;
    default: break;  // Reassign does nothing
  }
}

void MainDialog::OnMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) {
  // Only the low bits count. A wParam of 18 gives channel 2 (18 & 15), and an lParam of 316 gives
  // note 60 (316 & 127).
  const int channel = static_cast<int>(wParam & 15);
  const int note = static_cast<int>(lParam & 127);
  switch (message) {
    case lv::kNoteOnMessage: list_->MarkNotePlaying(note, channel); break;
    case lv::kNoteOffMessage: list_->MarkNoteReleased(note, channel); break;
    case lv::kPlaybackEndMessage:
      // Posted once per playback (Esc may add more): it is never dropped.
      playbackEndPending_ = true;
      // The end is acted on at once when possible. Otherwise the title shows that it is waiting,
      // and FinishPlaybackEnd has already started the retry timer.
      if (!FinishPlaybackEnd()) ShowActivityInTitle();
      break;
    default: break;
  }
}

bool MainDialog::FinishPlaybackEnd() {
  // With no end pending there is nothing to do, and this counts as success.
  if (!playbackEndPending_) return true;
  // Without a capture service the end is acted on at once. Otherwise a refused stop leaves the end
  // pending.
  if (services_.capture != nullptr && !services_.capture->StopRenderFile()) {
    // A pass slower than the hold (a heavy patch, a slow machine): the end
    // is acted on as soon as the render thread answers, however late.
    if (!endRetry_->isActive()) endRetry_->start();
    return false;
  }
  playbackEndPending_ = false;
  endRetry_->stop();
  UpdateCommandStates();
  return true;
}

bool MainDialog::EndedPlaybackLeft() {
  if (FinishPlaybackEnd()) return true;
  TellWhyNotLive();
  return false;
}

bool MainDialog::LiveOrTellWhy() {
  // A pending end counts as not live even when the performer's state is Live.
  if (IsLive() && !playbackEndPending_) return true;
  TellWhyNotLive();
  return false;
}

void MainDialog::TellWhyNotLive() {
  const char* text = "The performance is busy with another change. Try again once it has finished.";
  const char* caption = "Performance busy";
  // The pending end is reported first. Otherwise the text follows the performer's state, and any
  // state not listed below gets the general busy text.
  if (playbackEndPending_) {
    text = "The captured MIDI file has ended, and the program goes back to live as soon as the render thread "
           "answers. Try again then.";
    caption = "Playback ending";
  } else {
    switch (performer().State()) {
      case lv::PlayingCapture:
        text = "A captured MIDI file is playing. This can be done once it has ended (Esc in the full-screen "
               "output ends it).";
        caption = "Playback in progress";
        break;
      case lv::Recording:
        text = "MIDI is being recorded. This can be done once the recording is stopped.";
        caption = "Recording in progress";
        break;
      case lv::FullScreen:
        text = "The output is full screen. This can be done once it is back in its window (Esc in the output).";
        caption = "Full screen";
        break;
      default: break;
    }
  }
  Box(text, caption, window::MessageBoxButtons::kOk, window::MessageBoxIcon::kInformation);
}

void MainDialog::UseKeyboard() {
  // Called after the click, so the check box already shows the new state.
  const bool on = IsChecked(ids::kUseKeyboard);
  keyboard_.enabled = on;
  // Any previous field is deleted first, so switching on again makes a new field with fresh
  // keyboard targets.
  delete keyboardField_;
  keyboardField_ = on ? new KeyboardField(Item(ids::kKeyboardField), KeyboardPlayTargets()) : nullptr;
  for (int id : {ids::kKeyboardHint1, ids::kKeyboardHint2, ids::kKeyboardField}) Item(id)->setVisible(on);
  // Focus goes to the field so that key presses reach it at once.
  if (on) Item(ids::kKeyboardField)->setFocus(Qt::OtherFocusReason);
}

void MainDialog::FullScreen() {
  lv::Performance* performance = Current();
  // These are the same conditions under which UpdateCommandStates enables Full screen; when they
  // do not hold, this does nothing and says nothing.
  if (performance == nullptr || services_.display == nullptr || CaptureOrPlayback() || performance->cust != 0) return;
  services_.display->SetDisplay(true);
}

void MainDialog::EnablePerformanceButtons(bool enabled) {
  // Every id in the list must have been built by the template, since each one is dereferenced.
  for (int id : kPerformanceButtons) Item(id)->setEnabled(enabled);
}

void MainDialog::UpdateMainTitle() {
  lv::Performance* performance = Current();
  char title[1200];
  if (performance != nullptr) {
    // The Performer's channel mask follows the performance each time the title is rebuilt.
    performer().SetChannelMask(performance->channelMask);
    EnablePerformanceButtons(true);
    // The name is capped at 1024 characters so that it and the product and version text fit in the
    // 1200-byte buffer. An empty name shows "Untitled".
    std::snprintf(title, sizeof title, "%s %s - %.1024s", kProductName, kVersionText,
                  performance->name.Length() > 0 ? performance->name.CStr() : "Untitled");
  } else {
    EnablePerformanceButtons(false);
    std::snprintf(title, sizeof title, "%s %s", kProductName, kVersionText);
  }
  // baseTitle_ is set before UpdateCommandStates below, so the activity suffix is added to the new
  // title.
  baseTitle_ = QString::fromUtf8(title);
  setWindowTitle(baseTitle_);
  list_->Refresh();
  UpdateBankControls();
  UpdateCommandStates();
}

void MainDialog::UpdateBankControls() {
  lv::Performance* performance = Current();
  if (performance != nullptr && performance->banks.Count() > 0) {
    // One scroll position per bank. Five banks give the range 0 to 4, a page step of one bank, and
    // the current bank's index as the value.
    bankScroll_->setRange(0, performance->banks.Count() - 1);
    bankScroll_->setPageStep(1);
    bankScroll_->setValue(performance->IndexOfBank(performance->currentBank));
    bankScroll_->setEnabled(true);
    SetBankLabels(performance->currentBankNumber, performance->currentBank);
  } else {
    // With no performance or no banks the scroll bar is disabled, and the labels show "---" and an
    // empty name.
    bankScroll_->setEnabled(false);
    SetBankLabels(-1, nullptr);
  }
}

void MainDialog::SetBankLabels(int number, const lv::Bank* bank) {
  // The number is shown from 1, so bank 0 reads "1"; -1 reads "---".
  SetItemText(ids::kBankNumber, number == -1 ? QStringLiteral("---") : QString::number(number + 1));
  QString name;
  if (bank != nullptr) {
    // Each '&' is doubled. A bank with no name shows "(unnamed)", and no bank at all shows an
    // empty name.
    name = bank->Name() != nullptr ? QString::fromUtf8(bank->Name()).replace('&', QStringLiteral("&&"))
                                   : QStringLiteral("(unnamed)");
  }
  SetItemText(ids::kBankName, name);
  if (lv::Performance* performance = Current()) {
    // Updates are off while all rows are redrawn, so the list repaints once instead of once per
    // row.
    list_->setUpdatesEnabled(false);
    for (int note = 0; note < PatchList::kRows; ++note) list_->UpdateItem(note, *performance);
    list_->setUpdatesEnabled(true);
  }
}

void MainDialog::FitToScreen(const QRect& geometry, const QRect& available) {
  if (list_ == nullptr) return;
  // A positive over means the window is taller than the room the screen leaves it, and a negative
  // one means there is room to spare.
  const int over = height() - WindowRoom(geometry, available);
  // list height plus listCut_ is the list's full height, so mostCut is what it can give up and
  // still show kFewestRows. For example, a full height of 500 with 200 needed for the fewest rows
  // gives 300.
  const int mostCut = std::max(0, list_->height() + listCut_ - ListHeightForRows(*list_, kFewestRows));
  // Example: height 900 with room 800 gives over 100, so with listCut_ 0 the list shrinks by 100.
  // If the room later becomes 1000, over is -200 and the cut is clamped back to 0, so the list
  // grows by 100 again.
  const int cut = std::clamp(listCut_ + over, 0, mostCut);
  if (cut == listCut_) return;
  ResizeListInPlace(*centralWidget(), *list_, listCut_ - cut);
  listCut_ = cut;
  adjustSize();
}

void MainDialog::showEvent(QShowEvent* event) {
  // Before the window is mapped: it opens at the size that fits.
  if (const QScreen* shown = screen()) FitToScreen(shown->geometry(), shown->availableGeometry());
  // The window handle may not exist before the first show. The connection is made once, on the
  // first show where the handle exists.
  if (!followsScreen_ && windowHandle() != nullptr) {
    followsScreen_ = true;
    connect(windowHandle(), &QWindow::screenChanged, this, [this](QScreen* moved) {
      if (moved != nullptr) FitToScreen(moved->geometry(), moved->availableGeometry());
    });
  }
  QMainWindow::showEvent(event);
}

void MainDialog::closeEvent(QCloseEvent* event) {
  // Cancel keeps the window open and leaves everything as it was.
  if (PromptSaveModified() == window::kIdCancel) {
    event->ignore();
    return;
  }
  // A recording's file is finished first, without waiting for the render
  // thread, and the performer who closed is told of one not kept whole (the
  // close is the window's own, or Exit; a terminate request only logs it).
  if (services_.capture != nullptr && performer().State() == lv::Recording) {
    const std::string told = services_.capture->FinishRecording();
    // A recording error is shown only when the user closed the window or chose Exit; any other
    // close gets no message.
    if (!told.empty() && (event->spontaneous() || exitChosen_))
      Box(told.c_str(), "Recording error", window::MessageBoxButtons::kOk, window::MessageBoxIcon::kError);
  }
  // The close finishes a render itself: no stop runs from here on.
  playbackEndPending_ = false;
  endRetry_->stop();
  // The program's closing may already have stopped the render thread, and
  // the performance with it (the thread may be stuck in a pass that holds it).
  if (services_.closing) services_.closing();
  lv::Performance* performance = Current();
  // A render thread that never ended may still be inside the performance.
  if (performer().SetPerformance(nullptr)) delete performance;
  // Runs after the performance is gone, as the services expect.
  if (services_.shutdown) services_.shutdown();
  event->accept();
}

window::MessageBoxResult MainDialog::Box(const char* text, const char* caption, window::MessageBoxButtons buttons,
                                         window::MessageBoxIcon icon, int defaultButton, window::WindowHandle owner) {
  window::MessageBoxRequest request;
  // Without an explicit owner, the message box belongs to this dialog.
  request.owner = owner != nullptr ? owner : Handle();
  request.text = text;
  request.caption = caption;
  request.buttons = buttons;
  request.icon = icon;
  request.defaultButton = defaultButton;
  return window::ShowMessageBox(request);
}

bool MainDialog::NeedBank(const char* text) {
  lv::Performance* performance = Current();
  // Without a performance this refuses silently; without a current bank it refuses and shows the
  // caller's text.
  if (performance == nullptr) return false;
  if (performance->currentBank != nullptr) return true;
  Box(text, "No patch bank selected");
  return false;
}

}  // namespace ui
