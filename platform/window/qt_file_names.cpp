/*
 * Converts file names between their raw bytes and the QString and QUrl forms Qt uses, without
 * losing bytes that Qt's decoding would change. QtFileSuggestion splits a starting path into a
 * folder and a file. A folder whose bytes do not survive decoding is opened as a descriptor and
 * offered to Qt as its /proc/self/fd alias, and a file name that does not survive is kept aside.
 * Bytes() then turns the dialog's answer back into the real bytes. The descriptor lives as long as
 * the suggestion and is closed by its destructor.
 */
#include "platform/window/qt_file_names.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <filesystem>

namespace window {
namespace {

bool IsFolder(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::string Absolute(const std::string& path) {
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(path, error);
  // When the absolute form cannot be made, the path comes back unchanged rather than empty.
  return error ? path : absolute.string();
}

}  // namespace

QString QtFileName(const std::string& bytes) { return QFile::decodeName(QByteArray::fromStdString(bytes)); }

std::string FileNameBytes(const QString& name) { return QFile::encodeName(name).toStdString(); }

// A name whose bytes are not valid in the local encoding fails this decode-and-encode round trip.
bool QtKeepsFileName(const std::string& bytes) { return FileNameBytes(QtFileName(bytes)) == bytes; }

QUrl LocalFileUrl(const std::string& bytes) {
  // Every byte except unreserved ones and '/' is percent-escaped, so any bytes reach the URL
  // unchanged; a relative path is made absolute first.
  return QUrl::fromEncoded("file://" + QByteArray::fromStdString(Absolute(bytes)).toPercentEncoding("/"));
}

std::string LocalFileBytes(const QUrl& url) {
  if (!url.isLocalFile() || !(url.host().isEmpty() || url.host() == QStringLiteral("localhost"))) return {};
  // The path is read fully encoded and decoded as bytes, so bytes that are not UTF-8 come back as
  // they went in.
  return QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()).toStdString();
}

QtFileSuggestion::QtFileSuggestion(const std::string& path) {
  if (path.empty()) return;
  std::string folder, file;
  if (IsFolder(path)) {
    folder = path;
  } else if (const size_t slash = path.rfind('/'); slash == std::string::npos) {
    file = path;
  } else {
    // For example, "/a/b.wav" gives folder "/a" and file "b.wav", "/b.wav" gives folder "/", and
    // "b.wav" gives only a file.
    folder = slash == 0 ? std::string("/") : path.substr(0, slash);
    file = path.substr(slash + 1);
  }
  if (!folder.empty()) {
    folder = Absolute(folder);
    if (QtKeepsFileName(folder)) {
      folder_ = QtFileName(folder);
    } else {
      // O_PATH only names the folder and needs no read permission; if the open fails, folder_
      // stays empty and the dialog keeps its own start folder.
      descriptor_ = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
      if (descriptor_ >= 0) {
        folderBytes_ = folder;
        folder_ = QStringLiteral("/proc/self/fd/%1").arg(descriptor_);
      }
    }
  }
  file_ = QtFileName(file);
  if (!QtKeepsFileName(file)) fileBytes_ = file;
}

QtFileSuggestion::~QtFileSuggestion() {
  if (descriptor_ >= 0) ::close(descriptor_);
}

std::string QtFileSuggestion::Bytes(const QString& answered) const {
  std::string bytes = FileNameBytes(answered);
  if (descriptor_ >= 0) {
    const std::string alias = FileNameBytes(folder_);
    if (bytes == alias) return folderBytes_;
    // With alias "/proc/self/fd/7", "/proc/self/fd/7/x.wav" becomes folderBytes_ + "/x.wav"; the
    // required slash keeps "/proc/self/fd/70" from matching.
    if (bytes.compare(0, alias.size() + 1, alias + "/") == 0) bytes = folderBytes_ + bytes.substr(alias.size());
  }
  if (!fileBytes_.empty()) {
    // The offered name kept as shown is the offered file.
    const size_t slash = bytes.rfind('/');
    const size_t start = slash == std::string::npos ? 0 : slash + 1;
    // Only the last component is compared, so a name the user typed instead is returned as
    // answered.
    if (bytes.compare(start, std::string::npos, FileNameBytes(file_)) == 0) bytes = bytes.substr(0, start) + fileBytes_;
  }
  return bytes;
}

}  // namespace window
