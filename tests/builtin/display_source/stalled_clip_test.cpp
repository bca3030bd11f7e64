// Two Display Source patches held, drawn frame after frame at the loop's
// pace as the render thread draws them: one plays a clip from a share that
// stalls, slows down or fails (the tests' own FUSE file system), the other a
// local clip.
// The local patch keeps drawing and moving while the share holds its reads,
// the shared clip holds its picture and goes on when the share answers, and
// a failed read is told by the clip's name with the system's reason.
//
// The longest frame while the share stalls is recorded (longest_frame_ms);
// LV_TEST_STALL_MS makes the stall last at least that long, for measuring.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "avi/avi_log.h"
#include "avi/clip_read_ahead.h"
#include "avi_fixture.h"
#include "display_source_fixture.h"
#include "stall_share.h"

namespace lvtest {
namespace {

using builtin::DisplaySource;
using Clock = std::chrono::steady_clock;

std::mutex g_logLock;
std::vector<std::string> g_log;
void CaptureLog(const char* line) {
  std::lock_guard hold(g_logLock);
  g_log.push_back(line);
}
bool Told(const std::string& a, const std::string& b) {
  std::lock_guard hold(g_logLock);
  return std::any_of(g_log.begin(), g_log.end(),
                     [&](const std::string& line) { return line.find(a) != line.npos && line.find(b) != line.npos; });
}

int64_t MsSince(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// Frames of distinct colours (media::testing::FrameColours) at 25 a second.
media::testing::AviFixture Clip(int width, int height, int frames) {
  media::testing::AviFixture clip;
  clip.width = width;
  clip.height = height;
  for (int i = 0; i < frames; ++i) clip.frames.push_back(media::testing::FrameColours(i));
  return clip;
}

// Which frame (modulo media::testing::kDistinctFrames) a pixel of the top
// left quadrant shows.
int FrameOf(uint32_t pixel) {
  const int red = int(pixel >> 16 & 0xFF);
  return (red - 24 + 8) / 16;
}

class StalledClip : public DisplaySourceTest {
 protected:
  void SetUp() override {
    DisplaySourceTest::SetUp();
    ASSERT_FALSE(HasFatalFailure());
    {
      std::lock_guard hold(g_logLock);
      g_log.clear();
    }
    lv::ForgetAviFileLines();
    lv::SetAviLogSink(&CaptureLog);
    std::filesystem::create_directories(folder_.File("files"));
    // Raw 320 x 240 frames: every frame is a read of its own on the share.
    media::testing::WriteFile(folder_.File("files/shared.avi"), media::testing::BuildAvi(Clip(320, 240, 100)));
    media::testing::WriteFile(folder_.File("local.avi"), media::testing::BuildAvi(Clip(8, 6, 40)));
    share_ = std::make_unique<StallShare>(folder_.File("files"), folder_.File("share"));
    if (!share_->Ready()) GTEST_SKIP() << share_->Reason();
    sharedPath_ = share_->Path("shared.avi");
    // The shared clip stretched over the whole target, the local one unscaled
    // in its middle (4..11, 3..8), drawn over it.
    shared_ = Make(sharedPath_, DisplaySource::kStretch | DisplaySource::kLooped | DisplaySource::kSustain);
    local_ = Make(folder_.File("local.avi"), DisplaySource::kLooped | DisplaySource::kSustain);
    ASSERT_TRUE(shared_->CreateDeviceObjects());
    ASSERT_TRUE(local_->CreateDeviceObjects());
    NoteOn(*shared_, 100);
    NoteOn(*local_, 100);
  }
  void TearDown() override {
    if (share_) share_->SetRules("");
    shared_.reset();
    local_.reset();
    share_.reset();
    lv::SetAviLogSink(nullptr);
    DisplaySourceTest::TearDown();
  }

  // One frame at the loop's pace (16 ms from the last one's start); the
  // frames the two patches show, and how long drawing took.
  struct Drawn {
    int shared, local;
    int64_t ms;
  };
  Drawn Draw() {
    std::this_thread::sleep_until(last_ + std::chrono::milliseconds(16));
    last_ = Clock::now();
    const std::vector<uint32_t> pixels = Frame({shared_.get(), local_.get()});
    return {FrameOf(At(pixels, 0, 0)), FrameOf(At(pixels, 5, 4)), MsSince(last_)};
  }

  // Draws until `done` holds; false after a minute.
  template <typename F>
  bool DrawUntil(F done) {
    const auto end = Clock::now() + std::chrono::minutes(1);
    while (Clock::now() < end)
      if (done(Draw())) return true;
    return false;
  }

  // Draws until the shared clip's picture has changed `times` times.
  bool SharedMoves(int times) {
    int seen = -1, changes = -1;
    return DrawUntil([&](const Drawn& d) {
      if (d.shared != seen) ++changes;
      seen = d.shared;
      return changes >= times;
    });
  }

  media::testing::ScratchFolder folder_;
  std::unique_ptr<StallShare> share_;
  std::string sharedPath_;
  std::unique_ptr<DisplaySource> shared_, local_;
  Clock::time_point last_ = Clock::now();
};

TEST_F(StalledClip, TheOtherPatchKeepsDrawingWhileTheShareStallsAndTheClipGoesOnAfter) {
  ASSERT_TRUE(SharedMoves(3)) << "the shared clip never played";
  share_->SetRules("read stall");
  ASSERT_TRUE(DrawUntil([&](const Drawn&) { return share_->Count("waiting") > 0; })) << "no read reached the share";
  const auto held = Clock::now();
  const char* wanted = std::getenv("LV_TEST_STALL_MS");
  const int64_t stallMs = wanted != nullptr ? std::atoll(wanted) : 0;

  // While the share holds the shared clip's reads: frames go on, the local
  // clip moves, and the shared one stops once the frames decoded ahead of
  // it are shown.
  int frames = 0, localChanges = 0, sharedChanges = 0, local = -1, shared = -1;
  int64_t longest = 0;
  ASSERT_TRUE(DrawUntil([&](const Drawn& d) {
    ++frames;
    longest = std::max(longest, d.ms);
    localChanges += local >= 0 && d.local != local;
    sharedChanges += shared >= 0 && d.shared != shared;
    local = d.local;
    shared = d.shared;
    return frames >= 60 && localChanges >= 8 && MsSince(held) >= stallMs;
  }));
  EXPECT_GE(share_->Count("waiting"), 1) << "the stall ended by itself";
  EXPECT_LE(sharedChanges, lv::ClipReadAhead::kFramesAhead) << "the shared clip kept moving through the stall";
  const int64_t stalledFor = MsSince(held);
  RecordProperty("stall_ms", static_cast<int>(stalledFor));
  RecordProperty("frames_during_stall", frames);
  RecordProperty("longest_frame_ms", static_cast<int>(longest));
  std::printf("stall of %lld ms: %d frames drawn, the longest %lld ms; the local clip changed %d times\n",
              static_cast<long long>(stalledFor), frames, static_cast<long long>(longest), localChanges);

  share_->SetRules("");
  EXPECT_TRUE(SharedMoves(3)) << "the shared clip did not go on";
}

// A share that answers every read 200 ms late: the shared clip plays on as
// its reads come, late, and the local one at its own pace.
TEST_F(StalledClip, ASlowShareSlowsOnlyItsOwnClip) {
  ASSERT_TRUE(SharedMoves(2)) << "the shared clip never played";
  share_->SetRules("read delay 200");
  const long delayed = share_->Count("delayed");
  int frames = 0, localChanges = 0, sharedChanges = 0, local = -1, shared = -1;
  int64_t longest = 0;
  ASSERT_TRUE(DrawUntil([&](const Drawn& d) {
    ++frames;
    longest = std::max(longest, d.ms);
    localChanges += local >= 0 && d.local != local;
    sharedChanges += shared >= 0 && d.shared != shared;
    local = d.local;
    shared = d.shared;
    return localChanges >= 8 && sharedChanges >= lv::ClipReadAhead::kFramesAhead + 2 &&
           share_->Count("delayed") >= delayed + 4;
  })) << "the clips did not both play on";
  RecordProperty("longest_frame_ms", static_cast<int>(longest));
  std::printf("reads 200 ms late: %d frames drawn, the longest %lld ms; the local clip changed %d times, the "
              "shared one %d\n",
              frames, static_cast<long long>(longest), localChanges, sharedChanges);
}

TEST_F(StalledClip, AReadErrorIsToldByTheClipsNameAndTheClipGoesOnAfter) {
  ASSERT_TRUE(SharedMoves(2)) << "the shared clip never played";
  share_->SetRules("read fail EIO");
  const auto failed = Clock::now();
  int local = -1, localChanges = 0;
  ASSERT_TRUE(DrawUntil([&](const Drawn& d) {
    localChanges += local >= 0 && d.local != local;
    local = d.local;
    return Told("can't read \"" + sharedPath_ + "\"", "Input/output error");
  })) << "the failed read was never told";
  const int64_t toldAfter = MsSince(failed);
  RecordProperty("told_after_ms", static_cast<int>(toldAfter));
  std::printf("EIO told by the clip's name %lld ms after reads began to fail\n", static_cast<long long>(toldAfter));
  share_->SetRules("");
  EXPECT_TRUE(SharedMoves(3)) << "the shared clip did not go on";
}

}  // namespace
}  // namespace lvtest
