#include "platform/media/video_stream_reader.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <optional>
#include <utility>

#include "ffmpeg_support.h"

namespace media {
namespace {

// Frames are converted at their own size into 32-bit RGB with these flags.
constexpr int kConvertFlags = SWS_BILINEAR | SWS_ACCURATE_RND;

// The converter's vector code writes whole blocks of pixels past the end of
// a row; the frame it converts into has rows padded to this many pixels, so
// only the copy into the caller's rows decides what is written there.
constexpr int kConvertedRowAlignment = 64;

// Up to this many frames ahead, decoding on beats seeking: a key frame just
// ahead can be shown after frames that need the group before it.
constexpr int64_t kDecodeOnFrames = 16;

// Sides of a decoded picture beyond any texture a device makes.
constexpr int kLargestSide = 16384;

// Packets in a row that give no picture before the file's key frames or its
// index are taken to be damaged: a sound file shows a picture every packet
// once the decoder's reordering delay (16 frames at most) is behind it.
constexpr int64_t kPacketsWithoutAPicture = 32;

// What a decode towards a frame came to.
enum class Progress {
  kFrame,    // frame_ holds the frame or the one standing for it (short of it where the packets ran out)
  kNotYet,   // no picture at or before the frame since the seek; decoding can go on
  kFailed,   // none can be had
};

// ReceiveNext's answer when the read's packets are used up.
constexpr int kOutOfPackets = AVERROR(EAGAIN);

// A packet handed to a decoder that reorders frames: its place in the file
// (none for a packet without a timestamp) and whether it holds a picture
// shown before the one it follows.
struct SentPacket {
  std::optional<int64_t> index;
  bool bidirectional;
};

class FfmpegVideoStreamReader final : public VideoStreamReader {
 public:
  bool Open(const std::string& path, std::string* error) {
    input_ = ffmpeg::OpenInput(path, AVMEDIA_TYPE_VIDEO, &streamIndex_, error);
    if (!input_) return false;
    if (streamIndex_ < 0) {
      *error = path + " has no video stream";
      return false;
    }
    for (unsigned i = 0; i < input_->nb_streams; ++i)
      if (static_cast<int>(i) != streamIndex_) input_->streams[i]->discard = AVDISCARD_ALL;
    stream_ = input_->streams[streamIndex_];
    decoder_ = ffmpeg::OpenDecoder(stream_, error);
    if (!decoder_) return false;

    AVRational rate = stream_->avg_frame_rate;
    if (rate.num <= 0 || rate.den <= 0) rate = stream_->r_frame_rate;
    if (rate.num <= 0 || rate.den <= 0) {
      *error = path + " gives no frame rate";
      return false;
    }
    if (stream_->codecpar->width <= 0 || stream_->codecpar->height <= 0) {
      *error = path + " gives no frame size";
      return false;
    }
    frameDuration_ = AVRational{rate.den, rate.num};
    startTime_ = stream_->start_time == AV_NOPTS_VALUE ? 0 : stream_->start_time;

    frame_.reset(av_frame_alloc());
    next_.reset(av_frame_alloc());
    packet_.reset(av_packet_alloc());
    if (!frame_ || !next_ || !packet_) {
      *error = "out of memory";
      return false;
    }
    if (!OpenParser()) {
      *error = "out of memory";
      return false;
    }
    info_.width = stream_->codecpar->width;
    info_.height = stream_->codecpar->height;
    info_.frameRate = Rational{rate.num, rate.den};
    info_.fourcc = stream_->codecpar->codec_tag;
    info_.codecName = decoder_->codec->name;
    info_.frameCount = stream_->nb_frames > 0 ? stream_->nb_frames : CountFrames();
    if (!ReadFailure().empty()) {
      *error = "cannot read " + path + ": " + ReadFailure();
      return false;
    }
    if (info_.frameCount <= 0) {
      *error = path + " holds no video frames";
      return false;
    }
    return true;
  }

  const VideoStreamInfo& Info() const override { return info_; }

