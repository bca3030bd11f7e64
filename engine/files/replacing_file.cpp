#include "files/replacing_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/sys/log.h"

namespace lv {
namespace {

constexpr size_t kRandomLength = 6;  // what mkstemp puts in place of "XXXXXX"

// A link is replaced at the file it names, so the link itself stays.
std::string ResolveLink(const std::string& path) {
  struct stat info {};
  if (lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
  std::unique_ptr<char, decltype(&std::free)> real(realpath(path.c_str(), nullptr), &std::free);
  return real ? std::string(real.get()) : path;
}

// The replacement keeps the old file's permissions, or gets what a newly
// created file would.
mode_t ModeFor(const std::string& target) {
  struct stat info {};
  if (stat(target.c_str(), &info) == 0) return info.st_mode & 07777;
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool IsTemporaryName(const std::string& name, const std::string& prefix) {
  if (name.size() != prefix.size() + kRandomLength || name.compare(0, prefix.size(), prefix) != 0) return false;
  for (size_t i = prefix.size(); i < name.size(); ++i) {
    if (!std::isalnum(static_cast<unsigned char>(name[i]))) return false;
  }
  return true;
}

ssize_t WriteToSink(void* cookie, const char* data, size_t size) {
  auto* sink = static_cast<ReplacingFile::Sink*>(cookie);
  size_t done = 0;
  while (done < size) {
    const ssize_t n = write(sink->fd, data + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (sink->error == 0) sink->error = n < 0 ? errno : EIO;
      return done > 0 ? ssize_t(done) : -1;
    }
    done += size_t(n);
  }
  return ssize_t(done);
}

int SeekSink(void* cookie, off64_t* offset, int whence) {
  auto* sink = static_cast<ReplacingFile::Sink*>(cookie);
  const off64_t at = lseek64(sink->fd, *offset, whence);
  if (at < 0) {
    if (sink->error == 0) sink->error = errno;
    return -1;
  }
  *offset = at;
  return 0;
}

// The descriptor outlives the stream: it is synced and closed by the commit.
int KeepOpen(void*) { return 0; }

struct FolderCloser {
  void operator()(DIR* folder) const { closedir(folder); }
};

// The rename itself reaches the disk.
void SyncFolder(const std::string& path) {
  const int fd = open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

}  // namespace

ReplacingFile::ReplacingFile(std::string target) : target_(ResolveLink(target)) {}

ReplacingFile::~ReplacingFile() { Discard(); }

void ReplacingFile::Fail(int error) {
  if (sink_.error == 0) sink_.error = error;
}

bool ReplacingFile::Open() {
  if (file_ != nullptr || target_.empty()) return false;
  RemoveAbandoned(target_);
  int fd = -1;
  std::string name;
  // A sweep by another program may take a new temporary in the moment before
  // it is locked, and remove it: then another name is made.
  for (int attempt = 0; attempt < 4 && fd < 0; ++attempt) {
    name = target_ + kTemporaryInfix + std::string(kRandomLength, 'X');
    fd = mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) {
      Fail(errno);
      return false;
    }
    // A file system without locks cannot tell live temporaries from
    // abandoned ones, so nobody removes them there: the save goes on unlocked.
    const bool taken = flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    struct stat info {};
    if (taken || (fstat(fd, &info) == 0 && info.st_nlink == 0)) {
      close(fd);
      fd = -1;
    }
  }
  if (fd < 0) {
    Fail(EEXIST);
    return false;
  }
  temporary_ = name;
  sink_.fd = fd;
  lockFd_ = fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (lockFd_ < 0) {
    Fail(errno);
    Discard();
    return false;
  }
  fchmod(fd, ModeFor(target_));
  file_ = fopencookie(&sink_, "wb", cookie_io_functions_t{nullptr, WriteToSink, SeekSink, KeepOpen});
  if (file_ == nullptr) {
    Fail(errno);
    Discard();
    return false;
  }
  return true;
}

bool ReplacingFile::Commit() {
  if (file_ == nullptr) return false;
  bool written = std::fflush(file_) == 0 && std::ferror(file_) == 0 && sink_.error == 0;
  std::fclose(file_);
  file_ = nullptr;
  if (written && fsync(sink_.fd) != 0) {
    Fail(errno);
    written = false;
  }
  if (close(sink_.fd) != 0 && written && errno != EINTR) {
    Fail(errno);
    written = false;
  }
  sink_.fd = -1;
  // Still locked through lockFd_: no sweep takes the file before it has its name.
  if (written && std::rename(temporary_.c_str(), target_.c_str()) != 0) {
    Fail(errno);
    written = false;
  }
  if (!written) {
    Discard();
    return false;
  }
  temporary_.clear();
  close(lockFd_);
  lockFd_ = -1;
  SyncFolder(target_);
  return true;
}

void ReplacingFile::Discard() {
  if (file_ != nullptr) {
    std::fclose(file_);
    file_ = nullptr;
  }
  if (sink_.fd >= 0) {
    close(sink_.fd);
    sink_.fd = -1;
  }
  // Removed while still locked, so no sweep works on it at the same time.
  if (!temporary_.empty()) {
    unlink(temporary_.c_str());
    temporary_.clear();
  }
  if (lockFd_ >= 0) {
    close(lockFd_);
    lockFd_ = -1;
  }
}

int ReplacingFile::RemoveAbandoned(const std::string& target) {
  const std::string prefix = NameOf(target) + kTemporaryInfix;
  std::unique_ptr<DIR, FolderCloser> folder(opendir(FolderOf(target).c_str()));
  if (!folder) return 0;
  std::vector<std::string> names;
  while (const dirent* entry = readdir(folder.get())) {
    if (IsTemporaryName(entry->d_name, prefix)) names.emplace_back(entry->d_name);
  }
  const int at = dirfd(folder.get());
  int removed = 0;
  for (const std::string& name : names) {
    const int fd = openat(at, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    // A free lock means the save that made the file has ended without it;
    // the name must still be the file locked (not one made since).
    struct stat held {}, named {};
    if (fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && flock(fd, LOCK_EX | LOCK_NB) == 0 &&
        fstatat(at, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_dev == held.st_dev &&
        named.st_ino == held.st_ino && unlinkat(at, name.c_str(), 0) == 0) {
      ++removed;
      sys::Log("Removed %s/%s, left by a save that did not finish", FolderOf(target).c_str(), name.c_str());
    }
    close(fd);
  }
  return removed;
}

}  // namespace lv
