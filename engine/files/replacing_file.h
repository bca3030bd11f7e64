#pragma once
// Writes a file so that the one it replaces survives any failure: the data
// goes to a temporary file in the same folder, and only when every write, the
// sync and the close succeeded is it renamed over the target.
//
// The temporary file is named after the target ("Show.LVP.saving-a8Kd2Q") and
// locked while it lives. A save killed on its way leaves it behind; the next
// save of the same file removes every such file whose lock is free, so they do
// not pile up, while the live temporary of another program saving the same
// file at that moment stays (its lock is held). Other files are never touched.
#include <cstdio>
#include <string>

namespace lv {

class ReplacingFile {
 public:
  // What every temporary file's name adds to the target's.
  static constexpr char kTemporaryInfix[] = ".saving-";

  explicit ReplacingFile(std::string target);
  // Removes the temporary file unless Commit succeeded.
  ~ReplacingFile();
  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;

  // Removes what earlier killed saves of the target left, then creates the
  // temporary file; false when the folder does not take it.
  bool Open();
  // The temporary file opened for writing; null before Open.
  std::FILE* File() const { return file_; }
  // Flushes, syncs and closes the file, then renames it over the target.
  // False leaves the target as it was.
  bool Commit();

  // The file written, links followed.
  const std::string& Target() const { return target_; }
  // errno of the first call that failed (0: none yet, or a failure the
  // system gave no reason for).
  int Error() const { return sink_.error; }

  // Removes the temporaries that killed saves of `target` left beside it;
  // how many were removed.
  static int RemoveAbandoned(const std::string& target);

  // Where the stream's bytes go; keeps the first write error, which the
  // stream itself forgets.
  struct Sink {
    int fd = -1;
    int error = 0;
  };

 private:
  void Fail(int error);
  void Discard();

  std::string target_;
  std::string temporary_;
  Sink sink_;
  int lockFd_ = -1;  // holds the lock on the temporary until it is renamed or removed
  std::FILE* file_ = nullptr;
};

}  // namespace lv