  bool ReadFrame(int64_t index, uint8_t* pixels, int pitch, PixelOrder order) override {
    return ReadFrameWithin(index, INT64_MAX, pixels, pitch, order) >= 0;
  }

  int64_t ReadFrameWithin(int64_t index, int64_t budget, uint8_t* pixels, int pitch, PixelOrder order) override {
    if (index < 0 || index >= info_.frameCount || !pixels || std::abs(pitch) < info_.width * 4) return -1;
    if (!ReadFailure().empty()) return kReadFailed;
    budgetEnd_ = budget > INT64_MAX - packetsDecoded_ ? INT64_MAX : packetsDecoded_ + std::max<int64_t>(budget, 1);
    reached_ = true;
    if (!haveFrame_ || index != currentIndex_) {
      const Progress progress = DecodesOnTo(index) ? DecodeUntil(index) : SeekTo(index);
      // FFmpeg took the failed read for the end of the stream and may have
      // handed out the last frame as standing for this one.
      if (!ReadFailure().empty()) return kReadFailed;
      if (progress == Progress::kNotYet) return kNoFrameYet;
      if (progress == Progress::kFailed) return -1;
    }
    if (!Convert(pixels, pitch, order)) return -1;
    return reached_ ? index : currentIndex_;
  }

  int64_t PacketsDecoded() const override { return packetsDecoded_; }

  std::string ReadFailure() const override { return ffmpeg::ReadFailureOf(input_.get()); }

  bool KeyFramesDamaged() const override { return damaged_; }

 private:
  int64_t TimestampOf(int64_t index) const {
    return ffmpeg::TimestampAfter(startTime_, index, frameDuration_, stream_->time_base);
  }

  // None for a missing timestamp (or one no frame index can stand for).
  std::optional<int64_t> IndexOf(int64_t timestamp) const {
    return ffmpeg::RescaleSince(timestamp, startTime_, stream_->time_base, frameDuration_);
  }

  // AVI keeps frames in the order they are decoded and gives no times to
  // show them by, so where a codec reorders, each packet's picture type
  // tells where its frame belongs. False only when memory runs out.
  bool OpenParser() {
    const AVCodecDescriptor* descriptor = avcodec_descriptor_get(stream_->codecpar->codec_id);
    reorders_ = descriptor && (descriptor->props & AV_CODEC_PROP_REORDER);
    if (!reorders_) return true;
    parser_.reset(av_parser_init(stream_->codecpar->codec_id));
    if (!parser_) {
      reorders_ = false;  // no way to tell: frames are taken in file order
      return true;
    }
    parser_->flags |= PARSER_FLAG_COMPLETE_FRAMES;
    parserContext_.reset(avcodec_alloc_context3(nullptr));
    return parserContext_ && avcodec_parameters_to_context(parserContext_.get(), stream_->codecpar) >= 0;
  }

  // Whether the decoder goes on from where it stands to reach `index`, rather
  // than seek: it stands at the frame out last or, after a seek that has
  // given no frame yet, before the frame the seek was for. Where the index
  // can't be trusted, only the file's start is sought.
  bool DecodesOnTo(int64_t index) const {
    if (haveFrame_) {
      return index > currentIndex_ && (damaged_ || index - currentIndex_ <= kDecodeOnFrames ||
                                       KeyFrameAtOrBefore(index) <= currentIndex_);
    }
    if (!seeking_ || index < seekTarget_) return false;
    return damaged_ ? fromStart_ : KeyFrameAtOrBefore(index) <= seekTarget_;
  }

  // The frame a seek towards `index` would land on, from the file's index;
  // -1 when the file has none (decoding on is then the only way forward).
  int64_t KeyFrameAtOrBefore(int64_t index) const {
    if (avformat_index_get_entries_count(stream_) <= 0) return -1;
    const AVIndexEntry* entry =
        avformat_index_get_entry_from_timestamp(stream_, TimestampOf(index), AVSEEK_FLAG_BACKWARD);
    return entry ? IndexOf(entry->timestamp).value_or(-1) : -1;
  }

