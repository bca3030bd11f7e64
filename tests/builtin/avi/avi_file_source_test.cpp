#include "avi/avi_file_source.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "avi/avi_log.h"
#include "avi/avi_source_kind.h"
#include "avi/clip_read_ahead.h"
#include "avi_fixture.h"
#include "damaged_avi.h"
#include "encoded_clips.h"
#include "device_fixture.h"
#include "host/lorvane_host.h"
#include "platform/audio/sound_device.h"
#include "platform/media/clip_pacing.h"
#include "registry/plug_registry.h"
#include "sound_clips.h"

namespace {

using media::testing::AviFixture;
using media::testing::FrameColours;

// Lines come from the test's thread and from each clip's reader thread.
std::mutex g_logLock;
std::vector<std::string> g_logLines;
void CaptureLog(const char* line) {
  std::lock_guard hold(g_logLock);
  g_logLines.push_back(line);
}
std::vector<std::string> LogLines() {
  std::lock_guard hold(g_logLock);
  return g_logLines;
}
void ClearLog() {
  std::lock_guard hold(g_logLock);
  g_logLines.clear();
}

// A line of /proc/self/status in KiB ("VmRSS", "VmHWM"); -1 when missing.
long StatusKb(const std::string& field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind(field + ":", 0) == 0) return std::stol(line.substr(field.size() + 1));
  return -1;
}

// The highest resident memory since the last reset, counted from now on.
void ResetPeakResident() { std::ofstream("/proc/self/clear_refs") << "5"; }

// Ten frames at 25 per second, a different colour in each; with `channels`,
// a ramp of sound that tells every sample apart.
AviFixture TestClip(int width, int height, int channels = 0) {
  AviFixture f;
  f.width = width;
  f.height = height;
  for (int i = 0; i < 10; ++i) f.frames.push_back(FrameColours(i));
  f.channels = channels;
  f.sampleRate = 22050;
  for (int i = 0; i < 22050 * channels / 2; ++i) f.samples.push_back(static_cast<int16_t>(i % 20000 - 10000));
  return f;
}

class AviSource : public gfx::test::DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    host.device = device_;
    host.registry = &registry;
    host.nonPow2Supported = true;
    host.roundToNearestPow2 = false;
    lv::RegisterAviSourceKind(registry);
    ClearLog();
    lv::ForgetAviFileLines();
    lv::SetAviLogSink(&CaptureLog);
    // Each step shows the very frame of its time, as in an offline render.
    media::SetClipPacing(media::ClipPacing::Exact);
  }
  void TearDown() override {
    media::SetClipPacing(media::ClipPacing::Live);
    lv::SetAviLogSink(nullptr);
    DeviceTest::TearDown();
  }

  // Writes the clip and opens it through the host, as a plug-in would.
  std::unique_ptr<lv::AviFileSource> OpenClip(const AviFixture& clip, uint8_t powerOfTwo = 0) {
    const std::string path = folder.File("clip.Avi");
    media::testing::WriteFile(path, media::testing::BuildAvi(clip));
    lv::Source* source = host.CreateSource(path.c_str(), powerOfTwo);
    return std::unique_ptr<lv::AviFileSource>(static_cast<lv::AviFileSource*>(source));
  }

  // The texture's pixels, as the device holds them.
  media::testing::Picture TexturePicture(lv::AviFileSource& source) {
    gfx::Texture* texture = source.GetTexture();
    gfx::SurfaceDesc desc;
    texture->GetLevelDesc(0, &desc);
    media::testing::Picture picture(static_cast<int>(desc.width), static_cast<int>(desc.height));
    if (desc.usage & gfx::usage::RenderTarget) {
      gfx::Surface* level = nullptr;
      texture->GetSurfaceLevel(0, &level);
      std::vector<uint32_t> pixels = ReadBack(level);
      level->Release();
      std::memcpy(picture.bytes.data(), pixels.data(), picture.bytes.size());
    } else {
      gfx::LockedRect locked;
      EXPECT_EQ(gfx::Result::Ok, texture->LockRect(0, &locked, nullptr, gfx::lock::ReadOnly));
      for (uint32_t y = 0; y < desc.height; ++y)
        std::memcpy(picture.At(0, static_cast<int>(y)), static_cast<uint8_t*>(locked.bits) + y * locked.pitch,
                    desc.width * 4);
      texture->UnlockRect(0);
    }
    return picture;
  }

  // Which of the test colours the texture shows.
  int FrameShown(lv::AviFileSource& source) { return media::testing::ClosestFrame(TexturePicture(source)); }

  media::testing::ScratchFolder folder;
  lv::PlugRegistry registry;
  lv::LorvaneHost host{nullptr};
};

