#pragma once
// A fresh folder under the test temporary directory, removed with its files.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace lvtest {

class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (std::filesystem::path(testing::TempDir()) / "lvfiles.XXXXXX").string();
    path_ = mkdtemp(pattern.data()) != nullptr ? pattern : std::string();
  }
  ~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  const std::string& Path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }
  // Names of the files in the folder.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(path_)) names.push_back(entry.path().filename());
    return names;
  }

 private:
  std::string path_;
};

// A path of exactly `length` bytes under `base` that ends in `leaf`, through
// folders made on the way, named with a space and accented letters.
inline std::string DeepPath(const std::string& base, size_t length, const std::string& leaf) {
  const std::string prefix = "Clips \xC3\xA9t\xC3\xA9 ";  // "Clips été "
  std::string path = base;
  for (;;) {
    const size_t need = length - path.size() - 1 - leaf.size();  // room for folders and their slashes
    if (need == 0) break;
    // A folder takes its name and a slash; no name may pass 255 bytes.
    size_t take = need <= 201 ? need - 1 : 200;
    if (need > 201 && need - 201 < 2) take = 199;
    std::string folder = take >= prefix.size() ? prefix : "";
    folder.resize(take, 'x');
    path += "/" + folder;
  }
  std::filesystem::create_directories(path);
  return path + "/" + leaf;
}

}  // namespace lvtest
