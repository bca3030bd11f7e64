#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "platform/media/video_encoders.h"
#include "platform/media/video_format.h"

namespace media {

struct VideoFileFormat {
  int width = 0;
  int height = 0;
  Rational frameRate{30000, 1001};
};

// A compressed video file being written. Frames go in top row first and are
// stored upright. The file is built under a temporary name beside the target
// and moved to the target by Close, so an abandoned file never replaces what
// was there. Room on the disk is kept ahead of the file for its index: a
// disk that fills stops the frames, and the ones before are kept as a file
// that players read.
class VideoFileWriter {
 public:
  virtual ~VideoFileWriter() = default;

  // One frame of exactly the file's width and height; `stride` is the
  // distance in bytes from one row to the next (the lock's pitch).
  virtual bool WriteFrame(const uint8_t* pixels, int stride, PixelOrder order) = 0;

  // Finishes the file and moves it to its name. False when a frame was not
  // written (the disk filled, a write failed): the frames before it are then
  // kept at the name, indexed where the room for it was kept, and
  // FramesKept says how many; with none, the target is left as it was.
  virtual bool Close() = 0;

  // Frames handed in and taken.
  virtual int64_t FramesWritten() const = 0;
  // Frames whose data lies whole in the file (after Close: at its name).
  virtual int64_t FramesKept() const = 0;
  // The write that failed met a full disk (or the user's quota).
  virtual bool DiskFull() const = 0;
  // Compressed bytes handed to the file so far (the size to split parts by).
  virtual int64_t BytesWritten() const = 0;
  // Why the last call failed.
  virtual const std::string& LastError() const = 0;
};

// Creates an AVI file with one video stream. Null on failure, with the reason
// in `error` and `diskFull` set when the disk had no room for it. Destroying
// the writer without Close discards the file.
std::unique_ptr<VideoFileWriter> CreateAviWriter(const std::string& path, const VideoFileFormat& format,
                                                 const CompressorChoice& choice, std::string* error,
                                                 bool* diskFull = nullptr);

}  // namespace media