TEST(AviSourceKind, DescribesAviFiles) {
  lv::SourceDesc* kind = lv::AviFileSourceKind();
  EXPECT_STREQ(kind->GetName(), "AVIs");
  EXPECT_STREQ(kind->GetCategory(), "Video");
  EXPECT_STREQ(kind->GetDescription(), "AVI File Source");
  EXPECT_EQ(kind->GetKind(), 3);
  EXPECT_TRUE(kind->IsFileBased());
  EXPECT_TRUE(kind->IsAnimated());
  ASSERT_EQ(kind->NumExtensions(), 1);
  EXPECT_STREQ(kind->Extension(0), "AVI");
  EXPECT_EQ(kind->Extension(1), nullptr);
  EXPECT_EQ(kind->GetPrefix(), nullptr);
  std::unique_ptr<lv::Source> source(kind->Create());
  EXPECT_TRUE(*source->GetClassId() == *kind->GetClassId());
  EXPECT_TRUE(source->CanHoldNote());
  lv::SourceInfo info{};
  EXPECT_FALSE(source->GetInfo(&info));  // nothing read yet
  bool wrapped, fresh;
  EXPECT_FALSE(source->Advance(40, &wrapped, &fresh));
}

TEST(AviSourceUnits, VolumeAndPanMapToHundredthsOfADecibel) {
  struct Case {
    int32_t value, hundredths;
  };
  for (Case c : {Case{127, 0}, Case{64, -2902}, Case{1, -9113}, Case{0, -10000}, Case{300, 0}})
    EXPECT_EQ(lv::AviFileSource::VolumeToHundredthsOfDb(c.value), c.hundredths) << c.value;
  for (Case c : {Case{0, -2000}, Case{32, -500}, Case{64, 0}, Case{96, 500}, Case{127, 1937}, Case{-5, -2000}})
    EXPECT_EQ(lv::AviFileSource::PanToHundredthsOfDb(c.value), c.hundredths) << c.value;
}

TEST_F(AviSource, MissingOrDamagedFilesGiveNoSourceAndSayWhy) {
  EXPECT_EQ(host.CreateSource(folder.File("absent.avi").c_str(), 0), nullptr);
  ASSERT_EQ(LogLines().size(), 1u);
  EXPECT_NE(LogLines()[0].find("absent.avi"), std::string::npos);

  std::vector<uint8_t> bytes = media::testing::BuildAvi(TestClip(16, 8));
  bytes.resize(40);
  media::testing::WriteFile(folder.File("cut.avi"), bytes);
  EXPECT_EQ(host.CreateSource(folder.File("cut.avi").c_str(), 0), nullptr);
  EXPECT_EQ(LogLines().size(), 2u);
}

// A header declaring frames wider than any texture of the device: refused
// when opened, with the reason, before a frame is decoded at that size.
TEST_F(AviSource, FramesLargerThanTheDeviceTakesAreRefusedWhenOpened) {
  gfx::DeviceCaps caps;
  ASSERT_EQ(device_->GetDeviceCaps(&caps), gfx::Result::Ok);
  AviFixture wide = TestClip(static_cast<int>(caps.maxTextureWidth) + 16, 2);
  wide.frames.resize(2);
  media::testing::WriteFile(folder.File("wide.avi"), media::testing::BuildAvi(wide));
  EXPECT_EQ(host.CreateSource(folder.File("wide.avi").c_str(), 0), nullptr);
  ASSERT_EQ(LogLines().size(), 1u);
  EXPECT_NE(LogLines()[0].find("larger than the device's textures"), std::string::npos) << LogLines()[0];
}

TEST_F(AviSource, ShowsTheFrameOfThePlayTime) {
  auto source = OpenClip(TestClip(16, 8));
  ASSERT_TRUE(source);
  lv::SourceInfo info{};
  ASSERT_TRUE(source->GetInfo(&info));
  EXPECT_EQ(info.width, 16u);
  EXPECT_EQ(info.height, 8u);
  EXPECT_EQ(info.format, static_cast<uint32_t>(gfx::Format::A8R8G8B8));
  ASSERT_TRUE(source->Attach(100));
  EXPECT_FALSE(source->UsesStagingSurface());

  bool wrapped = true, fresh = false;
  ASSERT_TRUE(source->Advance(0, &wrapped, &fresh));
  EXPECT_TRUE(fresh);
  EXPECT_EQ(FrameShown(*source), 0);
  struct Step {
    uint32_t ms;
    int frame;
    bool fresh;
  } steps[] = {
      {100, 2, true},  // 2.5 frames, rounded: 3 decoded, the third shows
      {10, 2, false},  // 2.75 rounds to 3 still
      {60, 3, true},   // 170 ms: 4.25 -> 4
      {200, 8, true},  // 370 ms: 9.25 -> 9, every frame between decoded
  };
  for (const Step& s : steps) {
    ASSERT_TRUE(source->Advance(s.ms, &wrapped, &fresh));
    EXPECT_FALSE(wrapped) << s.ms;
    EXPECT_EQ(fresh, s.fresh) << s.ms;
    EXPECT_EQ(FrameShown(*source), s.frame) << s.ms;
  }

  // 390 ms reaches frame 10 of 10: round to the start.
  ASSERT_TRUE(source->Advance(20, &wrapped, &fresh));
  EXPECT_TRUE(wrapped);
  EXPECT_TRUE(fresh);
  EXPECT_EQ(FrameShown(*source), 0);
  ASSERT_TRUE(source->Advance(100, &wrapped, &fresh));
  EXPECT_FALSE(wrapped);
  EXPECT_EQ(FrameShown(*source), 2);

  source->Restart();
  ASSERT_TRUE(source->Advance(40, &wrapped, &fresh));
  EXPECT_TRUE(fresh);
  EXPECT_EQ(FrameShown(*source), 0);
}

