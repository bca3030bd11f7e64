#include "platform/media/audio_stream_reader.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

#include "ffmpeg_support.h"
#include "platform/audio/sound_device.h"

extern "C" {
#include <libavutil/channel_layout.h>
}

namespace media {
namespace {

// Beyond these a decoded frame is not converted: more channels than any
// recording holds, or more samples than a few seconds at the highest rate
// (a frame of a few samples claiming a rate of 7 Hz would make millions).
constexpr int kMostChannels = 16;
constexpr int64_t kMostSamplesPerFrame = int64_t{1} << 20;

// What a converter was made for.
struct FrameFormat {
  int rate = 0;
  int format = -1;
  AVChannelLayout layout{};
};

class FfmpegAudioStreamReader final : public AudioStreamReader {
 public:
  ~FfmpegAudioStreamReader() override {
    av_channel_layout_uninit(&outputLayout_);
    av_channel_layout_uninit(&madeFor_.layout);
  }

  AudioOpenResult Open(const std::string& path, std::string* error) {
    input_ = ffmpeg::OpenInput(path, AVMEDIA_TYPE_AUDIO, &streamIndex_, error);
    if (!input_) return AudioOpenResult::Failed;
    if (streamIndex_ < 0) return AudioOpenResult::NoAudioStream;
    for (unsigned i = 0; i < input_->nb_streams; ++i)
      if (static_cast<int>(i) != streamIndex_) input_->streams[i]->discard = AVDISCARD_ALL;
    stream_ = input_->streams[streamIndex_];
    decoder_ = ffmpeg::OpenDecoder(stream_, error);
    if (!decoder_) return AudioOpenResult::Failed;

    const int rate = stream_->codecpar->sample_rate;
    const int channels = stream_->codecpar->ch_layout.nb_channels;
    if (rate <= 0 || channels <= 0) {
      *error = path + " has an audio stream without a usable format";
      return AudioOpenResult::Failed;
    }
    // Decoded frames are converted to this rate: from a rate near 2^31 a
    // frame of a few samples would make millions.
    if (rate < static_cast<int>(audio::kMinSampleRate) || rate > static_cast<int>(audio::kMaxSampleRate)) {
      *error = path + ": its sound (" + std::to_string(channels) + " channels at " + std::to_string(rate) +
               " Hz) is beyond what the sound output plays";
      return AudioOpenResult::Unplayable;
    }
    av_channel_layout_default(&outputLayout_, channels);
    sampleTime_ = AVRational{1, rate};
    startTime_ = stream_->start_time == AV_NOPTS_VALUE ? 0 : stream_->start_time;
    frame_.reset(av_frame_alloc());
    packet_.reset(av_packet_alloc());
    if (!frame_ || !packet_) {
      *error = "out of memory";
      return AudioOpenResult::Failed;
    }
    info_.sampleRate = rate;
    info_.channels = channels;
    info_.bitsPerSample = 16;
    info_.blockAlign = 2 * channels;
    info_.length = stream_->duration > 0 ? av_rescale_q(stream_->duration, stream_->time_base, sampleTime_)
                                         : CountSamples();
    Seek(0);
    if (!ReadFailure().empty()) {
      *error = "cannot read " + path + ": " + ReadFailure();
      return AudioOpenResult::Failed;
    }
    return AudioOpenResult::Opened;
  }

  const AudioStreamInfo& Info() const override { return info_; }

  std::string TakeNotice() override {
    if (noticeTold_) return {};
    noticeTold_ = !notice_.empty();
    return notice_;
  }
  int64_t FramesSkipped() const override { return framesSkipped_; }

  int64_t Read(int64_t first, int64_t count, void* out) override {
    if (first < 0 || count <= 0 || !out || first >= info_.length || !ReadFailure().empty()) return 0;
    if (first != position_) Seek(first);
    auto* bytes = static_cast<uint8_t*>(out);
    int64_t copied = 0;
    while (copied < count) {
      const int64_t ready = static_cast<int64_t>(pending_.size()) / info_.channels - pendingOffset_;
      if (ready > 0) {
        const int64_t take = std::min(ready, count - copied);
        std::memcpy(bytes + copied * info_.blockAlign, pending_.data() + pendingOffset_ * info_.channels,
                    static_cast<size_t>(take * info_.blockAlign));
        pendingOffset_ += take;
        position_ += take;
        copied += take;
        continue;
      }
      pending_.clear();
      pendingOffset_ = 0;
      if (!DecodeMore()) break;
    }
    // What the decoder made of the packets before the failure is kept.
    return copied;
  }

