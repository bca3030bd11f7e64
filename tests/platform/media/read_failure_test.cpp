// Readers whose file fails mid-read, on the tests' own FUSE share: a failed
// read is told apart from the end of the file, with the system's reason,
// and nothing past it is taken for the file's last frame or its end.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "avi_fixture.h"
#include "platform/media/audio_stream_reader.h"
#include "platform/media/video_stream_reader.h"
#include "stall_share.h"

namespace media {
namespace {

using testing::AviFixture;
using testing::FrameColours;

class ReadFailure : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(folder_.File("files"));
    // Raw 160 x 120 frames and a second of sound: the readers need the
    // file again every frame.
    AviFixture clip;
    clip.width = 160;
    clip.height = 120;
    for (int i = 0; i < 25; ++i) clip.frames.push_back(FrameColours(i));
    clip.channels = 1;
    for (int i = 0; i < clip.sampleRate; ++i) clip.samples.push_back(static_cast<int16_t>(i % 20000 - 10000));
    testing::WriteFile(folder_.File("files/clip.avi"), testing::BuildAvi(clip));
    share_ = std::make_unique<lvtest::StallShare>(folder_.File("files"), folder_.File("share"));
    if (!share_->Ready()) GTEST_SKIP() << share_->Reason();
    path_ = share_->Path("clip.avi");
  }

  testing::ScratchFolder folder_;
  std::unique_ptr<lvtest::StallShare> share_;
  std::string path_;
};

TEST_F(ReadFailure, AVideoReadThatFailsIsNeverTheEndOfTheFile) {
  struct Case {
    const char* rule;
    const char* reason;
  } cases[] = {{"read fail EIO", "Input/output error"}, {"read fail ENOTCONN", "Transport endpoint is not connected"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rule);
    share_->SetRules("");
    std::string error;
    auto reader = OpenVideoStream(path_, &error);
    ASSERT_TRUE(reader) << error;
    std::vector<uint8_t> pixels(160 * 120 * 4);
    ASSERT_EQ(reader->ReadFrameWithin(0, 100, pixels.data(), 160 * 4), 0);
    EXPECT_EQ(reader->ReadFailure(), "");
    share_->SetRules(c.rule);
    int64_t index = 1;
    int64_t got = 0;
    for (; index < 25; ++index) {
      got = reader->ReadFrameWithin(index, 100, pixels.data(), 160 * 4);
      if (got != index) break;
    }
    EXPECT_LT(index, 25) << "every frame was read through the failure";
    EXPECT_EQ(got, VideoStreamReader::kReadFailed);
    EXPECT_EQ(reader->ReadFailure(), c.reason);
    // It stays failed, even for a frame it read before.
    EXPECT_EQ(reader->ReadFrameWithin(0, 100, pixels.data(), 160 * 4), VideoStreamReader::kReadFailed);

    EXPECT_FALSE(OpenVideoStream(path_, &error));
    EXPECT_NE(error.find(c.reason), std::string::npos) << "\"" << error << "\"";
  }
}

TEST_F(ReadFailure, ASoundReadThatFailsIsNeverTheEndOfTheStream) {
  AudioOpenResult result;
  std::string error;
  auto reader = OpenAudioStream(path_, &result, &error);
  ASSERT_TRUE(reader) << error;
  const int64_t length = reader->Info().length;
  std::vector<int16_t> samples(static_cast<size_t>(length));
  ASSERT_EQ(reader->Read(0, 100, samples.data()), 100);
  share_->SetRules("read fail EIO");
  int64_t at = 100;
  while (at < length) {
    const int64_t got = reader->Read(at, 2205, samples.data());
    if (got == 0) break;
    at += got;
  }
  EXPECT_LT(at, length) << "the whole sound was read through the failure";
  EXPECT_EQ(reader->ReadFailure(), "Input/output error");
  share_->SetRules("");
  EXPECT_EQ(reader->Read(0, 100, samples.data()), 0) << "a failed reader gives nothing more";
}

}  // namespace
}  // namespace media