  // Without a frame count in its header (a file whose writer never finished
  // it) the packets are counted. The last ones may be cut short by the end
  // of the file: they hold no whole picture and are not counted.
  int64_t CountFrames() {
    int64_t count = 0;
    int64_t whole = 0;
    while (av_read_frame(input_.get(), packet_.get()) >= 0) {
      if (packet_->stream_index == streamIndex_) {
        ++count;
        if (!(packet_->flags & AV_PKT_FLAG_CORRUPT)) whole = count;
      }
      av_packet_unref(packet_.get());
    }
    av_seek_frame(input_.get(), streamIndex_, startTime_, AVSEEK_FLAG_BACKWARD);
    return whole;
  }

  // Seeks to the key frame before `index` and decodes up to it. A key frame
  // that frames shown before it follow in the file (an open group of
  // pictures) can lie past `index` in showing order: the key frame before it
  // is tried then. A landing that gives no picture shows the index or the
  // key frames damaged: the file's start is sought instead, and decoding
  // goes on from there, read after read.
  Progress SeekTo(int64_t index) {
    int64_t timestamp = damaged_ ? startTime_ : TimestampOf(index);
    for (;;) {
      bool toStart = timestamp <= startTime_;
      if (av_seek_frame(input_.get(), streamIndex_, timestamp, AVSEEK_FLAG_BACKWARD) < 0) {
        if (av_seek_frame(input_.get(), streamIndex_, startTime_, AVSEEK_FLAG_BACKWARD) < 0) return Progress::kFailed;
        toStart = true;
      }
      StartDecoding(index, toStart);
      const Progress progress = DecodeUntil(index);
      if (progress != Progress::kNotYet) return progress;
      if (damaged_) {
        if (toStart) return progress;
        timestamp = startTime_;
        continue;
      }
      if (!havePending_ || landing_ == AV_NOPTS_VALUE || landing_ <= startTime_ || landing_ > timestamp)
        return progress;
      timestamp = landing_ - 1;
    }
  }

  void StartDecoding(int64_t target, bool fromStart) {
    avcodec_flush_buffers(decoder_.get());
    av_frame_unref(frame_.get());
    av_frame_unref(next_.get());
    haveFrame_ = false;
    havePending_ = false;
    endOfFile_ = false;
    anchored_ = false;
    lastIndex_ = -1;
    landing_ = AV_NOPTS_VALUE;
    sent_.clear();
    seeking_ = true;
    seekTarget_ = target;
    fromStart_ = fromStart;
  }

  // Makes frame_ the last frame at or before `target` in showing order: the
  // frame itself, or the one a skipped or empty frame repeats. The first
  // frame after it waits in next_ for the next read. Once the packets of
  // the read's budget are decoded, the frame reached stands (reached_ false).
  Progress DecodeUntil(int64_t target) {
    for (;;) {
      if (!havePending_) {
        const int result = ReceiveNext();
        if (result == kOutOfPackets) {
          reached_ = false;
          return haveFrame_ ? Progress::kFrame : Progress::kNotYet;
        }
        // The last frame stands for any after it.
        if (result == AVERROR_EOF) return haveFrame_ ? Progress::kFrame : Progress::kFailed;
        if (result < 0) return Progress::kFailed;
      }
      if (pendingIndex_ > target) return haveFrame_ ? Progress::kFrame : Progress::kNotYet;
      std::swap(frame_, next_);
      av_frame_unref(next_.get());
      currentIndex_ = pendingIndex_;
      haveFrame_ = true;
      havePending_ = false;
      seeking_ = false;
      if (currentIndex_ == target) return Progress::kFrame;
    }
  }