TEST_F(AviSource, WithoutLoopingTheLastFrameStaysAndEveryAdvanceWraps) {
  auto source = OpenClip(TestClip(16, 8));
  ASSERT_TRUE(source);
  source->SetOption0(0);
  ASSERT_TRUE(source->Attach(100));
  bool wrapped, fresh;
  ASSERT_TRUE(source->Advance(500, &wrapped, &fresh));
  EXPECT_TRUE(wrapped);
  EXPECT_EQ(FrameShown(*source), 9);
  ASSERT_TRUE(source->Advance(40, &wrapped, &fresh));
  EXPECT_TRUE(wrapped);
  EXPECT_FALSE(fresh);
  ASSERT_TRUE(source->Advance(0, &wrapped, &fresh));  // retriggered at the end: no read past it
  EXPECT_EQ(FrameShown(*source), 9);
}

TEST_F(AviSource, TextureSizeAndTexelOffsetFollowThePowerOfTwoChoice) {
  struct Case {
    bool nonPow2;
    uint8_t option;
    uint32_t width, height;
  } cases[] = {{true, 0, 20, 12}, {true, 1, 32, 16}, {false, 0, 32, 16}};
  for (const Case& c : cases) {
    host.nonPow2Supported = c.nonPow2;
    auto source = OpenClip(TestClip(20, 12), c.option);
    ASSERT_TRUE(source);
    EXPECT_EQ(source->TextureWidth(), c.width);
    EXPECT_EQ(source->TextureHeight(), c.height);
    const float* t = source->GetTexelOffset();
    EXPECT_FLOAT_EQ(t[0], 0.5f / c.width);
    EXPECT_FLOAT_EQ(t[1], 0.5f / c.height);
    EXPECT_FLOAT_EQ(t[2], 1 + 0.5f / c.width);
    EXPECT_FLOAT_EQ(t[3], 1 + 0.5f / c.height);

    ASSERT_TRUE(source->Attach(100));
    EXPECT_EQ(source->UsesStagingSurface(), c.width != 20);
    bool wrapped, fresh;
    ASSERT_TRUE(source->Advance(100, &wrapped, &fresh));
    EXPECT_EQ(FrameShown(*source), 2) << c.width;
    source->Detach();
    EXPECT_EQ(source->GetTexture(), nullptr);
  }
}

// A damaged header's rate and length can ask one Advance for thousands of
// frames or more: the source decodes a few at most, and the picture shows
// the frame of the play time (the last, where the play time passes the
// frames the file holds).
TEST_F(AviSource, AHeadersRateAndLengthCannotMakeOneStepDecodeThousands) {
  AviFixture clip = TestClip(16, 8);
  clip.rate = 1000000;  // frames per second
  std::vector<uint8_t> bytes = media::testing::BuildAvi(clip);
  const auto strh = std::search(bytes.begin(), bytes.end(), "strh", "strh" + 4);
  ASSERT_NE(strh, bytes.end());
  const uint32_t length = 1000000000;  // a billion frames, where the file holds ten
  std::memcpy(&*(strh + 8 + 32), &length, 4);
  media::testing::WriteFile(folder.File("long.avi"), bytes);
  std::unique_ptr<lv::Source> opened(host.CreateSource(folder.File("long.avi").c_str(), 0));
  ASSERT_TRUE(opened);
  auto& source = static_cast<lv::AviFileSource&>(*opened);
  ASSERT_TRUE(source.Attach(1));
  bool wrapped, fresh;
  ASSERT_TRUE(source.Advance(0, &wrapped, &fresh));
  EXPECT_EQ(FrameShown(source), 0);
  const int64_t before = source.FramesDecoded();
  ASSERT_TRUE(source.Advance(16, &wrapped, &fresh));  // frame 16000 by the header
  EXPECT_LE(source.FramesDecoded() - before, 16);
  EXPECT_TRUE(fresh);
  EXPECT_EQ(FrameShown(source), 9);
}