  std::string ReadFailure() const override { return ffmpeg::ReadFailureOf(input_.get()); }

 private:
  // None for a missing timestamp (or one no sample position can stand for).
  std::optional<int64_t> SampleOf(int64_t timestamp) const {
    return ffmpeg::RescaleSince(timestamp, startTime_, stream_->time_base, sampleTime_);
  }

  int64_t CountSamples() {
    Seek(0);
    int64_t total = 0;
    while (DecodeMore()) {
      total += static_cast<int64_t>(pending_.size()) / info_.channels;
      pending_.clear();
    }
    return total;
  }

  void Seek(int64_t sample) {
    const int64_t timestamp = ffmpeg::TimestampAfter(startTime_, sample, sampleTime_, stream_->time_base);
    if (av_seek_frame(input_.get(), streamIndex_, timestamp, AVSEEK_FLAG_BACKWARD) < 0)
      av_seek_frame(input_.get(), streamIndex_, startTime_, AVSEEK_FLAG_BACKWARD);
    avcodec_flush_buffers(decoder_.get());
    resampler_.reset();
    pending_.clear();
    pendingOffset_ = 0;
    position_ = sample;
    decodedPosition_ = -1;
    endOfFile_ = false;
  }

  // Decodes the next frame into pending_, dropping what lies before the
  // read position. False at the end of the stream.
  bool DecodeMore() {
    for (;;) {
      int result = avcodec_receive_frame(decoder_.get(), frame_.get());
      if (result == 0) {
        if (!AppendFrame()) return false;
        if (!pending_.empty()) return true;
        continue;
      }
      if (result != AVERROR(EAGAIN) || !FeedDecoder()) return false;
    }
  }

  // Converts the frame just decoded into pending_. A frame unlike the one
  // the converter was made for (a joined clip's second part, a broadcast
  // switching channel layouts, a lossless stream changing rate) gets a
  // converter of its own, after the old one has handed over what it held;
  // one beyond what the output plays is passed over. False only when no
  // converter can be made.
  bool AppendFrame() {
    if (decodedPosition_ < 0) decodedPosition_ = SampleOf(frame_->best_effort_timestamp).value_or(position_);
    const AVFrame& frame = *frame_;
    if (!Playable(frame)) {
      ++framesSkipped_;
      if (notice_.empty())
        notice_ = "sound frames beyond what the output plays are passed over (the first: " +
                  std::to_string(frame.ch_layout.nb_channels) + " channels at " + std::to_string(frame.sample_rate) +
                  " Hz, " + std::to_string(frame.nb_samples) + " samples)";
      return true;
    }
    if (!resampler_ || !MadeFor(frame)) {
      Drain();
      if (!MakeResampler(frame)) return false;
    }
    return Convert(const_cast<const uint8_t**>(frame.extended_data), frame.nb_samples);
  }

  // Within the output's rates, with channels a converter takes, and making
  // no more than kMostSamplesPerFrame converted samples: nothing is sized
  // from a frame's own claims beyond these.
  bool Playable(const AVFrame& frame) const {
    const int channels = frame.ch_layout.nb_channels;
    if (frame.sample_rate < static_cast<int>(audio::kMinSampleRate) ||
        frame.sample_rate > static_cast<int>(audio::kMaxSampleRate) || channels < 1 ||
        channels > kMostChannels || frame.nb_samples <= 0 ||
        av_get_bytes_per_sample(static_cast<AVSampleFormat>(frame.format)) <= 0 ||
        av_channel_layout_check(&frame.ch_layout) == 0)
      return false;
    const int64_t made = av_rescale_rnd(frame.nb_samples, info_.sampleRate, frame.sample_rate, AV_ROUND_UP);
    return made <= kMostSamplesPerFrame;
  }

  bool MadeFor(const AVFrame& frame) const {
    return frame.sample_rate == madeFor_.rate && frame.format == madeFor_.format &&
           av_channel_layout_compare(&frame.ch_layout, &madeFor_.layout) == 0;
  }