  // Decodes the next frame in showing order into next_ and places it; an
  // FFmpeg error code (AVERROR_EOF at the end of the stream) when there is
  // none, kOutOfPackets when the read's packets are used up first.
  int ReceiveNext() {
    for (;;) {
      int result = avcodec_receive_frame(decoder_.get(), next_.get());
      if (result == 0) {
        // A picture of no size, or larger than any texture, is passed over;
        // any other change of size or pixel format between frames is
        // converted to the stream's own size.
        const bool showable = next_->width > 0 && next_->height > 0 && next_->width <= kLargestSide &&
                              next_->height <= kLargestSide && next_->format >= 0;
        if (showable && Place(&pendingIndex_)) {
          havePending_ = true;
          withoutPicture_ = 0;
          return 0;
        }
        av_frame_unref(next_.get());
        continue;
      }
      if (result != AVERROR(EAGAIN)) return result;
      if (packetsDecoded_ >= budgetEnd_) return kOutOfPackets;
      if (!FeedDecoder()) return AVERROR_EOF;
    }
  }

  // The index of the frame just decoded into next_. Its pts is the file
  // position of the packet that held it; without one the frame follows the
  // last in showing order. False for a frame to drop: one shown before the
  // key frame a seek landed on, whose references lie before that key frame.
  bool Place(int64_t* index) {
    const std::optional<int64_t> carrier = IndexOf(next_->pts);
    if (!reorders_) {
      *index = carrier && *carrier >= 0 ? *carrier : lastIndex_ + 1;
    } else {
      auto held = sent_.end();
      if (carrier)
        for (auto it = sent_.begin(); it != sent_.end(); ++it)
          if (it->index == carrier) held = it;
      if (held != sent_.end() && !held->bidirectional) {
        // The frames that follow a reference frame in the file up to the
        // next one are shown before it.
        int64_t shownBefore = 0;
        for (auto it = held + 1; it != sent_.end() && it->bidirectional; ++it) ++shownBefore;
        *index = *carrier + shownBefore;
        anchored_ = true;
        sent_.erase(sent_.begin(), held);
      } else {
        // Frames come out in showing order: a bidirectional one is the next.
        if (!anchored_) return false;
        *index = lastIndex_ + 1;
      }
    }
    lastIndex_ = *index;
    return true;
  }

  bool IsBidirectional(const AVPacket& packet) {
    uint8_t* data = nullptr;
    int size = 0;
    av_parser_parse2(parser_.get(), parserContext_.get(), &data, &size, packet.data, packet.size, AV_NOPTS_VALUE,
                     AV_NOPTS_VALUE, 0);
    return parser_->pict_type == AV_PICTURE_TYPE_B;
  }

  bool FeedDecoder() {
    if (endOfFile_) return false;
    for (;;) {
      int result = av_read_frame(input_.get(), packet_.get());
      if (!ReadFailure().empty()) {
        // The file failed: a packet read so far may be cut short, and the
        // decoder is not flushed as at the end of the stream.
        av_packet_unref(packet_.get());
        endOfFile_ = true;
        return false;
      }
      if (result < 0) {
        endOfFile_ = true;
        avcodec_send_packet(decoder_.get(), nullptr);
        return true;
      }
      // An empty chunk repeats the frame before it; handed to the decoder
      // it would end the stream.
      bool ours = packet_->stream_index == streamIndex_ && packet_->size > 0;
      if (ours) {
        if (landing_ == AV_NOPTS_VALUE) landing_ = packet_->dts;
        // The file position travels with the picture through the decoder.
        packet_->pts = packet_->dts;
        const bool bidirectional = reorders_ && IsBidirectional(*packet_);
        // A damaged packet is dropped; the decoder goes on with the next.
        // Either way it is work done, counted against the read's budget.
        result = avcodec_send_packet(decoder_.get(), packet_.get());
        ++packetsDecoded_;
        if (++withoutPicture_ >= kPacketsWithoutAPicture) damaged_ = true;
        if (result >= 0 && reorders_) sent_.push_back({IndexOf(packet_->pts), bidirectional});
      }
      av_packet_unref(packet_.get());
      if (ours) return true;
    }
  }

