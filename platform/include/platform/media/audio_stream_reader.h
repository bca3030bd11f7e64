#pragma once
#include <cstdint>
#include <memory>
#include <string>

namespace media {

// The stream as it is delivered: interleaved signed 16-bit samples at the
// file's own rate and channel count.
struct AudioStreamInfo {
  int sampleRate = 0;
  int channels = 0;
  int bitsPerSample = 16;
  int blockAlign = 0;  // bytes of one sample of all channels
  int64_t length = 0;  // samples per channel
};

// The first audio stream of a file, read by sample position.
class AudioStreamReader {
 public:
  virtual ~AudioStreamReader() = default;
  virtual const AudioStreamInfo& Info() const = 0;

  // Reads up to `count` samples from `first` into `out` (count × blockAlign
  // bytes); returns how many were read, fewer at the end of the stream and
  // 0 past it. A position other than where the last read ended seeks.
  virtual int64_t Read(int64_t first, int64_t count, void* out) = 0;

  // The system's reason a read of the file failed ("Input/output error"),
  // empty while every read succeeded. A failed read is never taken for the
  // end of the stream: once one failed, Read gives nothing more, and a new
  // reader may, once the file answers again.
  virtual std::string ReadFailure() const = 0;

  // Sound frames may change rate, channels or sample format inside a stream
  // (joined clips, broadcasts): each plays at its own pitch and level. Those
  // beyond what the output plays are passed over; the first of them is
  // described once, here: empty when there is none or it was told already.
  virtual std::string TakeNotice() = 0;
  virtual int64_t FramesSkipped() const = 0;
};

// Unplayable: the stream declares a rate beyond what a sound output plays
// (audio::kMinSampleRate .. kMaxSampleRate); its samples are not read, as
// buffers sized from such a rate would be out of all proportion to the file.
enum class AudioOpenResult { Opened, NoAudioStream, Unplayable, Failed };

// Opens the file's first audio stream on its own, apart from any video reader
// of the same file. `result` tells a silent file from one whose sound can't
// be played or read; when no reader is returned `error` holds the reason.
std::unique_ptr<AudioStreamReader> OpenAudioStream(const std::string& path, AudioOpenResult* result,
                                                   std::string* error);

}  // namespace media
