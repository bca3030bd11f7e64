// A clip read and decoded ahead on a thread of its own: exact takes give the
// very frames and samples FFmpeg decodes, through seeks, restarts and loops;
// live takes never wait; a file that stalls holds the clip, one that fails is
// told once by name with the system's reason, and either goes on when the
// file answers. Files made by FFmpeg's encoders; the stalling and failing
// share is the tests' own FUSE file system.
#include "avi/clip_read_ahead.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "avi/avi_log.h"
#include "encoded_clips.h"
#include "platform/media/audio_stream_reader.h"
#include "platform/media/clip_pacing.h"
#include "sound_clips.h"
#include "stall_share.h"

namespace {

using lv::ClipReadAhead;
using Clock = std::chrono::steady_clock;

std::mutex g_logLock;
std::vector<std::string> g_log;
void CaptureLog(const char* line) {
  std::lock_guard hold(g_logLock);
  g_log.push_back(line);
}

// How many lines hold every one of `parts`.
int Told(std::initializer_list<std::string> parts) {
  std::lock_guard hold(g_logLock);
  return static_cast<int>(std::count_if(g_log.begin(), g_log.end(), [&](const std::string& line) {
    return std::all_of(parts.begin(), parts.end(),
                       [&](const std::string& part) { return line.find(part) != line.npos; });
  }));
}

// Polls `done` until it holds; false after a minute (a hung test, not a timing).
template <typename F>
bool WaitUntil(F done) {
  const auto end = Clock::now() + std::chrono::seconds(60);
  while (!done()) {
    if (Clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

class ClipReadAheadTest : public testing::Test {
 protected:
  void SetUp() override {
    {
      std::lock_guard hold(g_logLock);
      g_log.clear();
    }
    lv::ForgetAviFileLines();
    lv::SetAviLogSink(&CaptureLog);
  }
  void TearDown() override {
    media::SetClipPacing(media::ClipPacing::Live);
    ClipReadAhead::SetQuietMsForTests(ClipReadAhead::kQuietMs);
  }

  // A clip with B-frames (its frames come out of the decoder reordered) and
  // sound, and FFmpeg's own decode of its frames.
  void MakeClip(const std::string& path) {
    media::testing::ClipRecipe recipe{"mpeg4_bf2_sound", "mpeg4", AV_PIX_FMT_YUV420P, 2, 12, true};
    ASSERT_EQ(media::testing::WriteClip(path, recipe), "");
    expected_ = media::testing::DecodeClip(path);
    ASSERT_EQ(expected_.size(), size_t{media::testing::kClipFrames});
  }

  std::unique_ptr<ClipReadAhead> Open(const std::string& path, bool withSound = false) {
    std::string error;
    auto video = media::OpenVideoStream(path, &error);
    EXPECT_TRUE(video) << error;
    if (!video) return nullptr;
    std::unique_ptr<media::AudioStreamReader> audio;
    if (withSound) {
      media::AudioOpenResult result;
      audio = media::OpenAudioStream(path, &result, &error);
      EXPECT_TRUE(audio) << error;
    }
    return std::make_unique<ClipReadAhead>(path, std::move(video), std::move(audio), "damaged");
  }

  bool IsFrame(const ClipReadAhead::Picture& picture, int64_t index) {
    return picture.index == index && picture.pixels == expected_[static_cast<size_t>(index)];
  }

  media::testing::ScratchFolder folder_;
  std::vector<media::testing::Frame> expected_;
};

// Exact takes, as an offline render makes them: each is FFmpeg's decode of
// its own frame, in order, skipping ahead, far ahead, back (a seek), back to
// the start (a restart or a loop) and past the end (the last stands).
TEST_F(ClipReadAheadTest, ExactTakesGiveTheFrameOfTheirIndexThroughSeeksAndLoops) {
  const std::string path = folder_.File("clip.avi");
  MakeClip(path);
  media::SetClipPacing(media::ClipPacing::Exact);
  auto ahead = Open(path);
  ASSERT_TRUE(ahead);
  for (int64_t index : {0, 1, 2, 4, 9, 28, 29, 3, 0, 1, 24, 0, 5}) {
    ClipReadAhead::Picture picture;
    ASSERT_TRUE(ahead->TakeFrame(index, ClipReadAhead::Wait::kForIt, &picture)) << index;
    EXPECT_TRUE(IsFrame(picture, index)) << "frame " << index << " gave " << picture.index;
    ahead->GiveBack(std::move(picture));
  }
  // What was taken is used up: a later wish that no new frame answers yet
  // gives nothing (live), and the frame taken last comes again only from a
  // seek back to it.
  ClipReadAhead::Picture picture;
  media::SetClipPacing(media::ClipPacing::Live);
  ASSERT_TRUE(WaitUntil([&] { return ahead->TakeFrame(7, ClipReadAhead::Wait::kNever, &picture); }));
  ahead->GiveBack(std::move(picture));
  EXPECT_FALSE(ahead->TakeFrame(7, ClipReadAhead::Wait::kNever, &picture));
  media::SetClipPacing(media::ClipPacing::Exact);
  ASSERT_TRUE(ahead->TakeFrame(5, ClipReadAhead::Wait::kForIt, &picture));
  EXPECT_TRUE(IsFrame(picture, 5));
}

// Live takes never wait: each gives the newest frame decoded by then at or
// before the one asked for (FFmpeg's decode of that frame) or nothing, and
// the picture reaches the frame asked for.
TEST_F(ClipReadAheadTest, LiveTakesGiveTheNewestDecodedAndCatchUp) {
  const std::string path = folder_.File("clip.avi");
  MakeClip(path);
  auto ahead = Open(path);
  ASSERT_TRUE(ahead);
  int64_t shown = -1;
  for (int64_t wish : {3, 10, 29}) {
    ASSERT_TRUE(WaitUntil([&] {
      ClipReadAhead::Picture picture;
      if (ahead->TakeFrame(wish, ClipReadAhead::Wait::kNever, &picture)) {
        EXPECT_GT(picture.index, shown);
        EXPECT_LE(picture.index, wish);
        EXPECT_TRUE(IsFrame(picture, picture.index)) << picture.index;
        shown = picture.index;
        ahead->GiveBack(std::move(picture));
      }
      return shown == wish;
    })) << "frame " << wish << " never came";
  }
}

// The sound read ahead is the stream's own, sample for sample, read on, from
// the start again (at once, from what was kept of it) and from elsewhere.
TEST_F(ClipReadAheadTest, SoundTakesGiveTheStreamsOwnSamples) {
  const std::string path = folder_.File("tone.avi");
  ASSERT_EQ(media::testing::WriteSoundClip(path, {"pcm_s16le", 22050, 2, 440, 1.0}), "");
  media::AudioOpenResult result;
  std::string error;
  auto reference = media::OpenAudioStream(path, &result, &error);
  ASSERT_TRUE(reference) << error;
  const int64_t length = reference->Info().length;
  std::vector<int16_t> all(static_cast<size_t>(length * 2));
  ASSERT_EQ(reference->Read(0, length, all.data()), length);

  auto ahead = Open(path, true);
  ASSERT_TRUE(ahead);
  media::SetClipPacing(media::ClipPacing::Exact);
  struct Take {
    int64_t first, count;
  };
  for (Take take : {Take{0, 1000}, Take{1000, 5000}, Take{6000, 4000}, Take{0, 300}, Take{300, 9000},
                    Take{15000, 2000}, Take{length - 500, 2000}}) {
    std::vector<int16_t> got(static_cast<size_t>(take.count * 2), 0);
    const int64_t count = ahead->TakeSound(take.first, take.count, got.data(), true);
    const int64_t expectedCount = std::min(take.count, length - take.first);
    ASSERT_EQ(count, expectedCount) << take.first;
    EXPECT_TRUE(std::equal(got.begin(), got.begin() + count * 2, all.begin() + take.first * 2)) << take.first;
  }
}

// A share for the clip, skipped with the reason where FUSE is not to be had.
class ClipOnAShare : public ClipReadAheadTest {
 protected:
  void SetUp() override {
    ClipReadAheadTest::SetUp();
    std::filesystem::create_directories(folder_.File("files"));
    MakeClip(folder_.File("files/clip.avi"));
    share_ = std::make_unique<lvtest::StallShare>(folder_.File("files"), folder_.File("share"));
    if (!share_->Ready()) GTEST_SKIP() << share_->Reason();
    path_ = share_->Path("clip.avi");
  }
  void TearDown() override {
    if (share_) share_->SetRules("");
    share_.reset();
    ClipReadAheadTest::TearDown();
  }

  // Live takes of `wish` until frame `wish` itself came.
  bool CatchUp(ClipReadAhead& ahead, int64_t wish) {
    return WaitUntil([&] {
      ClipReadAhead::Picture picture;
      const bool got = ahead.TakeFrame(wish, ClipReadAhead::Wait::kNever, &picture);
      const int64_t index = picture.index;
      if (got) ahead.GiveBack(std::move(picture));
      return got && index == wish;
    });
  }

  // Takes frames on and round again until the reader needs the file and the
  // share holds it there: what it read before may hold many frames.
  void HoldTheReader(ClipReadAhead& ahead) {
    ClipReadAhead::Picture picture;
    ASSERT_TRUE(WaitUntil([&, wish = int64_t{0}]() mutable {
      wish = (wish + 1) % media::testing::kClipFrames;
      if (ahead.TakeFrame(wish, ClipReadAhead::Wait::kNever, &picture)) ahead.GiveBack(std::move(picture));
      return share_->Count("waiting") > 0;
    })) << "no read reached the share";
  }

  std::unique_ptr<lvtest::StallShare> share_;
  std::string path_;
};

// While the share holds every read, takes keep answering (the stall is let
// go only after them, so a take that waited would hang the test); the file
// is told once by name when it has not answered for the quiet time, again
// when it answers, and the clip then goes on. A read-ahead closed while its
// reader is held does not wait for it.
TEST_F(ClipOnAShare, AStalledFileHoldsTheClipWhileTakesGoOnAndItPlaysOnAfter) {
  auto ahead = Open(path_);
  ASSERT_TRUE(ahead);
  ASSERT_TRUE(CatchUp(*ahead, 2));

  share_->SetRules("read stall");
  ClipReadAhead::Picture picture;
  HoldTheReader(*ahead);
  // Quiet soon, from here on only: a loaded machine makes calls that take a
  // while without a stall.
  ClipReadAhead::SetQuietMsForTests(300);
  ASSERT_TRUE(WaitUntil([&] {
    if (ahead->TakeFrame(29, ClipReadAhead::Wait::kNever, &picture)) ahead->GiveBack(std::move(picture));
    return Told({"\"" + path_ + "\" has not answered"}) > 0;
  })) << "the stalled file was never told";
  for (int i = 0; i < 20; ++i)
    if (ahead->TakeFrame(29, ClipReadAhead::Wait::kNever, &picture)) ahead->GiveBack(std::move(picture));
  EXPECT_EQ(Told({"has not answered"}), 1);
  EXPECT_GE(share_->Count("waiting"), 1);  // still held, and the takes answered

  ClipReadAhead::SetQuietMsForTests(ClipReadAhead::kQuietMs);
  share_->SetRules("");
  ASSERT_TRUE(CatchUp(*ahead, 29));
  EXPECT_TRUE(WaitUntil([&] { return Told({"\"" + path_ + "\" answers again"}) == 1; }));
  EXPECT_EQ(Told({"has not answered"}), 1);
}

TEST_F(ClipOnAShare, ClosingWhileTheReaderIsHeldDoesNotWaitForTheFile) {
  auto ahead = Open(path_);
  ASSERT_TRUE(ahead);
  ASSERT_TRUE(CatchUp(*ahead, 1));
  share_->SetRules("read stall");
  HoldTheReader(*ahead);
  // The stall stands until after the close: a close that waited for the
  // reader would never return.
  ahead.reset();
  EXPECT_GE(share_->Count("waiting"), 1);
  share_->SetRules("");
  // The reader, let go, ends by itself.
  EXPECT_TRUE(WaitUntil([&] { return share_->Count("waiting") == 0; }));
}

// An offline render's takes wait for their very frame while the file
// answers, and not for a file held in one call for most of the quiet time:
// that is told by name, and the render goes on with the picture before.
TEST_F(ClipOnAShare, ExactTakesDoNotWaitForAFileThatDoesNotAnswer) {
  auto ahead = Open(path_);
  ASSERT_TRUE(ahead);
  ASSERT_TRUE(CatchUp(*ahead, 1));
  share_->SetRules("read stall");
  HoldTheReader(*ahead);
  ClipReadAhead::SetQuietMsForTests(600);
  media::SetClipPacing(media::ClipPacing::Exact);
  // The stall stands until after the takes: one that waited would hang.
  ClipReadAhead::Picture picture;
  for (int64_t wish : {20, 21, 22})
    if (ahead->TakeFrame(wish, ClipReadAhead::Wait::kForIt, &picture)) ahead->GiveBack(std::move(picture));
  EXPECT_GE(share_->Count("waiting"), 1);
  EXPECT_EQ(Told({"\"" + path_ + "\" has not answered", "the render goes on"}), 1);

  ClipReadAhead::SetQuietMsForTests(ClipReadAhead::kQuietMs);
  share_->SetRules("");
  ASSERT_TRUE(ahead->TakeFrame(29, ClipReadAhead::Wait::kForIt, &picture));
  EXPECT_TRUE(IsFrame(picture, 29));
}

// A read that fails mid-clip (EIO from a disk, ENOTCONN from a share whose
// server went away) is told once, naming the file and the system's reason,
// however often it is tried again, and the clip plays on once reads succeed.
TEST_F(ClipOnAShare, AFailedReadIsToldOnceByNameAndTriedAgainUntilItSucceeds) {
  struct Case {
    const char* rule;
    const char* reason;
  } cases[] = {{"read fail EIO", "Input/output error"}, {"read fail ENOTCONN", "Transport endpoint is not connected"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rule);
    lv::ForgetAviFileLines();
    auto ahead = Open(path_);
    ASSERT_TRUE(ahead);
    ASSERT_TRUE(CatchUp(*ahead, 1));
    share_->SetRules(c.rule);
    const auto failedAt = Clock::now();
    ClipReadAhead::Picture picture;
    ASSERT_TRUE(WaitUntil([&] {
      if (ahead->TakeFrame(29, ClipReadAhead::Wait::kNever, &picture)) ahead->GiveBack(std::move(picture));
      return Told({"can't read \"" + path_ + "\"", c.reason}) > 0;
    }));
    const auto toldAfter = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - failedAt);
    RecordProperty(std::string("told_after_ms_") + c.reason, static_cast<int>(toldAfter.count()));
    // Tried again, at least three times more, and told no more.
    const long failed = share_->Count("failed");
    ASSERT_TRUE(WaitUntil([&] { return share_->Count("failed") >= failed + 3; }));
    EXPECT_EQ(Told({"can't read \"" + path_ + "\""}), 1);

    share_->SetRules("");
    ASSERT_TRUE(CatchUp(*ahead, 29)) << "the clip did not go on";
    EXPECT_EQ(Told({"\"" + path_ + "\" reads again"}), 1);
    std::lock_guard hold(g_logLock);
    g_log.clear();
  }
}

}  // namespace
