// A file that cannot be shown leaves a line in the program's log, with why. Alone in
// its binary, as the log file is the binary's own.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/sys/log.h"
#include "platform/sys/module_path.h"
#include "platform/sys/regular_file.h"
#include "source_device_fixture.h"

namespace lvtest {
namespace {

// The log is written only when its file exists at the first line.
const std::string kLogPath = [] {
  std::string path = sys::LogPathFor(sys::ProgramPath());
  std::ofstream(path, std::ios::trunc).flush();
  return path;
}();

std::string LogText() {
  std::ifstream in(kLogPath);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The log's lines that name `name`.
std::vector<std::string> LinesNaming(const std::string& name) {
  std::vector<std::string> found;
  std::istringstream text(LogText());
  for (std::string line; std::getline(text, line);)
    if (line.find(name) != std::string::npos) found.push_back(line);
  return found;
}

class ImageLogTest : public SourceDeviceTest {};

TEST_F(ImageLogTest, EveryRefusedNameIsLoggedOnceWithItsReasonUntilTheFileChanges) {
  const std::string corrupt = TempPath("logged-corrupt.bmp");
  std::ofstream(corrupt) << "BM but nothing more";
  const std::string fifo = TempPath("logged-fifo.bmp"), zero = TempPath("logged-zero.bmp"),
                    folder = TempPath("logged-folder.bmp");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);  // no writer: a blocking open never ends
  ASSERT_EQ(::symlink("/dev/zero", zero.c_str()), 0);
  ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
  const struct {
    std::string name;
    std::string reason;
  } cases[] = {
      {TempPath("logged-absent.png"), sys::ErrorText(ENOENT)},
      {corrupt, "unrecognised image format"},
      {TempPath("logged.unknown"), "No source kind opens"},
      {fifo, "not a regular file"},
      {zero, "not a regular file"},
      {folder, "not a regular file"},
  };
  for (const auto& c : cases) {
    // A patch retries at every note.
    for (int attempt = 0; attempt < 3; ++attempt) EXPECT_EQ(host_.CreateSource(c.name.c_str(), 0), nullptr);
    const std::vector<std::string> lines = LinesNaming(c.name);
    ASSERT_EQ(lines.size(), 1u) << c.name << "\n" << LogText();
    EXPECT_NE(lines[0].find(c.reason), std::string::npos) << lines[0];
  }
  // Changed, the file is told about again.
  std::ofstream(corrupt) << "BM and still not a picture";
  EXPECT_EQ(host_.CreateSource(corrupt.c_str(), 0), nullptr);
  EXPECT_EQ(LinesNaming(corrupt).size(), 2u);
  for (const std::string& made : {corrupt, fifo, zero, folder}) std::filesystem::remove(made);
}

}  // namespace
}  // namespace lvtest
