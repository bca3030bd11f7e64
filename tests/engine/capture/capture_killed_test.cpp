// A program killed while it records: the recording's writing process
// outlives it, writes what it was given and leaves it under the temporary
// name, never replacing the file that was at the chosen one.
#include <gtest/gtest.h>

#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "capture/capture_writer.h"
#include "capture_test_support.h"

namespace lvtest {
namespace {

uint32_t Clock() { return 1000; }

TEST(CaptureKilled, ARecordingWhoseProgramWentAwayStaysUnderItsTemporaryName) {
  ScratchFolder folder;
  const std::string target = folder / "show.midicap";
  CaptureBytes{}.Event(Message(0xF8), 1).Save(target);
  // The writing process, orphaned, comes back to this process to be reaped.
  ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
  const pid_t program = ::fork();
  ASSERT_GE(program, 0);
  if (program == 0) {
    std::string error;
    std::unique_ptr<lv::CaptureWriter> writer = lv::CaptureWriter::Create(target, &error, &Clock);
    if (writer == nullptr) ::_exit(2);
    for (int i = 0; i < 50; ++i) writer->WriteEvent({Message(0x90, uint8_t(i), 100), uint32_t(i)});
    // Gone without a word, as a killed program is: the queue is not waited for.
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(program, &status, 0), program);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  // Every process it left is waited for.
  while (::waitpid(-1, &status, 0) > 0 || errno == EINTR) {
  }
  ::prctl(PR_SET_CHILD_SUBREAPER, 0);

  EXPECT_EQ(ReadBytes(target), CaptureBytes{}.Event(Message(0xF8), 1).bytes);
  ASSERT_TRUE(std::filesystem::exists(folder / "show.partial.midicap"));
  const std::vector<uint32_t> kept = RecordedMessages(folder / "show.partial.midicap");
  // A prefix of what was played: the queue may not have reached the process.
  ASSERT_LE(kept.size(), 50u);
  for (size_t i = 0; i < kept.size(); ++i) EXPECT_EQ(kept[i], Message(0x90, uint8_t(i), 100));
}

}  // namespace
}  // namespace lvtest
