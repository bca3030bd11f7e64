#pragma once
// AVI files whose sound is compressed the way users' files are (MP3, FLAC,
// AAC, AC-3), made through FFmpeg's own encoders and muxer, and clips joined
// the way performers join them: FFmpeg's concat demuxer copying the packets
// of each part into one file (`-c copy`), so the stream's header tells the
// first part's format while later parts keep their own.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "join_clips.h"
#include "media_test_support.h"

namespace media::testing {

struct SoundClipRecipe {
  const char* soundEncoder = nullptr;  // null: silent
  int rate = 44100;
  int channels = 2;
  double tone = 440;    // Hz, the same on every channel
  double seconds = 0.3;
  const char* videoEncoder = "mjpeg";
  AVPixelFormat pixelFormat = AV_PIX_FMT_YUVJ420P;
  int width = 32;
  int height = 24;
  int keyFrameEvery = 12;
  int frames = 0;  // 0: as many as the sound lasts, at 25 a second
  const char* muxer = "avi";
};

// Peak level of the tone, of full scale.
constexpr double kToneLevel = 0.5;

namespace detail {

inline void FillTone(AVFrame* frame, int64_t first, double tone, int rate) {
  const int channels = frame->ch_layout.nb_channels;
  const auto format = static_cast<AVSampleFormat>(frame->format);
  const bool planar = av_sample_fmt_is_planar(format);
  for (int s = 0; s < frame->nb_samples; ++s) {
    const double value = kToneLevel * std::sin(2 * M_PI * tone * double(first + s) / rate);
    for (int c = 0; c < channels; ++c) {
      const int plane = planar ? c : 0;
      const int at = planar ? s : s * channels + c;
      switch (av_get_packed_sample_fmt(format)) {
        case AV_SAMPLE_FMT_S16:
          reinterpret_cast<int16_t*>(frame->data[plane])[at] = static_cast<int16_t>(std::lround(value * 32767));
          break;
        case AV_SAMPLE_FMT_S32:
          reinterpret_cast<int32_t*>(frame->data[plane])[at] = static_cast<int32_t>(std::lround(value * 2147483647.0));
          break;
        case AV_SAMPLE_FMT_FLT:
          reinterpret_cast<float*>(frame->data[plane])[at] = static_cast<float>(value);
          break;
        default:
          break;
      }
    }
  }
}

struct ClipWriter {
  AVFormatContext* output = nullptr;
  AVCodecContext* video = nullptr;
  AVCodecContext* sound = nullptr;
  AVStream* videoStream = nullptr;
  AVStream* soundStream = nullptr;
  AVPacket* packet = av_packet_alloc();
  ~ClipWriter() {
    av_packet_free(&packet);
    avcodec_free_context(&video);
    avcodec_free_context(&sound);
    if (output && output->pb) avio_closep(&output->pb);
    avformat_free_context(output);
  }
  bool Drain(AVCodecContext* encoder, AVStream* stream, AVFrame* frame) {
    if (avcodec_send_frame(encoder, frame) < 0) return false;
    while (avcodec_receive_packet(encoder, packet) == 0) {
      av_packet_rescale_ts(packet, encoder->time_base, stream->time_base);
      packet->stream_index = stream->index;
      if (av_interleaved_write_frame(output, packet) < 0) return false;
    }
    return true;
  }
};

}  // namespace detail

// Frames of FrameColours(i % kDistinctFrames) at 25 a second beside a tone
// of the recipe's sound. Empty on success, else what failed.
inline std::string WriteSoundClip(const std::string& path, const SoundClipRecipe& recipe) {
  detail::ClipWriter w;
  if (avformat_alloc_output_context2(&w.output, nullptr, recipe.muxer, path.c_str()) < 0) return "no muxer";
  const AVCodec* videoCodec = avcodec_find_encoder_by_name(recipe.videoEncoder);
  if (!videoCodec) return std::string("no encoder ") + recipe.videoEncoder;
  w.video = avcodec_alloc_context3(videoCodec);
  w.video->width = recipe.width;
  w.video->height = recipe.height;
  w.video->pix_fmt = recipe.pixelFormat;
  w.video->time_base = {1, 25};
  w.video->framerate = {25, 1};
  w.video->gop_size = recipe.keyFrameEvery;
  w.video->strict_std_compliance = FF_COMPLIANCE_UNOFFICIAL;
  w.video->thread_count = 1;
  // A fixed quality, so that every frame shows its own colours whatever its
  // size (at the default bit rate a large frame lags behind its picture).
  w.video->flags |= AV_CODEC_FLAG_QSCALE;
  w.video->global_quality = FF_QP2LAMBDA * 3;
  // Key frames only where the recipe puts them, however the picture changes.
  av_opt_set_int(w.video, "sc_threshold", 1000000000, AV_OPT_SEARCH_CHILDREN);
  if (avcodec_open2(w.video, videoCodec, nullptr) < 0) return "cannot open the video encoder";
  w.videoStream = avformat_new_stream(w.output, nullptr);
  w.videoStream->time_base = w.video->time_base;
  avcodec_parameters_from_context(w.videoStream->codecpar, w.video);

  if (recipe.soundEncoder) {
    const AVCodec* codec = avcodec_find_encoder_by_name(recipe.soundEncoder);
    if (!codec) return std::string("no encoder ") + recipe.soundEncoder;
    w.sound = avcodec_alloc_context3(codec);
    w.sound->sample_fmt = codec->sample_fmts ? codec->sample_fmts[0] : AV_SAMPLE_FMT_S16;
    // Sixteen bits where the encoder takes them (FLAC also takes 32).
    for (const AVSampleFormat* f = codec->sample_fmts; f && *f != AV_SAMPLE_FMT_NONE; ++f)
      if (*f == AV_SAMPLE_FMT_S16 || *f == AV_SAMPLE_FMT_S16P) w.sound->sample_fmt = *f;
    w.sound->sample_rate = recipe.rate;
    av_channel_layout_default(&w.sound->ch_layout, recipe.channels);
    w.sound->time_base = {1, recipe.rate};
    w.sound->bit_rate = recipe.channels * (recipe.rate <= 16000 ? 32000 : 96000);
    w.sound->strict_std_compliance = FF_COMPLIANCE_EXPERIMENTAL;
    // FFmpeg's AVI reader hands FLAC over in pieces of at most 4 KB, which
    // its decoder takes only as whole frames: the frames are kept smaller.
    if (std::strcmp(recipe.soundEncoder, "flac") == 0) w.sound->frame_size = 1024;
    if (avcodec_open2(w.sound, codec, nullptr) < 0)
      return std::string("cannot open the ") + recipe.soundEncoder + " encoder at " + std::to_string(recipe.rate) +
             " Hz";
    w.soundStream = avformat_new_stream(w.output, nullptr);
    w.soundStream->time_base = w.sound->time_base;
    avcodec_parameters_from_context(w.soundStream->codecpar, w.sound);
  }
  if (avio_open(&w.output->pb, path.c_str(), AVIO_FLAG_WRITE) < 0) return "cannot create " + path;
  if (avformat_write_header(w.output, nullptr) < 0) return "cannot write the header";

  AVFrame* picture = av_frame_alloc();
  picture->format = recipe.pixelFormat;
  picture->width = recipe.width;
  picture->height = recipe.height;
  av_frame_get_buffer(picture, 0);
  SwsContext* scaler = sws_getContext(recipe.width, recipe.height, AV_PIX_FMT_BGRA, recipe.width, recipe.height,
                                      recipe.pixelFormat, SWS_BILINEAR, nullptr, nullptr, nullptr);
  Picture painted(recipe.width, recipe.height, 64);
  AVFrame* samples = av_frame_alloc();
  const int frames = recipe.frames > 0 ? recipe.frames : std::max(1, int(std::lround(recipe.seconds * 25)));
  const int64_t totalSamples = std::lround(recipe.seconds * recipe.rate);
  int64_t soundDone = 0;
  std::string failure;
  for (int i = 0; i < frames && failure.empty(); ++i) {
    painted.Paint(FrameColours(i % kDistinctFrames), PixelOrder::BGRX);
    av_frame_make_writable(picture);
    const uint8_t* planes[4] = {painted.bytes.data()};
    const int strides[4] = {painted.stride};
    sws_scale(scaler, planes, strides, 0, recipe.height, picture->data, picture->linesize);
    picture->pts = i;
    if (!w.Drain(w.video, w.videoStream, picture)) failure = "the video encoder refused a frame";
    // The sound up to the end of this picture (all of it with the last).
    const int64_t until = i + 1 == frames ? totalSamples : std::min<int64_t>(totalSamples, int64_t(i + 1) * recipe.rate / 25);
    while (w.sound && failure.empty() && soundDone < until) {
      const int size = w.sound->frame_size > 0 ? w.sound->frame_size : 1024;
      samples->format = w.sound->sample_fmt;
      samples->sample_rate = recipe.rate;
      samples->nb_samples = size;
      av_channel_layout_copy(&samples->ch_layout, &w.sound->ch_layout);
      if (av_frame_get_buffer(samples, 0) < 0) {
        failure = "no memory for samples";
        break;
      }
      detail::FillTone(samples, soundDone, recipe.tone, recipe.rate);
      samples->pts = soundDone;
      soundDone += size;
      if (!w.Drain(w.sound, w.soundStream, samples)) failure = "the sound encoder refused a frame";
      av_frame_unref(samples);
    }
  }
  if (failure.empty() && !w.Drain(w.video, w.videoStream, nullptr)) failure = "the video encoder failed at the end";
  if (failure.empty() && w.sound && !w.Drain(w.sound, w.soundStream, nullptr))
    failure = "the sound encoder failed at the end";
  if (failure.empty() && av_write_trailer(w.output) < 0) failure = "cannot finish the file";
  av_frame_free(&samples);
  sws_freeContext(scaler);
  av_frame_free(&picture);
  return failure;
}

// The tone's frequency in Hz from its rising crossings, over interleaved
// 16-bit samples (channel `channel` of `channels`) at `rate`. A crossing
// counts once the wave has gone from below -1/8 of full scale to above 0,
// so the noise of a codec's quiet start counts for nothing.
inline double ToneFrequency(const std::vector<int16_t>& samples, int channels, int channel, int rate) {
  constexpr int kLow = -4096;
  int crossings = 0;
  int64_t first = -1, last = -1;
  bool low = false;
  const int64_t count = static_cast<int64_t>(samples.size()) / channels;
  for (int64_t i = 0; i < count; ++i) {
    const int v = samples[i * channels + channel];
    if (v < kLow) low = true;
    if (low && v >= 0) {
      low = false;
      if (first < 0) first = i;
      last = i;
      ++crossings;
    }
  }
  if (crossings < 2) return 0;
  return double(crossings - 1) * rate / double(last - first);
}

// Peak of the samples of one channel, of full scale.
inline double PeakLevel(const std::vector<int16_t>& samples, int channels, int channel) {
  int peak = 0;
  for (size_t i = channel; i < samples.size(); i += channels) peak = std::max(peak, std::abs(int(samples[i])));
  return peak / 32768.0;
}

}  // namespace media::testing
