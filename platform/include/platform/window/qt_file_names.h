#pragma once
// File names cross between the program and Qt as bytes. Qt keeps names as
// text: a name that is not UTF-8 turns into U+FFFD there and no longer names
// its file, and Qt's folder listings leave such names out altogether. Names
// are shown through QtFileName, and Qt's dialogs are handed a suggestion
// through QtFileSuggestion, which answers in the file system's own bytes.
#include <QString>
#include <QUrl>
#include <string>

namespace window {

// A file name as Qt holds it (UTF-8 names whole; other bytes shown as
// U+FFFD), and a name Qt gives back as the bytes the file system takes.
QString QtFileName(const std::string& bytes);
std::string FileNameBytes(const QString& name);
// Whether Qt holds the name whole.
bool QtKeepsFileName(const std::string& bytes);

// A local file's URL, as drag and drop carries it: its bytes percent-encoded
// (a relative name is taken from the current directory), and read back as
// those bytes; empty for a URL that names no local file.
QUrl LocalFileUrl(const std::string& bytes);
std::string LocalFileBytes(const QUrl& url);

// What a file dialog starts with: a folder and a file name in it. A folder
// Qt cannot name is handed to it through this process's descriptor of the
// folder ("/proc/self/fd/N", valid while the suggestion lives), and answers
// below that are turned back into the folder's own bytes; a suggested file
// name Qt cannot hold comes back in its own bytes when the user keeps it.
class QtFileSuggestion {
 public:
  // `path`: a folder, or a file name with or without its folder, or empty.
  explicit QtFileSuggestion(const std::string& path);
  ~QtFileSuggestion();
  QtFileSuggestion(const QtFileSuggestion&) = delete;
  QtFileSuggestion& operator=(const QtFileSuggestion&) = delete;

  // The folder to show (empty: the dialog's own choice) and the file name to
  // offer in it (empty: none).
  const QString& Folder() const { return folder_; }
  const QString& File() const { return file_; }
  // The name the dialog answered, as the file system's bytes.
  std::string Bytes(const QString& answered) const;

 private:
  int descriptor_ = -1;
  std::string folderBytes_;  // the folder behind the descriptor
  std::string fileBytes_;    // the offered name, when Qt cannot hold it
  QString folder_;
  QString file_;
};

}  // namespace window