// 1080p frames behind one key frame, under a header claiming 72,500 frames
// a second: 40 ms asks for 2,900 frames, and a file with one key frame can
// only be decoded on. The reader goes on to the frame of the time decoding
// each packet about once (never from the start again), the step shows it,
// and the rate is told once.
TEST_F(AviSource, AHeadersRateCostsBoundedDecodeWorkEvenWithOneKeyFrame) {
  const std::string path = folder.File("fast.avi");
  media::testing::SoundClipRecipe recipe;
  recipe.videoEncoder = "mpeg4";
  recipe.pixelFormat = AV_PIX_FMT_YUV420P;
  recipe.width = 1920;
  recipe.height = 1080;
  recipe.frames = 60;
  recipe.keyFrameEvery = 600;
  ASSERT_EQ(media::testing::WriteSoundClip(path, recipe), "");
  std::vector<uint8_t> bytes;
  {
    std::ifstream in(path, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  const auto strh = std::search(bytes.begin(), bytes.end(), "strh", "strh" + 4);
  ASSERT_NE(strh, bytes.end());
  const uint32_t scale = 1, rate = 72500;
  std::memcpy(&*(strh + 8 + 20), &scale, 4);
  std::memcpy(&*(strh + 8 + 24), &rate, 4);
  media::testing::WriteFile(path, bytes);

  std::unique_ptr<lv::Source> again(host.CreateSource(path.c_str(), 0));
  ASSERT_TRUE(again);
  again.reset();
  std::unique_ptr<lv::Source> opened(host.CreateSource(path.c_str(), 0));
  ASSERT_TRUE(opened);
  ASSERT_EQ(LogLines().size(), 1u);
  EXPECT_NE(LogLines()[0].find("claims 72500 frames a second, beyond what any camera writes"), std::string::npos)
      << LogLines()[0];
  auto& source = static_cast<lv::AviFileSource&>(*opened);
  source.SetOption0(0);
  source.Restart();
  source.SetVolume(100);
  source.SetPan(64);
  ASSERT_TRUE(source.Attach(100));
  bool wrapped, fresh;
  ASSERT_TRUE(source.Advance(0, &wrapped, &fresh));
  EXPECT_EQ(FrameShown(source), 0);
  ASSERT_TRUE(source.Advance(40, &wrapped, &fresh));
  EXPECT_TRUE(wrapped);  // past the 60 frames the file holds
  EXPECT_TRUE(fresh);
  EXPECT_EQ(FrameShown(source), 59 % media::testing::kDistinctFrames);
  RecordProperty("packets_decoded_to_the_last_frame", static_cast<int>(source.FramesDecoded()));
  EXPECT_LE(source.FramesDecoded(), 60 + lv::ClipReadAhead::kDecodeOnFrames);
}


// H.264 clips where a seek lands on packets that give no picture: the first
// key frame overwritten (nothing decodes until the next one), or an index
// calling every frame a key frame under a rate that makes every step seek.
// The picture moves on over the steps, the decode work stays within a few
// times the file's packets, and the damage is told once.
struct LyingClip {
  const char* name;
  int frames;
  int keyFrameEvery;
  uint32_t rate;
  bool overwriteFirstKeyFrame;
  bool indexEveryFrameAsKey;
};

TEST_F(AviSource, AClipWhoseKeyFramesOrIndexLieDecodesInBoundedWorkAndPlaysOn) {
  if (!avcodec_find_encoder_by_name("libx264")) GTEST_SKIP() << "this FFmpeg has no H.264 encoder";
  const LyingClip cases[] = {
      {"first_key_frame_overwritten", 240, 200, 25, true, false},
      {"every_frame_indexed_as_key", 600, 250, 1000, false, true},
  };
  for (const LyingClip& c : cases) {
    SCOPED_TRACE(c.name);
    ClearLog();
    const std::string path = folder.File(std::string(c.name) + ".avi");
    media::testing::SoundClipRecipe recipe;
    recipe.videoEncoder = "libx264";
    recipe.pixelFormat = AV_PIX_FMT_YUV420P;
    recipe.width = 64;
    recipe.height = 48;
    recipe.frames = c.frames;
    recipe.keyFrameEvery = c.keyFrameEvery;
    ASSERT_EQ(media::testing::WriteSoundClip(path, recipe), "");
    std::vector<uint8_t> bytes = media::testing::ReadBytes(path);
    const std::vector<media::testing::VideoChunk> chunks = media::testing::VideoChunks(bytes);
    ASSERT_EQ(chunks.size(), static_cast<size_t>(c.frames));
    ASSERT_TRUE(media::testing::IndexedAsKey(bytes, chunks[0]));
    ASSERT_FALSE(media::testing::IndexedAsKey(bytes, chunks[1]));
    // Past its start code, so that FFmpeg still finds the stream's format.
    if (c.overwriteFirstKeyFrame) media::testing::OverwriteChunk(bytes, chunks[0], 4);
    if (c.indexEveryFrameAsKey) media::testing::IndexEveryFrameAsKey(bytes);
    ASSERT_TRUE(media::testing::SetStreamRate(bytes, c.rate));
    media::testing::WriteFile(path, bytes);

    std::unique_ptr<lv::Source> opened(host.CreateSource(path.c_str(), 0));
    ASSERT_TRUE(opened) << (LogLines().empty() ? "" : LogLines().back());
    auto& source = static_cast<lv::AviFileSource&>(*opened);
    source.SetOption0(0);
    ASSERT_TRUE(source.Attach(100));
    bool wrapped = false, fresh = false;
    ASSERT_TRUE(source.Advance(0, &wrapped, &fresh));
    // The frames shown, one entry each time the picture changes.
    std::vector<int> shown;
    if (fresh) shown.push_back(FrameShown(source));
    const int steps = static_cast<int>(int64_t{c.frames} * 1000 / c.rate / 40) + 10;
    for (int step = 0; step < steps; ++step) {
      ASSERT_TRUE(source.Advance(40, &wrapped, &fresh));
      if (!fresh) continue;
      const int frame = FrameShown(source);
      if (shown.empty() || shown.back() != frame) shown.push_back(frame);
    }
    RecordProperty(std::string(c.name) + "_packets_decoded", static_cast<int>(source.FramesDecoded()));
    EXPECT_LE(source.FramesDecoded(), 3 * c.frames);
    EXPECT_GE(shown.size(), 4u) << "the picture stood still";
    const std::vector<std::string> lines = LogLines();
    const auto told = std::count_if(lines.begin(), lines.end(), [](const std::string& line) {
      return line.find("its index or key frames are damaged") != std::string::npos;
    });
    EXPECT_EQ(told, 1) << (LogLines().empty() ? "" : LogLines().back());
  }
}

// An MP4 named .avi is refused with its reason once, however often a patch
// tries it again, until the file changes.
TEST_F(AviSource, AFilesRefusalIsLoggedOnceUntilItChanges) {
  const std::string path = folder.File("clip.avi");
  media::testing::SoundClipRecipe mp4;
  mp4.muxer = "mp4";
  mp4.videoEncoder = "mpeg4";
  mp4.pixelFormat = AV_PIX_FMT_YUV420P;
  mp4.frames = 3;
  ASSERT_EQ(media::testing::WriteSoundClip(path, mp4), "");
  for (int i = 0; i < 5; ++i) EXPECT_EQ(host.CreateSource(path.c_str(), 0), nullptr);
  ASSERT_EQ(LogLines().size(), 1u);
  EXPECT_NE(LogLines()[0].find("is not an AVI file"), std::string::npos) << LogLines()[0];

  mp4.frames = 5;
  ASSERT_EQ(media::testing::WriteSoundClip(path, mp4), "");
  for (int i = 0; i < 3; ++i) EXPECT_EQ(host.CreateSource(path.c_str(), 0), nullptr);
  EXPECT_EQ(LogLines().size(), 2u);

  std::remove(path.c_str());
  for (int i = 0; i < 3; ++i) EXPECT_EQ(host.CreateSource(path.c_str(), 0), nullptr);
  EXPECT_EQ(LogLines().size(), 3u);
}

TEST_F(AviSource, ReleasingDeviceObjectsClosesTheFile) {
  auto source = OpenClip(TestClip(16, 8));
  ASSERT_TRUE(source);
  ASSERT_TRUE(source->Attach(1));
  source->ReleaseDeviceObjects();
  EXPECT_EQ(source->GetTexture(), nullptr);
  lv::SourceInfo info{};
  EXPECT_FALSE(source->GetInfo(&info));
  EXPECT_FALSE(source->Attach(1));
}

TEST_F(AviSource, SilentFileOnlyStoresVolumeAndPan) {
  audio::NullSoundDevice sound(22050);
  host.directSound = &sound;
  auto source = OpenClip(TestClip(16, 8));
  ASSERT_TRUE(source);
  source->SetVolume(64);
  source->SetPan(0);
  ASSERT_TRUE(source->Attach(1));
  EXPECT_EQ(source->GetSoundBuffer(), nullptr);
}

TEST_F(AviSource, NoSoundDeviceLeavesTheClipSilentButPlaying) {
  auto source = OpenClip(TestClip(16, 8, 1));
  ASSERT_TRUE(source);
  ASSERT_TRUE(source->Attach(1));
  EXPECT_EQ(source->GetSoundBuffer(), nullptr);
  bool wrapped, fresh;
  EXPECT_TRUE(source->Advance(100, &wrapped, &fresh));
}

class AviSourceOfCommonEncoder : public AviSource,
                                  public ::testing::WithParamInterface<media::testing::ClipRecipe> {};

// What the texture shows is FFmpeg's own decode of the frame of the play
// time, byte for byte, whatever the codec and however the lock's rows lie.
TEST_P(AviSourceOfCommonEncoder, TextureHoldsTheDecodedFrameOfThePlayTime) {
  const std::string path = folder.File("clip.avi");
  std::string failure = media::testing::WriteClip(path, GetParam());
  ASSERT_TRUE(failure.empty()) << failure;
  const std::vector<media::testing::Frame> expected = media::testing::DecodeClip(path);
  ASSERT_EQ(expected.size(), static_cast<size_t>(media::testing::kClipFrames));
  std::unique_ptr<lv::Source> source(host.CreateSource(path.c_str(), 0));
  ASSERT_TRUE(source);
  auto& avi = static_cast<lv::AviFileSource&>(*source);
  ASSERT_TRUE(avi.Attach(100));
  ASSERT_FALSE(avi.UsesStagingSurface());
  auto shown = [&] {
    media::testing::Picture picture = TexturePicture(avi);
    for (size_t a = 3; a < picture.bytes.size(); a += 4) picture.bytes[a] = 255;  // X8 stored as it came
    return picture.bytes;
  };
  bool wrapped, fresh;
  ASSERT_TRUE(avi.Advance(0, &wrapped, &fresh));
  EXPECT_TRUE(shown() == expected[0]);
  // 25 frames a second: after t ms the frame shown is round(t / 40) - 1.
  struct Step {
    uint32_t ms;
    int frame;
  } steps[] = {{100, 2}, {40, 3}, {400, 13}, {40, 14}, {500, 26}, {90, 28}, {30, 0}};  // the last wraps
  for (const Step& step : steps) {
    ASSERT_TRUE(avi.Advance(step.ms, &wrapped, &fresh));
    EXPECT_TRUE(shown() == expected[step.frame]) << "frame " << step.frame;
  }
}

INSTANTIATE_TEST_SUITE_P(Avi, AviSourceOfCommonEncoder, ::testing::ValuesIn(media::testing::CommonClips()),
                         [](const auto& param) { return std::string(param.param.name); });

class AviSound : public AviSource {
 protected:
  // The next `frames` samples the null device plays, as 16-bit values.
  std::vector<int> Play(uint32_t frames) {
    std::vector<float> out(2 * frames);
    sound.Render(out.data(), frames);
    std::vector<int> left(frames);
    for (uint32_t i = 0; i < frames; ++i) left[i] = static_cast<int>(std::lround(out[2 * i] * 32768));
    return left;
  }
  // The clip's half second of sound, round and round.
  static int Ramp(int64_t sample) { return static_cast<int>(sample % 11025 - 10000); }

  audio::NullSoundDevice sound{22050};
};

TEST_F(AviSound, StreamsTheSoundInStepWithThePictureWithVolumeAndPan) {
  host.directSound = &sound;
  auto source = OpenClip(TestClip(16, 8, 1));
  ASSERT_TRUE(source);
  source->SetVolume(64);
  ASSERT_TRUE(source->Attach(1));
  audio::SoundBuffer* buffer = source->GetSoundBuffer();
  ASSERT_NE(buffer, nullptr);
  EXPECT_EQ(buffer->Size(), 2u * 5512 * 2);  // two quarter seconds
  EXPECT_TRUE(buffer->IsPlaying());
  EXPECT_EQ(buffer->GetVolume(), -2902);
  source->SetVolume(127);
  source->SetPan(96);
  EXPECT_EQ(buffer->GetVolume(), 0);
  EXPECT_EQ(buffer->GetPan(), 500);
  source->SetPan(64);

  // Forty 25 ms frames take the sound a second on, round the ring four
  // times and the half-second clip twice; what plays is the clip's own
  // sound sample by sample.
  bool wrapped, fresh;
  int64_t played = 0;
  for (int frame = 0; frame < 40; ++frame) {
    ASSERT_TRUE(source->Advance(25, &wrapped, &fresh));
    std::vector<int> heard = Play(551);
    for (int i = 0; i < 551; ++i, ++played) ASSERT_EQ(heard[i], Ramp(played)) << played;
  }
}

TEST_F(AviSound, RestartPlaysFromTheStartAndLoopOffStopsAtTheEnd) {
  host.directSound = &sound;
  auto source = OpenClip(TestClip(16, 8, 1));
  ASSERT_TRUE(source);
  ASSERT_TRUE(source->Attach(1));
  bool wrapped, fresh;
  ASSERT_TRUE(source->Advance(100, &wrapped, &fresh));
  Play(2205);
  source->Restart();
  std::vector<int> heard = Play(100);
  for (int i = 0; i < 100; ++i) ASSERT_EQ(heard[i], Ramp(i)) << i;

  source->SetOption0(0);
  ASSERT_TRUE(source->Advance(500, &wrapped, &fresh));
  EXPECT_TRUE(wrapped);
  EXPECT_FALSE(source->GetSoundBuffer()->IsPlaying());
  source->Detach();
  EXPECT_EQ(source->GetSoundBuffer(), nullptr);
}

// A header declaring a sound rate near 2^31 (as damaged or hostile files
// do) must not size buffers from it: the picture plays, silently, with the
// reason logged, and resident memory stays within a few megabytes.
TEST_F(AviSound, ARateBeyondTheOutputPlaysThePictureSilentlyInBoundedMemory) {
  host.directSound = &sound;
  struct Case {
    int channels;
    int rate;
  } cases[] = {{8, 2147483647}, {2, 722599935}, {1, 200001}, {2, 99}, {6, 22050}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.channels) + " channels at " + std::to_string(c.rate) + " Hz");
    AviFixture clip = TestClip(16, 8, c.channels);
    clip.sampleRate = c.rate;
    ClearLog();
    ResetPeakResident();
    const long before = StatusKb("VmRSS");
    auto source = OpenClip(clip);
    ASSERT_TRUE(source);
    ASSERT_TRUE(source->Attach(1));
    EXPECT_EQ(source->GetSoundBuffer(), nullptr);
    bool wrapped, fresh;
    ASSERT_TRUE(source->Advance(100, &wrapped, &fresh));
    EXPECT_EQ(FrameShown(*source), 2);
    source.reset();
    const long grownKb = StatusKb("VmHWM") - before;
    RecordProperty("peak_growth_kb_" + std::to_string(c.channels) + "ch_" + std::to_string(c.rate), grownKb);
    EXPECT_LT(grownKb, 32 * 1024);
    ASSERT_EQ(LogLines().size(), 1u);
    EXPECT_NE(LogLines()[0].find("its sound (" + std::to_string(c.channels) + " channels at " +
                                 std::to_string(c.rate) + " Hz) is beyond what the sound output plays"),
              std::string::npos)
        << LogLines()[0];
    EXPECT_NE(LogLines()[0].find("playing silently"), std::string::npos) << LogLines()[0];
  }
  // The bounds themselves still play.
  AviFixture stereo = TestClip(16, 8, 2);
  stereo.sampleRate = static_cast<int>(audio::kMaxSampleRate);
  auto source = OpenClip(stereo);
  ASSERT_TRUE(source);
  ASSERT_TRUE(source->Attach(1));
  ASSERT_NE(source->GetSoundBuffer(), nullptr);
  EXPECT_EQ(source->GetSoundBuffer()->Size(), 2u * (audio::kMaxSampleRate / 4) * 4);
}

