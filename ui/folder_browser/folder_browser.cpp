/*
 * Runs a modal dialog for picking a folder without leaving a root folder. current_ is the folder
 * whose subfolders are listed. path_ is what the path line shows and what OK returns. Selecting a
 * row shows that subfolder on the path line without entering it; activating a row, the back
 * button, or Enter in the edit changes current_ through Navigate, which refuses anything outside
 * the root or not a folder. Cancelling returns the start string unchanged, and BrowseForFolder
 * wraps all of this in a single call.
 */
#include "folder_browser/folder_browser.h"

#include <QDialogButtonBox>
#include <QFileIconProvider>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

#include "platform/window/qt_file_names.h"

namespace ui {
namespace {

namespace fs = std::filesystem;

constexpr int kMaxTypedPath = 259;
// A row's folder name, as the file system's bytes.
constexpr int kNameRole = Qt::UserRole;

// Absolute, without "." or ".." or a trailing slash.
std::string Clean(const std::string& folder) {
  std::error_code error;
  // Relative names are resolved against the working directory and any error is ignored.
  // lexically_normal folds "." and ".." as text without reading the disk, so "/a/b/../c/" becomes
  // "/a/c/".
  fs::path path = fs::absolute(folder, error).lexically_normal();
  // A trailing slash leaves an empty filename: "/a/c/" becomes "/a/c", while "/" has no relative
  // path and stays as it is.
  if (!path.has_filename() && path.has_relative_path()) path = path.parent_path();
  return path.string();
}

bool IsFolder(const std::string& path) {
  std::error_code error;
  // A path that cannot be checked counts as not a folder.
  return fs::is_directory(path, error);
}

// The whole file system unless `root` names a folder.
std::string RootFolder(const std::string& root) {
  std::string folder = root.empty() ? std::string() : Clean(root);
  // An empty root, or one that is not a folder, falls back to "/".
  return !folder.empty() && IsFolder(folder) ? folder : std::string(1, '/');
}

// When `name` is absolute, the path operator drops `folder`, so a typed absolute path is used as
// it stands.
std::string Join(const std::string& folder, const std::string& name) { return (fs::path(folder) / name).string(); }

}  // namespace

FolderBrowser::FolderBrowser(const std::string& start, const std::string& root, QWidget* parent)
    : QDialog(parent), start_(start) {
  setWindowTitle("Choose Path");
  setObjectName("150");
  auto* layout = new QVBoxLayout(this);
  auto* top = new QHBoxLayout;
  pathLine_ = new QLabel(this);
  pathLine_->setObjectName("1100");
  back_ = new QPushButton(this);
  back_->setObjectName("1102");
  back_->setIcon(style()->standardIcon(QStyle::SP_FileDialogToParent));
  back_->setToolTip("Back");
  back_->setAutoDefault(false);
  back_->setFocusPolicy(Qt::NoFocus);  // the focus stays where it was
  top->addWidget(pathLine_, 1);
  top->addWidget(back_);
  layout->addLayout(top);
  list_ = new QListWidget(this);
  list_->setObjectName("1098");
  layout->addWidget(list_, 1);
  edit_ = new QLineEdit(this);
  edit_->setObjectName("1104");
  edit_->setMaxLength(kMaxTypedPath);
  layout->addWidget(edit_);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  // Enter belongs to the list (open) and the edit (go to the typed path),
  // never to OK.
  for (QAbstractButton* button : buttons->buttons()) {
    if (auto* push = qobject_cast<QPushButton*>(button)) {
      push->setAutoDefault(false);
      push->setDefault(false);
    }
  }
  layout->addWidget(buttons);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(back_, &QPushButton::clicked, this, [this] { Back(); });
  connect(list_, &QListWidget::itemActivated, this, [this] { OpenSelected(); });
  // With no row selected the path line goes back to the current folder, so OK always returns
  // whatever the line shows.
  connect(list_, &QListWidget::itemSelectionChanged, this, [this] {
    const std::string selected = SelectedFolder();
    ShowOnPathLine(selected.empty() ? current_ : selected);
  });
  connect(edit_, &QLineEdit::returnPressed, this, [this] { GoToTypedPath(); });
  connect(edit_, &QLineEdit::textEdited, this, [this](const QString& text) {
    // Removes '*' and '?' as they are typed and moves the cursor left by one for each character
    // removed before it. For example, "ab*c" with the cursor at 3 becomes "abc" with the cursor at
    // 2.
    if (!text.contains('*') && !text.contains('?')) return;
    int cursor = edit_->cursorPosition();
    QString kept;
    for (int i = 0; i < text.size(); ++i) {
      if (text[i] == '*' || text[i] == '?') {
        if (i < cursor) --cursor;
      } else {
        kept += text[i];
      }
    }
    edit_->setText(kept);
    edit_->setCursorPosition(cursor);
  });

  root_ = RootFolder(root);
  // An empty start means the working directory. A start that is not a folder, or lies outside the
  // root, opens at the root instead.
  std::string first = Clean(start.empty() ? std::string(".") : start);
  if (!IsFolder(first) || !InsideRoot(first)) first = root_;
  current_ = first;
  path_ = first;
  Refill();
  ShowOnPathLine(current_);
}

bool FolderBrowser::InsideRoot(const std::string& folder) const {
  // Whole components: the sibling "/a/bc" is not below the root "/a/b".
  if (root_ == "/") return true;
  return folder == root_ || folder.compare(0, root_.size() + 1, root_ + '/') == 0;
}

bool FolderBrowser::Navigate(const std::string& folder) {
  const std::string target = Clean(folder);
  // A refused target leaves the list, current_ and the path line unchanged.
  if (!InsideRoot(target) || !IsFolder(target)) return false;
  current_ = target;
  Refill();
  ShowOnPathLine(current_);
  return true;
}

void FolderBrowser::Refill() {
  list_->clear();
  static const QFileIconProvider icons;
  const QIcon folderIcon = icons.icon(QFileIconProvider::Folder);
  // Unreadable folders simply list nothing; hidden ones are left out.
  std::vector<std::string> names;
  std::error_code error;
  // An error in reading ends the listing early; entries denied by permissions are skipped rather
  // than stopping it.
  for (fs::directory_iterator it(current_, fs::directory_options::skip_permission_denied, error), end;
       !error && it != end; it.increment(error)) {
    std::error_code kind;
    const std::string name = it->path().filename().string();
    // Entries whose type cannot be read count as not folders.
    if (name[0] != '.' && it->is_directory(kind)) names.push_back(name);
  }
  // The sort is by bytes, so uppercase names come before lowercase ones.
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    auto* item = new QListWidgetItem(folderIcon, window::QtFileName(name), list_);
    // The raw bytes are kept so that a name whose display text does not convert back exactly still
    // joins to the right path.
    item->setData(kNameRole, QByteArray::fromStdString(name));
  }
  // The first row becomes current without being selected, so the path line keeps showing the
  // folder itself.
  if (list_->count() > 0) list_->setCurrentRow(0, QItemSelectionModel::NoUpdate);
}

