#include "platform/sys/unfinished_name.h"

#include <filesystem>

namespace sys {
namespace {

constexpr int kMostTries = 10000;

}  // namespace

std::string UnfinishedName(const std::string& path) {
  // The extension is looked for in the file name only, and a name that only
  // begins with a dot has none.
  const size_t slash = path.find_last_of('/');
  const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  size_t dot = path.find_last_of('.');
  if (dot == std::string::npos || dot <= nameStart) dot = path.size();
  const std::string stem = path.substr(0, dot) + ".partial";
  const std::string extension = path.substr(dot);
  for (int n = 1; n <= kMostTries; ++n) {
    std::string name = n == 1 ? stem + extension : stem + "-" + std::to_string(n) + extension;
    std::error_code error;
    const std::filesystem::file_type type = std::filesystem::symlink_status(name, error).type();
    // A name whose state cannot be told (a folder that cannot be searched, a
    // name too long) cannot be created either: the caller's create fails on
    // it for that reason.
    if (type == std::filesystem::file_type::not_found || error) return name;
  }
  return {};
}

}  // namespace sys
