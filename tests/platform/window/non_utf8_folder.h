#pragma once
// A folder whose name is not UTF-8 (no name Qt can hold), made inside
// `parent` and removed with what it holds at the end: a QTemporaryDir around
// it cannot see it to remove it.
#include <filesystem>
#include <string>

#include <sys/stat.h>

class NonUtf8Folder {
 public:
  explicit NonUtf8Folder(const std::string& parent) : path_(parent + "/bad\xFF\xFE dir") {
    made_ = ::mkdir(path_.c_str(), 0700) == 0;
  }
  ~NonUtf8Folder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  NonUtf8Folder(const NonUtf8Folder&) = delete;
  NonUtf8Folder& operator=(const NonUtf8Folder&) = delete;

  bool Made() const { return made_; }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
  bool made_ = false;
};
