// A capture recording on a disk that fills, or a folder that is read-only:
// the performer hears of the first failed write at once, the show goes on,
// and every end keeps the whole records written before the failure at the
// chosen name, saying how long they last.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "capture/capture_recording.h"
#include "capture_test_support.h"
#include "performer/performer.h"
#include "refusing_folders.h"

namespace lvtest {
namespace {

std::atomic<uint32_t> clockMs{0};
uint32_t TestClock() { return clockMs.load(); }

constexpr uint32_t kStartMs = 5000;
constexpr uint32_t kPassMs = 100;

// Pass i plays one note at kStartMs + i * kPassMs, then its frame's spectrum
// follows: the records the recording is made of, in order.
CaptureBytes ExpectedRecords(int passes) {
  CaptureBytes bytes;
  for (int i = 0; i < passes; ++i)
    bytes.Event(Message(0x90, static_cast<uint8_t>(i % 128), 100), kStartMs + uint32_t(i) * kPassMs)
        .Spectrum(static_cast<float>(i));
  return bytes;
}

// Records a show of `passes` passes, then ends the recording by its stop
// button or by the program's end.
lv::RecordingKept RecordShow(lv::Performer& performer, FakeAudio& audio, const std::string& target,
                            ReportsSeen& reports, int passes, bool byProgramEnd) {
  clockMs = kStartMs;
  EXPECT_EQ(lv::StartCaptureRecording(performer, target, &reports), lv::RecordStart::Started);
  for (int i = 0; i < passes; ++i) {
    clockMs = kStartMs + uint32_t(i) * kPassMs;
    performer.PushMidi({Message(0x90, static_cast<uint8_t>(i % 128), 100), 0});
    audio.Fill(static_cast<float>(i));
    performer.RunPass();
  }
  EXPECT_EQ(performer.State(), lv::Recording) << "the show stopped";
  lv::RecordingKept kept;
  if (byProgramEnd) {
    performer.FinishRecording(&kept);
  } else {
    kept = lv::StopCaptureRecording(performer);
    EXPECT_EQ(performer.State(), lv::Live);
  }
  return kept;
}

class CaptureDiskFullTest : public ::testing::Test {
 protected:
  void SetUp() override {
    performer.SetAudioInput(&audio);
    performer.SetCaptureAudio(&audio);
    performer.SetChannelMask(0xFFFF);
    performer.SetState(lv::Live);
  }
  void TearDown() override { performer.CloseCaptureFile(); }

  lv::Performer performer{&TestClock};
  FakeAudio audio;
  ReportsSeen reports;
};

TEST_F(CaptureDiskFullTest, ARecordingThatFillsTheDiskKeepsEveryWholeRecordAtItsName) {
  for (bool byProgramEnd : {false, true}) {
    SCOPED_TRACE(byProgramEnd ? "ended by the program's end" : "ended by the stop button");
    SmallTmpfs disk(1 << 20);
    LV_NEED_SMALL_DISK(disk);
    ReportsSeen seen;
    const std::string target = disk / "Scène 1.midicap";
    // Room for about twelve and a half passes of the forty played.
    disk.FillLeaving(12 * 4106 + 2000);
    const size_t room = disk.FreeBytes();
    const lv::RecordingKept kept = RecordShow(performer, audio, target, seen, 40, byProgramEnd);

    // Every whole record written before the failure, and no part of one:
    // the event of the last pass kept, without its spectrum.
    const std::vector<uint8_t> file = ReadBytes(target);
    const std::vector<uint8_t> all = ExpectedRecords(40).bytes;
    ASSERT_LE(file.size(), room);
    EXPECT_GT(file.size() + lv::kCaptureSpectrumRecordBytes, room) << "stopped before the disk was full";
    EXPECT_TRUE(std::equal(file.begin(), file.end(), all.begin()));
    const size_t pass = lv::kCaptureEventRecordBytes + lv::kCaptureSpectrumRecordBytes;
    EXPECT_EQ(file.size() % pass, lv::kCaptureEventRecordBytes);
    const size_t lastPass = file.size() / pass;
    ASSERT_GE(lastPass, 10u);
    ASSERT_LE(lastPass, 13u);
    EXPECT_FALSE(std::filesystem::exists(disk / "Scène 1.partial.midicap"));

    const std::string seconds = "1." + std::to_string(lastPass - 10);
    const std::vector<lv::RecordingKept> failures = seen.Failures();
    ASSERT_EQ(failures.size(), 1u) << "the first failed write is told, once";
    EXPECT_TRUE(failures[0].diskFull);
    EXPECT_EQ(lv::RecordingTroubleButtonText(failures[0]), "Disk full: kept " + seconds + " s - Press to stop");

    EXPECT_EQ(kept.path, target);
    EXPECT_DOUBLE_EQ(kept.seconds, double(lastPass * kPassMs) / 1000.0);
    EXPECT_FALSE(kept.Whole());
    EXPECT_EQ(lv::RecordingEndText(kept), "The disk filled " + seconds + " seconds into the recording. Those " +
                                              seconds + " seconds were kept in \"" + target +
                                              "\"; what followed was not recorded.");
  }
}

TEST_F(CaptureDiskFullTest, ARecordingOnAFullDiskLeavesAnEarlierFileAtTheName) {
  SmallTmpfs disk(256 << 10);
  LV_NEED_SMALL_DISK(disk);
  const std::string target = disk / "show.midicap";
  CaptureBytes{}.Event(Message(0xF8), 1).Save(target);
  disk.FillLeaving(0);
  const lv::RecordingKept kept = RecordShow(performer, audio, target, reports, 3, false);
  EXPECT_EQ(reports.Failures().size(), 1u);
  EXPECT_EQ(ReadBytes(target), CaptureBytes{}.Event(Message(0xF8), 1).bytes);
  EXPECT_FALSE(std::filesystem::exists(disk / "show.partial.midicap"));
  EXPECT_EQ(lv::RecordingEndText(kept), "The disk filled before anything was recorded: nothing was kept.");
}

TEST_F(CaptureDiskFullTest, AWholeRecordingSaysNothingAndAReadOnlyFolderRefusesToStart) {
  SmallTmpfs disk(1 << 20);
  LV_NEED_SMALL_DISK(disk);
  const std::string target = disk / "show.midicap";
  const lv::RecordingKept kept = RecordShow(performer, audio, target, reports, 5, false);
  EXPECT_TRUE(reports.Failures().empty());
  EXPECT_TRUE(kept.Whole());
  EXPECT_EQ(lv::RecordingEndText(kept), "");
  EXPECT_EQ(ReadBytes(target), ExpectedRecords(5).bytes);

  ASSERT_TRUE(disk.MakeReadOnly());
  EXPECT_EQ(lv::StartCaptureRecording(performer, disk / "other.midicap", &reports), lv::RecordStart::FileError);
  EXPECT_EQ(performer.State(), lv::Live);
  EXPECT_EQ(ReadBytes(target), ExpectedRecords(5).bytes);
}

}  // namespace
}  // namespace lvtest
