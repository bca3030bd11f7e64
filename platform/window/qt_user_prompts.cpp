/*
 * Implements UserPrompts with Qt widgets: a modal message box, a non-modal notice, open and save
 * file dialogs and a colour dialog. Each prompt first checks that a QApplication exists. Without
 * one, the message box and the notice write their text to stderr, and the file and colour prompts
 * return no answer. File dialogs are set up by PrepareFileDialog from the request and a
 * QtFileSuggestion. RunFileDialog then repeats until an answer passes the request's checks, and
 * returns that answer as raw bytes. QtUserPrompts hands out one function-local instance.
 */
#include <QApplication>
#include <QColorDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <vector>

#include "platform/window/file_filter.h"
#include "platform/window/messages.h"
#include "platform/window/qt_file_names.h"
#include "platform/window/qt_window_handle.h"
#include "platform/window/user_prompts.h"

namespace window {
namespace {

// A bare QCoreApplication makes the cast null, so widgets are refused there as well.
bool HasWidgets() { return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr; }

QString FromUtf8(const std::string& text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

QMessageBox::Icon IconOf(MessageBoxIcon icon) {
  switch (icon) {
    case MessageBoxIcon::kError: return QMessageBox::Critical;
    case MessageBoxIcon::kWarning: return QMessageBox::Warning;
    case MessageBoxIcon::kInformation: return QMessageBox::Information;
    case MessageBoxIcon::kQuestion: return QMessageBox::Question;
    case MessageBoxIcon::kNone: break;
  }
  return QMessageBox::NoIcon;
}

struct BoxButton {
  QMessageBox::StandardButton button;
  MessageBoxResult result;
};

std::vector<BoxButton> ButtonsOf(MessageBoxButtons buttons) {
  switch (buttons) {
    case MessageBoxButtons::kOk: return {{QMessageBox::Ok, kIdOk}};
    case MessageBoxButtons::kOkCancel: return {{QMessageBox::Ok, kIdOk}, {QMessageBox::Cancel, kIdCancel}};
    case MessageBoxButtons::kYesNo: return {{QMessageBox::Yes, kIdYes}, {QMessageBox::No, kIdNo}};
    case MessageBoxButtons::kYesNoCancel:
      return {{QMessageBox::Yes, kIdYes}, {QMessageBox::No, kIdNo}, {QMessageBox::Cancel, kIdCancel}};
  }
  // Reached only for a value outside the enumeration; it is treated as a lone OK.
  return {{QMessageBox::Ok, kIdOk}};
}

QColor ToColor(ColourRef colour) {
  // ColourRef holds red in its low byte, green in the next and blue in the third, so 0x0000FF00 is
  // pure green; the top byte is ignored.
  return QColor(static_cast<int>(colour & 0xFF), static_cast<int>((colour >> 8) & 0xFF),
                static_cast<int>((colour >> 16) & 0xFF));
}

ColourRef ToColourRef(const QColor& colour) {
  // The top byte is always zero and the alpha of the Qt colour is dropped.
  return static_cast<ColourRef>(colour.red()) | (static_cast<ColourRef>(colour.green()) << 8) |
         (static_cast<ColourRef>(colour.blue()) << 16);
}

void PrepareFileDialog(QFileDialog& dialog, const FileDialogRequest& request, const QtFileSuggestion& suggestion) {
  if (!request.title.empty()) dialog.setWindowTitle(FromUtf8(request.title));
  QStringList filters;
  for (const std::string& filter : ConvertFileFilter(request.filter)) filters << FromUtf8(filter);
  if (!filters.isEmpty()) {
    dialog.setNameFilters(filters);
    // filterIndex counts from 1; with three filters, 0 or 5 selects the first filter.
    const int index = request.filterIndex >= 1 && request.filterIndex <= filters.size() ? request.filterIndex : 1;
    dialog.selectNameFilter(filters[index - 1]);
  }
  // The folder may be a /proc/self/fd alias, which Bytes() maps back after the answer.
  if (!suggestion.Folder().isEmpty()) dialog.setDirectory(suggestion.Folder());
  if (!suggestion.File().isEmpty()) dialog.selectFile(suggestion.File());
  if (!request.defaultExtension.empty()) dialog.setDefaultSuffix(FromUtf8(request.defaultExtension));
}

// The answer is judged by its own bytes: Qt's text of a name that is not
// UTF-8 names no file.
std::optional<std::string> RunFileDialog(QFileDialog& dialog, const FileDialogRequest& request,
                                         const QtFileSuggestion& suggestion) {
  namespace fs = std::filesystem;
  for (;;) {
    // Cancelling, or accepting with nothing selected, ends the loop with no answer; after a
    // warning, exec() shows the dialog again.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    const QString chosen = dialog.selectedFiles().constFirst();
    const std::string bytes = suggestion.Bytes(chosen);
    const QString shown = QtFileName(bytes);
    std::error_code error;
    // The checks use the answer's real bytes, not Qt's text of it.
    if (request.fileMustExist && !fs::is_regular_file(bytes, error)) {
      QMessageBox::warning(&dialog, dialog.windowTitle(), QObject::tr("%1\nFile not found.").arg(shown));
      continue;
    }
    // Only the parent folder of the absolute path has to exist; the file itself may be new.
    if (request.pathMustExist && !fs::is_directory(fs::absolute(bytes, error).parent_path(), error)) {
      QMessageBox::warning(&dialog, dialog.windowTitle(), QObject::tr("%1\nPath does not exist.").arg(shown));
      continue;
    }
    // Qt asks before replacing a file it can name; one it could not, it could
    // not see either.
    if (request.overwritePrompt && !QFileInfo::exists(chosen) && fs::exists(bytes, error) &&
        QMessageBox::warning(&dialog, dialog.windowTitle(),
                             QObject::tr("%1 already exists.\nDo you want to replace it?").arg(shown),
                             QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes) {
      continue;
    }
    // Reached only once every requested check has passed.
    return bytes;
  }
}

class QtPrompts final : public UserPrompts {
 public:
  MessageBoxResult AskMessageBox(const MessageBoxRequest& request) override {
    if (!HasWidgets()) {
      // Nobody can answer; keep the text where a user can still read it.
      std::fprintf(stderr, "%s: %s\n", request.caption.c_str(), request.text.c_str());
      // The caller gets the same result as for a box that is closed without a click.
      return UnansweredResult(request.buttons);
    }
    QMessageBox box(IconOf(request.icon), FromUtf8(request.caption), FromUtf8(request.text),
                    QMessageBox::NoButton, WidgetOf(request.owner));
    // Plain text keeps markup-like characters in the caption or message from being rendered.
    box.setTextFormat(Qt::PlainText);
    const std::vector<BoxButton> buttons = ButtonsOf(request.buttons);
    std::vector<QAbstractButton*> added;
    for (const BoxButton& button : buttons) added.push_back(box.addButton(button.button));
    // defaultButton counts from 0 in the order the buttons are added; a negative or too-large
    // value picks the first button.
    const size_t defaultIndex =
        request.defaultButton >= 0 && static_cast<size_t>(request.defaultButton) < added.size()
            ? static_cast<size_t>(request.defaultButton) : 0;
    box.setDefaultButton(static_cast<QPushButton*>(added[defaultIndex]));
    for (size_t i = 0; i < buttons.size(); ++i) {
      // Escape goes to Cancel when the box has one, or to the only button of a one-button box; a
      // Yes/No box gets no escape button.
      if (buttons[i].result == kIdCancel || buttons.size() == 1) box.setEscapeButton(added[i]);
    }
    box.exec();
    for (size_t i = 0; i < buttons.size(); ++i) {
      // A box closed in any way that matches none of its buttons falls through to the unanswered
      // result.
      if (box.clickedButton() == added[i]) return buttons[i].result;
    }
    return UnansweredResult(request.buttons);
  }

  // Returns at once; `closed` runs when the box finishes, or immediately when there are no
  // widgets.
  void ShowNotice(const MessageBoxRequest& request, std::function<void()> closed) override {
    if (!HasWidgets()) {
      std::fprintf(stderr, "%s: %s\n", request.caption.c_str(), request.text.c_str());
      if (closed) closed();
      return;
    }
    auto* box = new QMessageBox(IconOf(request.icon), FromUtf8(request.caption), FromUtf8(request.text),
                                QMessageBox::Ok, WidgetOf(request.owner));
    box->setTextFormat(Qt::PlainText);
    box->setWindowModality(Qt::NonModal);
    // The box frees itself when closed, so nothing else owns the pointer once it is shown.
    box->setAttribute(Qt::WA_DeleteOnClose);
    // The performer may be playing from the keyboard: the box does not take
    // the keys from the window that has them.
    box->setAttribute(Qt::WA_ShowWithoutActivating);
    // The box is the connection's context, so the connection ends when the box is deleted.
    if (closed) QObject::connect(box, &QDialog::finished, box, [closed = std::move(closed)] { closed(); });
    box->show();
  }

  std::optional<std::string> AskOpenFileName(const FileDialogRequest& request) override {
    if (!HasWidgets()) return std::nullopt;
    QFileDialog dialog(WidgetOf(request.owner));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // With fileMustExist the dialog offers only existing files, and RunFileDialog checks the real
    // bytes again.
    dialog.setFileMode(request.fileMustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    const QtFileSuggestion suggestion(request.initialPath);
    PrepareFileDialog(dialog, request, suggestion);
    return RunFileDialog(dialog, request, suggestion);
  }

  std::optional<std::string> AskSaveFileName(const FileDialogRequest& request) override {
    if (!HasWidgets()) return std::nullopt;
    QFileDialog dialog(WidgetOf(request.owner));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // Qt's own overwrite question appears only when one is requested; RunFileDialog adds its own
    // question for names Qt could not see.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !request.overwritePrompt);
    const QtFileSuggestion suggestion(request.initialPath);
    PrepareFileDialog(dialog, request, suggestion);
    return RunFileDialog(dialog, request, suggestion);
  }

  std::optional<ColourRef> AskColour(const ColourRequest& request) override {
    if (!HasWidgets()) return std::nullopt;
    if (request.customColours != nullptr) {
      // At most 16 custom slots are copied, and never more than Qt keeps.
      for (int i = 0; i < 16 && i < QColorDialog::customCount(); ++i) {
        QColorDialog::setCustomColor(i, ToColor((*request.customColours)[static_cast<size_t>(i)]));
      }
    }
    QColorDialog dialog(ToColor(request.initial), WidgetOf(request.owner));
    const bool accepted = dialog.exec() == QDialog::Accepted;
    if (request.customColours != nullptr) {
      // Custom colours are copied back even when the dialog is cancelled, so edits to them are
      // kept.
      for (int i = 0; i < 16 && i < QColorDialog::customCount(); ++i) {
        (*request.customColours)[static_cast<size_t>(i)] = ToColourRef(QColorDialog::customColor(i));
      }
    }
    if (!accepted) return std::nullopt;
    return ToColourRef(dialog.selectedColor());
  }
};

}  // namespace

UserPrompts& QtUserPrompts() {
  // Built on the first call and shared by every later caller.
  static QtPrompts prompts;
  return prompts;
}

}  // namespace window
