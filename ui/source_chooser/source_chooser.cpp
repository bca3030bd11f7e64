/*
 * Shows a modal chooser that puts a non-native QFileDialog, embedded as a plain widget, above an
 * "Other Sources" combo and button filled from ListOtherSources. The file list's acceptance stores
 * the first selected file in answer_ and accepts; "Use This Source" stores the chosen kind's
 * prefix instead and rejects, so either way Answer() says what was picked. Every ending passes
 * through done, which saves the file list's view mode into a file-scope value that the next
 * constructor applies. RunSourceChooser builds and runs the dialog on the user-interface thread,
 * directly or through queued work and a promise when called from elsewhere.
 */
#include "source_chooser/source_chooser.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStringList>
#include <QVBoxLayout>
#include <future>
#include <memory>

#include "platform/window/file_filter.h"
#include "platform/window/qt_window_handle.h"
#include "platform/window/ui_thread.h"

namespace ui {
namespace {

// Written by done and read by the constructor, so it is only touched on the user-interface thread
// where the dialog runs.
QFileDialog::ViewMode rememberedViewMode = QFileDialog::Detail;

QString Text(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

QFileDialog::ViewMode SourceChooserDialog::RememberedViewMode() { return rememberedViewMode; }

SourceChooserDialog::SourceChooserDialog(const lv::SourceDialogRequest& request, const lv::PlugRegistry* kinds,
                                         QWidget* parent)
    : QDialog(parent), suggestion_(request.files.initialPath), list_(ListOtherSources(kinds, request.currentSource)) {
  setWindowTitle(Text(request.files.title));
  setSizeGripEnabled(true);

  // The file dialog is embedded as a plain widget; it ends this dialog with
  // its own Open and Cancel.
  files_ = new QFileDialog(this);
  files_->setWindowFlags(Qt::Widget);
  files_->setOption(QFileDialog::DontUseNativeDialog);
  files_->setFileMode(request.files.fileMustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
  files_->setAcceptMode(QFileDialog::AcceptOpen);
  files_->setViewMode(rememberedViewMode);
  QStringList filters;
  for (const std::string& filter : window::ConvertFileFilter(request.files.filter)) filters << Text(filter);
  if (!filters.isEmpty()) {
    files_->setNameFilters(filters);
    // filterIndex counts from one: 2 selects filters[1], while 0 or a value past the list leaves
    // the file dialog's own choice.
    const int index = request.files.filterIndex - 1;
    if (index >= 0 && index < filters.size()) files_->selectNameFilter(filters[index]);
  }
  if (!suggestion_.Folder().isEmpty()) files_->setDirectory(suggestion_.Folder());
  if (!suggestion_.File().isEmpty()) files_->selectFile(suggestion_.File());
  connect(files_, &QFileDialog::accepted, this, [this] {
    const QStringList chosen = files_->selectedFiles();
    // An empty selection still accepts, leaving answer_.file unset.
    if (!chosen.isEmpty()) answer_.file = suggestion_.Bytes(chosen.front());
    accept();
  });
  connect(files_, &QFileDialog::rejected, this, &QDialog::reject);

  others_ = new QComboBox(this);
  others_->setObjectName(QString::number(kOtherSourcesCombo));
  useThisSource_ = new QPushButton(QStringLiteral("Use This Source"), this);
  useThisSource_->setObjectName(QString::number(kUseThisSourceButton));
  useThisSource_->setAutoDefault(false);
  for (const OtherSource& entry : list_.entries) others_->addItem(Text(entry.name));
  // The placeholder keeps the combo from showing blank; with the button disabled, UseThisSource is
  // never reached with no entries.
  if (list_.entries.empty()) {
    others_->addItem(QStringLiteral("No custom sources available"));
    others_->setCurrentIndex(0);
    useThisSource_->setEnabled(false);
  } else {
    others_->setCurrentIndex(list_.selected);
  }
  connect(useThisSource_, &QPushButton::clicked, this, [this] { UseThisSource(); });

  auto* othersRow = new QHBoxLayout;
  othersRow->addWidget(new QLabel(QStringLiteral("Other Sources"), this));
  othersRow->addWidget(others_, 1);
  othersRow->addWidget(useThisSource_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(files_, 1);
  layout->addLayout(othersRow);
}

SourceChooserDialog::~SourceChooserDialog() = default;

void SourceChooserDialog::UseThisSource() {
  const int index = others_->currentIndex();
  if (index < 0 || index >= static_cast<int>(list_.entries.size())) return;
  // A file set earlier would otherwise go out alongside the source.
  answer_.file.reset();
  answer_.source = list_.entries[static_cast<size_t>(index)].prefix;
  reject();  // ends without a file, as Cancel does
}

void SourceChooserDialog::done(int result) {
  // done runs for accept and reject alike, so the view mode is kept however the dialog ends,
  // including by "Use This Source".
  rememberedViewMode = files_->viewMode();
  QDialog::done(result);
}

lv::SourceDialogAnswer RunSourceChooser(const lv::SourceDialogRequest& request, const lv::PlugRegistry* kinds) {
  // The request is copied into the closure, so the queued copy of run owns everything it needs.
  auto run = [request, kinds] {
    SourceChooserDialog dialog(request, kinds, window::WidgetOf(request.files.owner));
    dialog.exec();
    return dialog.Answer();
  };
  if (window::IsUiThread()) return run();
  // Widgets live on the user-interface thread only; a caller elsewhere waits.
  // The promise lives in the queued work alone, so work dropped unrun
  // breaks it and the caller gets "nothing chosen" instead of waiting forever.
  auto promise = std::make_shared<std::promise<lv::SourceDialogAnswer>>();
  std::future<lv::SourceDialogAnswer> answer = promise->get_future();
  window::RunOnUiThread([promise = std::move(promise), run]() mutable { promise->set_value(run()); });
  try {
    return answer.get();
  } catch (const std::future_error&) {
    return {};
  }
}

}  // namespace ui