  // Converts frame_ into a frame of our own and copies exactly the caller's
  // rows: the converter writes past the width it is given.
  bool Convert(uint8_t* pixels, int pitch, PixelOrder order) {
    auto source = static_cast<AVPixelFormat>(frame_->format);
    AVPixelFormat target = order == PixelOrder::BGRX ? AV_PIX_FMT_BGRA : AV_PIX_FMT_RGBA;
    if (!converted_ || converted_->format != target) {
      converted_.reset(av_frame_alloc());
      if (!converted_) return false;
      converted_->format = target;
      converted_->width = FFALIGN(info_.width, kConvertedRowAlignment);
      converted_->height = info_.height;
      if (av_frame_get_buffer(converted_.get(), 0) < 0) {
        converted_.reset();
        return false;
      }
    }
    scaler_.reset(sws_getCachedContext(scaler_.release(), frame_->width, frame_->height, source, info_.width,
                                       info_.height, target, kConvertFlags, nullptr, nullptr, nullptr));
    if (!scaler_) return false;
    if (sws_scale(scaler_.get(), frame_->data, frame_->linesize, 0, frame_->height, converted_->data,
                  converted_->linesize) <= 0)
      return false;
    const size_t rowBytes = static_cast<size_t>(info_.width) * 4;
    for (int y = 0; y < info_.height; ++y) {
      uint8_t* row = pixels + static_cast<ptrdiff_t>(y) * pitch;
      std::memcpy(row, converted_->data[0] + static_cast<ptrdiff_t>(y) * converted_->linesize[0], rowBytes);
      // Frames are opaque whatever the file stored in an alpha channel (and
      // the converter leaves it unwritten for sources without one).
      for (size_t x = 3; x < rowBytes; x += 4) row[x] = 255;
    }
    return true;
  }

  ffmpeg::InputPtr input_;
  int streamIndex_ = -1;
  AVStream* stream_ = nullptr;
  ffmpeg::CodecPtr decoder_;
  ffmpeg::ParserPtr parser_;
  ffmpeg::CodecPtr parserContext_;
  ffmpeg::FramePtr frame_;      // the frame at currentIndex_
  ffmpeg::FramePtr next_;       // the one after it, once decoded
  ffmpeg::FramePtr converted_;  // frame_ as 32-bit RGB
  ffmpeg::PacketPtr packet_;
  ffmpeg::ScalerPtr scaler_;
  AVRational frameDuration_{1, 1};
  int64_t startTime_ = 0;
  VideoStreamInfo info_;
  bool reorders_ = false;  // the codec can show frames out of file order, and its parser tells which
  bool haveFrame_ = false;
  bool havePending_ = false;
  bool endOfFile_ = false;
  bool anchored_ = false;  // a reference frame has come out since the seek
  int64_t currentIndex_ = -1;
  int64_t pendingIndex_ = -1;
  int64_t lastIndex_ = -1;
  int64_t landing_ = AV_NOPTS_VALUE;  // timestamp of the first packet read since the seek
  int64_t packetsDecoded_ = 0;
  int64_t budgetEnd_ = INT64_MAX;  // packetsDecoded_ at which the read in progress stops
  bool reached_ = true;            // the read in progress got to its frame
  bool seeking_ = false;           // a seek for seekTarget_ has given no frame at or before it yet
  int64_t seekTarget_ = -1;
  bool fromStart_ = false;         // that seek went to the file's start
  int64_t withoutPicture_ = 0;     // packets handed over since a picture last came out
  bool damaged_ = false;           // the index or the key frames lie: only the start is sought
  std::deque<SentPacket> sent_;
};

}  // namespace

std::unique_ptr<VideoStreamReader> OpenVideoStream(const std::string& path, std::string* error) {
  auto reader = std::make_unique<FfmpegVideoStreamReader>();
  std::string reason;
  if (!reader->Open(path, &reason)) {
    if (error) *error = reason;
    return nullptr;
  }
  return reader;
}

}  // namespace media