// Two clips joined with their packets copied, as performers join them: MP3
// sound stereo at 44.1 kHz (0.3 s) then mono at 8 kHz (2 s), pictures of
// two sizes and pixel formats. Started as a showing plug-in starts it, the second part plays
// at its own pitch and level, and its pictures show at the clip's size.
TEST_F(AviSound, AJoinedClipPlaysItsSecondPartAtItsOwnPitch) {
  if (!avcodec_find_encoder_by_name("libmp3lame")) GTEST_SKIP() << "this FFmpeg has no MP3 encoder";
  const std::string first = folder.File("first.avi"), second = folder.File("second.avi"),
                    joined = folder.File("joined.avi");
  media::testing::SoundClipRecipe one{"libmp3lame", 44100, 2, 440, 0.3};
  media::testing::SoundClipRecipe two{"libmp3lame", 8000, 1, 600, 2};
  two.width = 48;
  two.height = 36;
  two.pixelFormat = AV_PIX_FMT_YUVJ422P;
  ASSERT_EQ(media::testing::WriteSoundClip(first, one), "");
  ASSERT_EQ(media::testing::WriteSoundClip(second, two), "");
  ASSERT_EQ(media::testing::JoinClips(joined, {first, second}), "");

  audio::NullSoundDevice output(44100);
  host.directSound = &output;
  std::unique_ptr<lv::Source> opened(host.CreateSource(joined.c_str(), 0));
  ASSERT_TRUE(opened);
  auto& source = static_cast<lv::AviFileSource&>(*opened);
  source.Restart();
  source.SetVolume(127);
  source.SetPan(64);
  ASSERT_TRUE(source.Attach(127));
  ASSERT_NE(source.GetSoundBuffer(), nullptr);
  bool wrapped, fresh;
  ASSERT_TRUE(source.Advance(0, &wrapped, &fresh));
  // 1.4 s in 40 ms steps, the output taking what each step wrote.
  std::vector<int16_t> heard;
  std::vector<float> mixed(2 * 1764);
  for (int step = 0; step < 35; ++step) {
    ASSERT_TRUE(source.Advance(40, &wrapped, &fresh));
    output.Render(mixed.data(), 1764);
    for (float v : mixed) heard.push_back(static_cast<int16_t>(std::lround(std::clamp(v, -1.0f, 1.0f) * 32767)));
  }
  // A picture of the second part, whole at the clip's size.
  const media::testing::Picture shown = TexturePicture(source);
  EXPECT_LT(media::testing::QuadrantDifference(shown, FrameColours(media::testing::ClosestFrame(shown)), 8), 24);
  auto window = [&](double from, double to) {
    return std::vector<int16_t>(heard.begin() + 2 * static_cast<size_t>(from * 44100),
                                heard.begin() + 2 * static_cast<size_t>(to * 44100));
  };
  const std::vector<int16_t> firstPart = window(0.15, 0.3), secondPart = window(0.7, 1.3);
  for (int channel = 0; channel < 2; ++channel) {
    SCOPED_TRACE("channel " + std::to_string(channel));
    EXPECT_NEAR(media::testing::ToneFrequency(firstPart, 2, channel, 44100), 440, 440 * 0.02);
    EXPECT_NEAR(media::testing::ToneFrequency(secondPart, 2, channel, 44100), 600, 600 * 0.02);
    EXPECT_NEAR(media::testing::PeakLevel(secondPart, 2, channel), media::testing::kToneLevel, 0.12);
  }
  EXPECT_TRUE(LogLines().empty()) << LogLines()[0];
}