  bool MakeResampler(const AVFrame& frame) {
    resampler_.reset();
    av_channel_layout_uninit(&madeFor_.layout);
    SwrContext* raw = nullptr;
    if (swr_alloc_set_opts2(&raw, &outputLayout_, AV_SAMPLE_FMT_S16, info_.sampleRate,
                            const_cast<AVChannelLayout*>(&frame.ch_layout),
                            static_cast<AVSampleFormat>(frame.format), frame.sample_rate, 0, nullptr) < 0)
      return false;
    resampler_.reset(raw);
    // Mono against stereo keeps its level: one channel goes whole to both
    // sides, and two are averaged into one (the default mix would lower the
    // first by 3 dB and raise the second by as much).
    const int from = frame.ch_layout.nb_channels, to = outputLayout_.nb_channels;
    if (from == 1 && to == 2) {
      const double matrix[2] = {1.0, 1.0};
      swr_set_matrix(raw, matrix, 1);
    } else if (from == 2 && to == 1) {
      const double matrix[2] = {0.5, 0.5};
      swr_set_matrix(raw, matrix, 2);
    }
    if (swr_init(raw) < 0) {
      resampler_.reset();
      return false;
    }
    madeFor_.rate = frame.sample_rate;
    madeFor_.format = frame.format;
    return av_channel_layout_copy(&madeFor_.layout, &frame.ch_layout) >= 0;
  }

  // Hands over what the converter still holds (the tail of its filter).
  void Drain() {
    if (resampler_) Convert(nullptr, 0);
  }

  // Converts `count` input samples (none: what the converter holds) and
  // appends them to pending_, less what lies before the read position.
  bool Convert(const uint8_t** planes, int count) {
    const int room = swr_get_out_samples(resampler_.get(), count);
    if (room <= 0) return true;
    converted_.resize(static_cast<size_t>(room) * info_.channels);
    uint8_t* out[1] = {reinterpret_cast<uint8_t*>(converted_.data())};
    const int made = swr_convert(resampler_.get(), out, room, planes, count);
    if (made < 0) return false;
    const int64_t skip = std::clamp<int64_t>(position_ - decodedPosition_, 0, made);
    decodedPosition_ += made;
    pending_.insert(pending_.end(), converted_.begin() + skip * info_.channels,
                    converted_.begin() + static_cast<int64_t>(made) * info_.channels);
    return true;
  }

  bool FeedDecoder() {
    if (endOfFile_) return false;
    for (;;) {
      int result = av_read_frame(input_.get(), packet_.get());
      if (result < 0) {
        endOfFile_ = true;
        avcodec_send_packet(decoder_.get(), nullptr);
        return true;
      }
      bool ours = packet_->stream_index == streamIndex_;
      if (ours) result = avcodec_send_packet(decoder_.get(), packet_.get());
      av_packet_unref(packet_.get());
      if (ours && result >= 0) return true;
    }
  }

  ffmpeg::InputPtr input_;
  int streamIndex_ = -1;
  AVStream* stream_ = nullptr;
  ffmpeg::CodecPtr decoder_;
  ffmpeg::FramePtr frame_;
  ffmpeg::PacketPtr packet_;
  ffmpeg::ResamplerPtr resampler_;
  FrameFormat madeFor_;
  std::vector<int16_t> converted_;
  AVChannelLayout outputLayout_{};
  AVRational sampleTime_{1, 1};
  int64_t startTime_ = 0;
  AudioStreamInfo info_;
  std::vector<int16_t> pending_;  // decoded samples from position_ on
  int64_t pendingOffset_ = 0;     // samples of pending_ already handed out
  int64_t position_ = 0;          // where the next Read continues
  int64_t decodedPosition_ = -1;  // sample the decoder hands out next; -1 just after a seek
  bool endOfFile_ = false;
  int64_t framesSkipped_ = 0;
  std::string notice_;
  bool noticeTold_ = false;
};

}  // namespace

std::unique_ptr<AudioStreamReader> OpenAudioStream(const std::string& path, AudioOpenResult* result,
                                                   std::string* error) {
  auto reader = std::make_unique<FfmpegAudioStreamReader>();
  std::string reason;
  AudioOpenResult opened = reader->Open(path, &reason);
  if (result) *result = opened;
  if (opened != AudioOpenResult::Opened) {
    if (error) *error = reason;
    return nullptr;
  }
  return reader;
}

}  // namespace media
