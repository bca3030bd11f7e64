#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>

#include "avi_fixture.h"
#include "sound_clips.h"
#include "platform/media/audio_stream_reader.h"
#include "platform/media/video_stream_reader.h"

namespace media {
namespace {

using testing::AviFixture;
using testing::BuildAvi;
using testing::FrameColours;
using testing::ScratchFolder;

// One second of stereo: 441 Hz on the left, 882 Hz on the right, beside 25
// frames of video, in chunks of 2205 samples.
AviFixture ToneFixture() {
  AviFixture f;
  for (int i = 0; i < 25; ++i) f.frames.push_back(FrameColours(i));
  f.sampleRate = 22050;
  f.channels = 2;
  for (int n = 0; n < 22050; ++n) {
    double t = n / 22050.0;
    f.samples.push_back(static_cast<int16_t>(std::lround(12000 * std::sin(2 * M_PI * 441 * t))));
    f.samples.push_back(static_cast<int16_t>(std::lround(9000 * std::sin(2 * M_PI * 882 * t))));
  }
  return f;
}

class AudioStreamReaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fixture_ = ToneFixture();
    path_ = folder_.File("tone.avi");
    testing::WriteFile(path_, BuildAvi(fixture_));
  }

  std::vector<int16_t> Expected(int64_t first, int64_t count) const {
    return std::vector<int16_t>(fixture_.samples.begin() + first * 2, fixture_.samples.begin() + (first + count) * 2);
  }

  ScratchFolder folder_;
  AviFixture fixture_;
  std::string path_;
};

TEST_F(AudioStreamReaderTest, ReadsTheToneBackSampleForSample) {
  AudioOpenResult result;
  std::string error;
  auto audio = OpenAudioStream(path_, &result, &error);
  ASSERT_TRUE(audio) << error;
  EXPECT_EQ(result, AudioOpenResult::Opened);
  EXPECT_EQ(audio->Info().sampleRate, 22050);
  EXPECT_EQ(audio->Info().channels, 2);
  EXPECT_EQ(audio->Info().bitsPerSample, 16);
  EXPECT_EQ(audio->Info().blockAlign, 4);
  EXPECT_EQ(audio->Info().length, 22050);

  std::vector<int16_t> all(22050 * 2);
  EXPECT_EQ(audio->Read(0, 22050, all.data()), 22050);
  EXPECT_EQ(all, fixture_.samples);
}

// Reads at any position, across chunk boundaries, backwards and at the end;
// the video reader of the same file does not disturb the audio position.
TEST_F(AudioStreamReaderTest, ReadsAtAnyPositionBesideTheVideo) {
  auto audio = OpenAudioStream(path_, nullptr, nullptr);
  auto video = OpenVideoStream(path_, nullptr);
  ASSERT_TRUE(audio && video);
  testing::Picture picture(video->Info().width, video->Info().height);
  struct Case {
    int64_t first, count, expected;
  } cases[] = {
      {10000, 500, 500}, {10500, 5000, 5000}, {2204, 3, 3}, {0, 10, 10},
      {22000, 100, 50},  {22050, 10, 0},      {-1, 10, 0},  {4410, 2205, 2205},
  };
  int frame = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.first);
    ASSERT_TRUE(video->ReadFrame(frame++ % 25, picture.bytes.data(), picture.stride));
    std::vector<int16_t> got(c.count * 2, 0x7777);
    ASSERT_EQ(audio->Read(c.first, c.count, got.data()), c.expected);
    got.resize(c.expected * 2);
    if (c.expected > 0) {
      EXPECT_EQ(got, Expected(c.first, c.expected));
    }
  }
}

