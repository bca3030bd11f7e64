/*
 * Checks how sys::LogPathFor names a program's log and how sys::LogFile writes to it. Each
 * LogFileTest gets a file of its own in the temporary folder, removed before and after, so the
 * test decides whether it exists when the log is made.
 */
#include "platform/sys/log.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <unistd.h>

namespace {

struct LogPathCase {
  const char* program;
  const char* log;
};

// Only the file name's last extension is replaced: a dot in a folder, as in lorvan.d, leaves the
// whole name with " Log.txt" added, "a.b.c" loses just ".c", and a backslash ends a folder as a
// slash does.
TEST(LogPath, ReplacesTheExtensionOfTheFileNameOnly) {
  const LogPathCase cases[] = {
      {"/opt/lorvan/lorvan-gpu", "/opt/lorvan/lorvan-gpu Log.txt"},
      {"/opt/lorvan.d/lorvan-gpu", "/opt/lorvan.d/lorvan-gpu Log.txt"},
      {"/opt/lorvan/Lorvan GPU.exe", "/opt/lorvan/Lorvan GPU Log.txt"},
      {"/opt/a.b.c", "/opt/a.b Log.txt"},
      {"C:\\Lorvan\\Lorvan.exe", "C:\\Lorvan\\Lorvan Log.txt"},
  };
  for (const auto& c : cases) EXPECT_EQ(sys::LogPathFor(c.program), c.log) << c.program;
}

class LogFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and test name keep concurrent runs and tests off each other's file.
    path_ = std::filesystem::temp_directory_path() /
            ("lv_log_" + std::to_string(::getpid()) + "_" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".txt");
    std::filesystem::remove(path_);
  }
  void TearDown() override { std::filesystem::remove(path_); }

  void CreateEmpty() { std::ofstream(path_).flush(); }
  std::string Contents() {
    std::ifstream in(path_, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  std::filesystem::path path_;
};

TEST_F(LogFileTest, AppendsFormattedLinesWhenTheFileExists) {
  CreateEmpty();
  sys::LogFile log(path_.string());
  ASSERT_TRUE(log.Enabled());
  log.Printf("Display %dx%d", 640, 480);
  log.Printf("%s", "second");
  EXPECT_EQ(Contents(), "Display 640x480\nsecond\n");
}

// Whether the file exists is asked once, at construction: creating it afterwards still leaves the
// log writing nothing.
TEST_F(LogFileTest, AMissingFileAtTheStartDisablesItForGood) {
  sys::LogFile log(path_.string());
  EXPECT_FALSE(log.Enabled());
  CreateEmpty();
  log.Printf("lost");
  EXPECT_EQ(Contents(), "");
}

// A message of 2047 characters is written whole; one of 2048, through Printf or Write, is dropped
// entirely rather than cut.
TEST_F(LogFileTest, KeepsMessagesUpTo2047Characters) {
  CreateEmpty();
  sys::LogFile log(path_.string());
  std::string longest(2047, 'x');
  log.Printf("%s", longest.c_str());
  log.Printf("%s", (longest + "y").c_str());
  log.Write(longest + "z");
  EXPECT_EQ(Contents(), longest + "\n");
}

// Newline, carriage return and backslash become two-character escapes, so a backslash typed before
// n stays apart from a real newline; other control bytes, NUL included, become \x and two
// lowercase hex digits, while tab and UTF-8 bytes pass unchanged.
TEST_F(LogFileTest, WritesEveryMessageAsOneLineWithItsControlCharactersEscaped) {
  CreateEmpty();
  sys::LogFile log(path_.string());
  const struct {
    std::string text;
    const char* line;
  } cases[] = {
      {"can't play \"clip\nSetDisplay finished\n.avi\"", "can't play \"clip\\nSetDisplay finished\\n.avi\""},
      {"back\\slash and a real \\n", "back\\\\slash and a real \\\\n"},
      {"return\rescape\x1b" "bell\adelete\x7f", "return\\rescape\\x1bbell\\x07delete\\x7f"},
      {"tab\tstays, \xc3\xa9t\xc3\xa9 too", "tab\tstays, \xc3\xa9t\xc3\xa9 too"},
      {std::string("nul\0inside", 10), "nul\\x00inside"},
  };
  std::string expected;
  for (const auto& c : cases) {
    log.Write(c.text);
    expected += std::string(c.line) + "\n";
  }
  EXPECT_EQ(Contents(), expected);
}

}  // namespace