void FolderBrowser::ShowOnPathLine(const std::string& folder) {
  path_ = folder;
  pathLine_->setText(window::QtFileName(folder));
}

std::string FolderBrowser::SelectedFolder() const {
  const QList<QListWidgetItem*> selected = list_->selectedItems();
  if (selected.isEmpty()) return {};
  return Join(current_, selected.front()->data(kNameRole).toByteArray().toStdString());
}

void FolderBrowser::Back() {
  edit_->clear();
  // At the root this does nothing; otherwise it moves up one level, the parent of an already
  // cleaned path.
  if (current_ != root_) Navigate(fs::path(current_).parent_path().string());
}

void FolderBrowser::GoToTypedPath() {
  const std::string typed = window::FileNameBytes(edit_->text());
  edit_->clear();
  if (typed.empty()) return;
  // If the typed path is refused, the edit is still cleared.
  Navigate(Join(current_, typed));  // an absolute path stands alone
}

void FolderBrowser::OpenSelected() {
  edit_->clear();
  QListWidgetItem* item = list_->currentItem();
  // Uses the current row rather than the selection, which is what keyboard activation moves.
  if (item != nullptr) Navigate(Join(current_, item->data(kNameRole).toByteArray().toStdString()));
}

std::string FolderBrowser::Path() const {
  // After a cancel, returns the start string exactly as given, even if it was not a folder.
  if (cancelled_) return start_;
  return path_;
}

void FolderBrowser::keyPressEvent(QKeyEvent* event) {
  // The list and the edit act on Enter and pass it on; here it would press
  // OK, which the button box makes the default once shown, and end the
  // browsing before the performer has seen where the typed path led.
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

void FolderBrowser::done(int result) {
  // Any result other than Accepted, such as Escape or closing the window, counts as cancelled.
  cancelled_ = result != QDialog::Accepted;
  QDialog::done(result);
}

std::optional<std::string> BrowseForFolder(QWidget* parent, const std::string& start, const std::string& root) {
  FolderBrowser browser(start, root, parent);
  // A cancel returns nullopt here, so only callers using the dialog directly see Path fall back to
  // the start.
  if (browser.exec() != QDialog::Accepted) return std::nullopt;
  return browser.Path();
}

}  // namespace ui