TEST_F(AudioStreamReaderTest, TellsASilentFileFromABrokenOne) {
  AviFixture silent;
  silent.frames = {FrameColours(0)};
  const std::string silentPath = folder_.File("silent.avi");
  testing::WriteFile(silentPath, BuildAvi(silent));
  AudioOpenResult result = AudioOpenResult::Opened;
  EXPECT_FALSE(OpenAudioStream(silentPath, &result, nullptr));
  EXPECT_EQ(result, AudioOpenResult::NoAudioStream);

  std::string error;
  EXPECT_FALSE(OpenAudioStream(folder_.File("missing.avi"), &result, &error));
  EXPECT_EQ(result, AudioOpenResult::Failed);
  EXPECT_FALSE(error.empty());

  AviFixture badFormat = ToneFixture();
  badFormat.sampleRate = 0;
  const std::string badPath = folder_.File("bad.avi");
  testing::WriteFile(badPath, BuildAvi(badFormat));
  EXPECT_FALSE(OpenAudioStream(badPath, &result, &error));
  EXPECT_NE(result, AudioOpenResult::Opened);

  // A rate no sound output plays: the stream is named unplayable, unread.
  AviFixture hostile = ToneFixture();
  hostile.channels = 8;
  hostile.sampleRate = 2147483647;
  const std::string hostilePath = folder_.File("hostile.avi");
  testing::WriteFile(hostilePath, BuildAvi(hostile));
  EXPECT_FALSE(OpenAudioStream(hostilePath, &result, &error));
  EXPECT_EQ(result, AudioOpenResult::Unplayable);
  EXPECT_NE(error.find("8 channels at 2147483647 Hz"), std::string::npos) << error;
}

// Every sample of the stream from the start, read as the AVI source reads:
// in quarter seconds, until the reader gives no more.
std::vector<int16_t> ReadAll(AudioStreamReader& audio) {
  const AudioStreamInfo& info = audio.Info();
  const int64_t chunk = std::max(1, info.sampleRate / 4);
  std::vector<int16_t> all, part(static_cast<size_t>(chunk) * info.channels);
  for (int64_t at = 0;;) {
    const int64_t got = audio.Read(at, chunk, part.data());
    if (got <= 0) break;
    all.insert(all.end(), part.begin(), part.begin() + got * info.channels);
    at += got;
  }
  return all;
}

std::vector<int16_t> Window(const std::vector<int16_t>& all, const AudioStreamInfo& info, double from, double to) {
  const auto at = [&](double seconds) {
    return std::min(all.size(), static_cast<size_t>(seconds * info.sampleRate) * info.channels);
  };
  return std::vector<int16_t>(all.begin() + at(from), all.begin() + at(to));
}

struct JoinedSound {
  const char* name;
  testing::SoundClipRecipe first, second;
};

void PrintTo(const JoinedSound& c, std::ostream* out) { *out << c.name; }

class JoinedSoundTest : public ::testing::TestWithParam<JoinedSound> {};