// A FLAC sound turning from 196 kHz to 7 Hz and back: the 7 Hz frames are
// passed over with one line (however often the clip is started), the rest
// plays at its pitch, and nothing is sized from the 7 Hz frames' claims.
TEST_F(AviSound, ASoundWhoseRateChangesMidStreamPlaysInBoundedMemory) {
  const std::string fast = folder.File("fast.avi"), slow = folder.File("slow.avi"),
                    joined = folder.File("joined.avi");
  ASSERT_EQ(media::testing::WriteSoundClip(fast, {"flac", 196000, 2, 1000, 0.3}), "");
  media::testing::SoundClipRecipe slowRecipe{"flac", 7, 1, 1, 200};
  slowRecipe.frames = 4;
  ASSERT_EQ(media::testing::WriteSoundClip(slow, slowRecipe), "");
  ASSERT_EQ(media::testing::JoinClips(joined, {fast, slow, fast}), "");

  audio::NullSoundDevice output(44100);
  host.directSound = &output;
  ResetPeakResident();
  const long before = StatusKb("VmRSS");
  std::vector<float> mixed(2 * 1764);
  for (int note = 0; note < 3; ++note) {
    std::unique_ptr<lv::Source> opened(host.CreateSource(joined.c_str(), 0));
    ASSERT_TRUE(opened);
    auto& source = static_cast<lv::AviFileSource&>(*opened);
    source.Restart();
    ASSERT_TRUE(source.Attach(127));
    ASSERT_NE(source.GetSoundBuffer(), nullptr);
    bool wrapped, fresh;
    ASSERT_TRUE(source.Advance(0, &wrapped, &fresh));
    std::vector<int16_t> heard;
    for (int step = 0; step < 25; ++step) {
      ASSERT_TRUE(source.Advance(40, &wrapped, &fresh));
      output.Render(mixed.data(), 1764);
      for (float v : mixed) heard.push_back(static_cast<int16_t>(std::lround(std::clamp(v, -1.0f, 1.0f) * 32767)));
    }
    const std::vector<int16_t> tone(heard.begin() + 2 * 4410, heard.begin() + 2 * 11025);
    EXPECT_NEAR(media::testing::ToneFrequency(tone, 2, 0, 44100), 1000, 1000 * 0.02);
  }
  const long grownKb = StatusKb("VmHWM") - before;
  RecordProperty("peak_growth_kb", grownKb);
  EXPECT_LT(grownKb, 64 * 1024);
  ASSERT_EQ(LogLines().size(), 1u);
  EXPECT_NE(LogLines()[0].find("passed over (the first: 1 channels at 7 Hz"), std::string::npos) << LogLines()[0];
}

}  // namespace
