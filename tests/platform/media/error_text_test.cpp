// FFmpeg's reasons are the system's text whole, in the performer's language
// too: these cases run again under ja_JP.UTF-8, where the text of ENOENT
// takes 66 bytes.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "ffmpeg_support.h"

namespace media::ffmpeg {
namespace {

TEST(FfmpegErrorText, IsTheSystemsTextWhole) {
  for (int error : {ENOENT, EACCES, EISDIR, ENOSPC}) {
    EXPECT_EQ(ErrorText(AVERROR(error)), std::string(std::strerror(error))) << error;
  }
}

}  // namespace
}  // namespace media::ffmpeg