// Clips joined with their packets copied keep the first part's format in the
// stream's header while the later part's frames have their own rate and
// channels: each part plays at its own pitch and level, read whole.
TEST_P(JoinedSoundTest, EachPartPlaysAtItsOwnPitchAndLevel) {
  const JoinedSound& c = GetParam();
  for (const char* encoder : {c.first.soundEncoder, c.second.soundEncoder})
    if (!avcodec_find_encoder_by_name(encoder)) GTEST_SKIP() << "this FFmpeg has no " << encoder << " encoder";
  ScratchFolder folder;
  const std::string first = folder.File("first.avi"), second = folder.File("second.avi"),
                    joined = folder.File("joined.avi");
  ASSERT_EQ(testing::WriteSoundClip(first, c.first), "");
  ASSERT_EQ(testing::WriteSoundClip(second, c.second), "");
  ASSERT_EQ(testing::JoinClips(joined, {first, second}), "");

  std::string error;
  auto audio = OpenAudioStream(joined, nullptr, &error);
  ASSERT_TRUE(audio) << error;
  const AudioStreamInfo& info = audio->Info();
  EXPECT_EQ(info.sampleRate, c.first.rate);
  EXPECT_EQ(info.channels, c.first.channels);
  const std::vector<int16_t> all = ReadAll(*audio);
  // Codecs' delays (the MP3 encoder's is a tenth of a second of silence
  // before each part) and the joint blur the edges: each part is measured
  // well inside it.
  const double start2 = c.first.seconds + 0.3;
  const double length = static_cast<double>(all.size()) / info.channels / info.sampleRate;
  ASSERT_GE(length, start2 + 0.3) << "the second part is missing";
  const std::vector<int16_t> one = Window(all, info, 0.05, c.first.seconds - 0.05);
  const std::vector<int16_t> two = Window(all, info, start2, std::min(length, start2 + 0.5));
  for (int channel = 0; channel < info.channels; ++channel) {
    SCOPED_TRACE("channel " + std::to_string(channel));
    EXPECT_NEAR(testing::ToneFrequency(one, info.channels, channel, info.sampleRate), c.first.tone,
                c.first.tone * 0.02);
    EXPECT_NEAR(testing::ToneFrequency(two, info.channels, channel, info.sampleRate), c.second.tone,
                c.second.tone * 0.02);
    EXPECT_NEAR(testing::PeakLevel(two, info.channels, channel), testing::kToneLevel, 0.12);
  }
  EXPECT_EQ(audio->FramesSkipped(), 0);
  EXPECT_EQ(audio->TakeNotice(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Media, JoinedSoundTest,
    ::testing::Values(
        JoinedSound{"mp3_stereo_44100_then_mono_8000", {"libmp3lame", 44100, 2, 440, 0.3}, {"libmp3lame", 8000, 1, 600, 2}},
        JoinedSound{"flac_stereo_48000_then_mono_22050", {"flac", 48000, 2, 440, 0.4}, {"flac", 22050, 1, 1000, 1}},
        JoinedSound{"flac_rate_44100_then_11025", {"flac", 44100, 1, 440, 0.4}, {"flac", 11025, 1, 700, 1}},
        JoinedSound{"ac3_stereo_then_5_1", {"ac3", 48000, 2, 440, 0.4}, {"ac3", 48000, 6, 1000, 1}}),
    [](const auto& param) { return std::string(param.param.name); });

// A line of /proc/self/status in KiB ("VmRSS", "VmHWM"); -1 when missing.
long StatusKb(const std::string& field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind(field + ":", 0) == 0) return std::stol(line.substr(field.size() + 1));
  return -1;
}

// A part whose rate lies beyond what the output plays (7 Hz after 196 kHz)
// is passed over, told once, and sizes nothing: read from the start, and
// read from anywhere, where a seek may land on its frames first.
TEST(JoinedSoundBeyondTheOutput, IsPassedOverAndToldOnce) {
  ScratchFolder folder;
  const std::string first = folder.File("first.avi"), second = folder.File("second.avi"),
                    joined = folder.File("joined.avi");
  ASSERT_EQ(testing::WriteSoundClip(first, {"flac", 196000, 2, 1000, 0.3}), "");
  testing::SoundClipRecipe slow{"flac", 7, 1, 1, 200};
  slow.frames = 4;
  ASSERT_EQ(testing::WriteSoundClip(second, slow), "");
  ASSERT_EQ(testing::JoinClips(joined, {first, second, first}), "");
  std::string error;
  auto audio = OpenAudioStream(joined, nullptr, &error);
  ASSERT_TRUE(audio) << error;
  ASSERT_EQ(audio->Info().sampleRate, 196000);
  const std::vector<int16_t> all = ReadAll(*audio);
  EXPECT_GT(audio->FramesSkipped(), 0);
  const std::string notice = audio->TakeNotice();
  EXPECT_NE(notice.find("1 channels at 7 Hz"), std::string::npos) << notice;
  EXPECT_EQ(audio->TakeNotice(), "");
  // Both playable parts, nothing of the other.
  EXPECT_GE(all.size(), static_cast<size_t>(2 * 0.25 * 196000 * 2));
  EXPECT_LE(all.size(), static_cast<size_t>(2 * 0.3 * 196000 * 2 + 196000));

  std::ofstream("/proc/self/clear_refs") << "5";  // the peak from here on
  const long before = StatusKb("VmRSS");
  std::vector<int16_t> some(2 * 1000);
  for (int64_t at = 0; at < audio->Info().length; at += 1000) audio->Read(at, 1000, some.data());
  const long grownKb = StatusKb("VmHWM") - before;
  RecordProperty("peak_growth_kb", grownKb);
  EXPECT_LT(grownKb, 16 * 1024);
}

}  // namespace
}  // namespace media
