// A capture recording onto a disk that stops answering: the records go
// through the recording's own writer, so the passes and the MIDI input never
// wait on it. Past the queue the recording stops and says what it kept; its
// stop button and the program's end are answered whatever the disk does, and
// the writer left behind writes the queued records once the disk answers.
// The disk is a pipe nobody reads until the test says so; the writing
// process left behind holds its end until then.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "capture/capture_recording.h"
#include "capture/capture_writer.h"
#include "capture_test_support.h"
#include "performer/performer.h"

namespace lvtest {
namespace {

std::atomic<uint32_t> clockMs{0};
uint32_t TestClock() { return clockMs.load(); }

constexpr uint32_t kStartMs = 1000;
constexpr uint32_t kPassMs = 100;
constexpr size_t kPassBytes = lv::kCaptureEventRecordBytes + lv::kCaptureSpectrumRecordBytes;

// The disk: the pipe's far end, read only once the disk answers.
class StalledDisk {
 public:
  StalledDisk() {
    std::signal(SIGPIPE, SIG_IGN);
    int ends[2];
    EXPECT_EQ(::pipe2(ends, O_CLOEXEC), 0);
    readEnd = ends[0];
    writeEnd = ends[1];
    ::fcntl(writeEnd, F_SETPIPE_SZ, 4096);
  }
  ~StalledDisk() {
    if (readEnd >= 0) ::close(readEnd);
  }
  // Reads everything the writer sends until it closes its end.
  std::vector<uint8_t> Answer() {
    std::vector<uint8_t> bytes;
    uint8_t chunk[65536];
    for (;;) {
      const ssize_t got = ::read(readEnd, chunk, sizeof chunk);
      if (got > 0) {
        bytes.insert(bytes.end(), chunk, chunk + got);
        continue;
      }
      if (got < 0 && errno == EINTR) continue;
      return bytes;
    }
  }

  int readEnd = -1;
  int writeEnd = -1;
};

bool EndsWithAWholeRecord(const std::vector<uint8_t>& bytes) {
  size_t at = 0;
  while (at < bytes.size())
    at += bytes[at] == lv::kCaptureEventRecord ? lv::kCaptureEventRecordBytes : lv::kCaptureSpectrumRecordBytes;
  return at == bytes.size();
}

TEST(CaptureStall, ADiskThatStopsAnsweringNeverHoldsTheShowAndEveryEndIsAnswered) {
  for (bool byProgramEnd : {false, true}) {
    SCOPED_TRACE(byProgramEnd ? "ended by the program's end" : "ended by the stop button");
    ScratchFolder folder;
    StalledDisk disk;
    FakeAudio audio;
    ReportsSeen reports;
    lv::Performer performer(&TestClock);
    performer.SetAudioInput(&audio);
    performer.SetChannelMask(0xFFFF);
    performer.SetState(lv::Live);

    clockMs = kStartMs;
    const std::string target = folder / "show.midicap";
    const std::string temp = folder / "show.partial.midicap";
    // Twenty passes fit in the queue; the disk takes less than one.
    lv::CaptureWriter::Limits limits;
    limits.queueBytes = 20 * kPassBytes + 100;
    limits.closeWaitMs = 100;
    ASSERT_TRUE(performer.StartRecording(
        lv::CaptureWriter::Adopt(disk.writeEnd, target, temp, &TestClock, &reports, limits)));

    CaptureBytes played;
    constexpr int kPasses = 100;
    for (int i = 0; i < kPasses; ++i) {
      clockMs = kStartMs + uint32_t(i) * kPassMs;
      const uint32_t message = Message(0x90, static_cast<uint8_t>(i), 100);
      performer.PushMidi({message, 0});
      audio.Fill(static_cast<float>(i));
      performer.RunPass();
      played.Event(message, clockMs).Spectrum(static_cast<float>(i));
    }
    // Every pass ran; the recording stopped once its queue was full, told
    // once, and the show goes on in the recording state.
    EXPECT_EQ(performer.State(), lv::Recording);
    EXPECT_EQ(audio.passes.load(), kPasses);
    const std::vector<lv::RecordingKept> failures = reports.Failures();
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].failure, "the disk stopped answering");
    EXPECT_EQ(lv::RecordingTroubleButtonText(failures[0]).rfind("Write failed: kept ", 0), 0u);

    lv::RecordingKept kept;
    if (byProgramEnd) {
      EXPECT_FALSE(performer.FinishRecording(&kept));
    } else {
      kept = lv::StopCaptureRecording(performer);
      EXPECT_EQ(performer.State(), lv::Live);
      performer.RunPass();
    }
    // The disk still holds the writer: what it took is said, under the name
    // it lies at, and nothing was moved to the target.
    EXPECT_FALSE(kept.Whole());
    EXPECT_EQ(kept.failure, "the disk stopped answering");
    EXPECT_LE(kept.seconds, failures[0].seconds + 0.001);
    if (!kept.path.empty()) {
      EXPECT_EQ(kept.path, temp);
    }
    EXPECT_FALSE(std::filesystem::exists(target));

    // The disk answers: the writing left behind writes every record queued
    // before the queue was full (and those on their way to it), whole, and
    // ends; nothing played after the queue was full is there.
    const std::vector<uint8_t> written = disk.Answer();
    // At least the queue's worth (its own bookkeeping takes a little of it).
    ASSERT_GE(written.size(), 19 * kPassBytes);
    ASSERT_LT(written.size(), played.bytes.size());
    EXPECT_TRUE(std::equal(written.begin(), written.end(), played.bytes.begin()));
    EXPECT_TRUE(EndsWithAWholeRecord(written));
  }
}

TEST(CaptureStall, ADiskThatAnswersLateWithinTheQueueKeepsTheWholeRecording) {
  ScratchFolder folder;
  StalledDisk disk;
  FakeAudio audio;
  ReportsSeen reports;
  lv::Performer performer(&TestClock);
  performer.SetAudioInput(&audio);
  performer.SetChannelMask(0xFFFF);
  performer.SetState(lv::Live);
  clockMs = kStartMs;
  const std::string target = folder / "show.midicap";
  const std::string temp = folder / "show.partial.midicap";
  CaptureBytes{}.Save(temp);
  lv::CaptureWriter::Limits limits;
  limits.closeWaitMs = 60000;
  ASSERT_TRUE(performer.StartRecording(
      lv::CaptureWriter::Adopt(disk.writeEnd, target, temp, &TestClock, &reports, limits)));
  CaptureBytes played;
  for (int i = 0; i < 30; ++i) {
    clockMs = kStartMs + uint32_t(i) * kPassMs;
    performer.PushMidi({Message(0x80, static_cast<uint8_t>(i)), 0});
    audio.Fill(static_cast<float>(i));
    performer.RunPass();
    played.Event(Message(0x80, static_cast<uint8_t>(i)), clockMs).Spectrum(static_cast<float>(i));
  }
  // The disk answers while the stop waits for it.
  std::vector<uint8_t> written;
  std::thread answer([&] { written = disk.Answer(); });
  const lv::RecordingKept kept = lv::StopCaptureRecording(performer);
  answer.join();
  EXPECT_TRUE(reports.Failures().empty());
  EXPECT_TRUE(kept.Whole()) << kept.failure;
  EXPECT_EQ(kept.path, target);
  EXPECT_DOUBLE_EQ(kept.seconds, 29 * kPassMs / 1000.0);
  EXPECT_EQ(written, played.bytes);
}

}  // namespace
}  // namespace lvtest
