#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "platform/media/video_format.h"

namespace media {

struct VideoStreamInfo {
  int width = 0;
  int height = 0;
  int64_t frameCount = 0;
  Rational frameRate;
  uint32_t fourcc = 0;    // the stream's handler code as stored in the file, 0 for uncompressed
  std::string codecName;  // the decoder's name, for logs
};

// The first video stream of a file, decoded frame by frame.
class VideoStreamReader {
 public:
  virtual ~VideoStreamReader() = default;
  virtual const VideoStreamInfo& Info() const = 0;

  // Decodes frame `index` (0 .. frameCount-1, in the order frames are
  // shown) as 32-bit pixels, top row first, rows `pitch` bytes apart; the
  // fourth byte of each pixel is 255. Nothing outside width x 4 bytes of each
  // of the height rows is written. A dropped frame (an empty chunk) gives the
  // frame before it. Reading the next frame decodes on; any other index seeks
  // to a key frame before it. False for an index out of range or a frame that
  // cannot be decoded.
  virtual bool ReadFrame(int64_t index, uint8_t* pixels, int pitch, PixelOrder order = PixelOrder::BGRX) = 0;

  // As ReadFrame, handing the decoder at most `budget` packets in all, a
  // seek's among them: when they run out short of `index`, the frame reached
  // is written. Its index (`index` when the frame was reached or a frame
  // before it stands for it); kNoFrameYet, with nothing written, when no
  // picture at or before `index` has come out since the seek (the next read
  // of a later frame goes on from there); -1 when the frame can't be had.
  // A header's frame rate can ask for thousands of frames in one step, a
  // file with one key frame can only be decoded on, and a seek can land on
  // packets that give no picture.
  // kReadFailed when the file could not be read (ReadFailure() says why): a
  // failed read is never taken for the end of the file, and the reader
  // gives nothing more; a new one may, once the file answers again.
  static constexpr int64_t kNoFrameYet = -2;
  static constexpr int64_t kReadFailed = -3;
  virtual int64_t ReadFrameWithin(int64_t index, int64_t budget, uint8_t* pixels, int pitch,
                                  PixelOrder order = PixelOrder::BGRX) = 0;

  // The system's reason a read of the file failed ("Input/output error"),
  // empty while every read succeeded.
  virtual std::string ReadFailure() const = 0;

  // Packets handed to the decoder since the stream was opened: the decode
  // work done.
  virtual int64_t PacketsDecoded() const = 0;

  // True once many packets in a row, a seek's landing among them, gave no
  // picture: the file's index calls frames key frames that are none, or its
  // key frames are damaged. From then on the reader trusts no index entry
  // but the file's start: it seeks only there and decodes on from it.
  virtual bool KeyFramesDamaged() const = 0;
};

// Null when the file can't be read, is not an AVI file, has no video stream
// or no decoder for it; the reason is in `error` (the system's own where
// the file could not be read). Nothing but the file itself
// is opened, whatever it names.
std::unique_ptr<VideoStreamReader> OpenVideoStream(const std::string& path, std::string* error);

}  // namespace media
