#include "ffmpeg_support.h"

extern "C" {
#include <libavutil/error.h>
#include <libavutil/log.h>
}

#include <cerrno>
#include <cstring>
#include <mutex>
#include <vector>

#include "checked_file_io.h"

namespace media::ffmpeg {

void Initialize() {
  static std::once_flag once;
  std::call_once(once, [] { av_log_set_level(AV_LOG_ERROR); });
}

std::string ErrorText(int code) {
  // FFmpeg's own size fits English texts only: the system's text in another
  // language (66 bytes in Japanese) does not fit it, and FFmpeg then gives
  // "Error number -2 occurred" in place of the reason.
  char text[1024] = {};
  av_strerror(code, text, sizeof text);
  return text;
}

namespace {

// The containers a media file may be: the AVI file source is the only kind
// of source read through FFmpeg, and its open dialogs offer AVI files alone.
constexpr char kContainers[] = "avi";

// Every file FFmpeg would open beside the one it was handed: a container
// that names other files (a playlist, a reference movie) would otherwise
// open them, or network addresses, on the performer's machine.
int OpenNothingElse(AVFormatContext*, AVIOContext**, const char*, int, AVDictionary**) { return AVERROR(EPERM); }

// What FFmpeg would take the file for from its first bytes alone (not its
// name), for the message; null when nothing matches.
const AVInputFormat* WhatItHolds(AVIOContext* io) {
  constexpr size_t kProbeBytes = 4096;
  std::vector<uint8_t> head(kProbeBytes + AVPROBE_PADDING_SIZE, 0);
  const int got = avio_seek(io, 0, SEEK_SET) == 0 ? avio_read(io, head.data(), kProbeBytes) : 0;
  AVProbeData probe{};
  probe.filename = "";
  probe.buf = head.data();
  probe.buf_size = got > 0 ? got : 0;
  int score = 0;
  return av_probe_input_format3(&probe, 1, &score);
}

}  // namespace

InputPtr OpenInput(const std::string& path, AVMediaType type, int* streamIndex, std::string* error) {
  Initialize();
  *streamIndex = -1;
  std::string reason;
  AVIOContext* io = OpenCheckedFile(path, &reason);
  if (io == nullptr) {
    *error = "cannot open " + path + ": " + reason;
    return nullptr;
  }
  AVFormatContext* raw = avformat_alloc_context();
  if (raw == nullptr) {
    CloseCheckedFile(io);
    *error = "out of memory";
    return nullptr;
  }
  // FFmpeg reads through our reader and leaves it to us to free (InputCloser),
  // also when the open fails.
  raw->pb = io;
  raw->io_open = OpenNothingElse;
  AVDictionary* options = nullptr;
  av_dict_set(&options, "format_whitelist", kContainers, 0);
  int result = avformat_open_input(&raw, path.c_str(), av_find_input_format(kContainers), &options);
  av_dict_free(&options);
  // A file whose reads fail (a disk error, a share whose server went away)
  // looks damaged or empty to FFmpeg: its reason is the system's.
  if (result < 0 && CheckedFileError(io) != 0) {
    *error = "cannot read " + path + ": " + ErrorText(AVERROR(CheckedFileError(io)));
    CloseCheckedFile(io);
    return nullptr;
  }
  if (result == AVERROR_INVALIDDATA) {
    const AVInputFormat* holds = WhatItHolds(io);
    if (holds == nullptr || std::strcmp(holds->name, kContainers) != 0) {
      CloseCheckedFile(io);
      const char* name = holds == nullptr ? nullptr : holds->long_name != nullptr ? holds->long_name : holds->name;
      *error = path + " is not an AVI file" + (name != nullptr ? std::string(" (it holds ") + name + ")" : "") +
               ": only AVI files are played";
      return nullptr;
    }
  }
  if (result < 0) {
    CloseCheckedFile(io);
    *error = "cannot open " + path + ": " + ErrorText(result);
    return nullptr;
  }
  InputPtr input(raw);
  result = avformat_find_stream_info(input.get(), nullptr);
  if (!ReadFailureOf(input.get()).empty()) {
    *error = "cannot read " + path + ": " + ReadFailureOf(input.get());
    return nullptr;
  }
  if (result < 0) {
    *error = "cannot read the streams of " + path + ": " + ErrorText(result);
    return nullptr;
  }
  int found = av_find_best_stream(input.get(), type, -1, -1, nullptr, 0);
  if (found >= 0) *streamIndex = found;
  return input;
}

std::string ReadFailureOf(const AVFormatContext* input) {
  const int error = input != nullptr ? CheckedFileError(input->pb) : 0;
  return error != 0 ? ErrorText(AVERROR(error)) : std::string();
}

void InputCloser::operator()(AVFormatContext* context) const {
  // Only OpenInput makes inputs, each over a reader of its own.
  AVIOContext* io = context != nullptr && (context->flags & AVFMT_FLAG_CUSTOM_IO) ? context->pb : nullptr;
  avformat_close_input(&context);
  CloseCheckedFile(io);
}

std::optional<int64_t> RescaleSince(int64_t timestamp, int64_t start, AVRational from, AVRational to) {
  int64_t distance = 0;
  if (timestamp == AV_NOPTS_VALUE || __builtin_sub_overflow(timestamp, start, &distance)) return std::nullopt;
  const int64_t rescaled = av_rescale_q_rnd(distance, from, to, AV_ROUND_NEAR_INF);
  // FFmpeg answers INT64_MIN for a result out of range.
  if (rescaled == INT64_MIN) return std::nullopt;
  return rescaled;
}

int64_t TimestampAfter(int64_t start, int64_t count, AVRational from, AVRational to) {
  const int64_t rescaled = av_rescale_q(count, from, to);
  int64_t sum = 0;
  if (rescaled != INT64_MIN && !__builtin_add_overflow(start, rescaled, &sum)) return sum;
  return count > 0 ? INT64_MAX : INT64_MIN + 1;  // never AV_NOPTS_VALUE
}

CodecPtr OpenDecoder(const AVStream* stream, std::string* error) {
  const AVCodec* decoder = avcodec_find_decoder(stream->codecpar->codec_id);
  if (!decoder) {
    *error = std::string("no decoder for ") + avcodec_get_name(stream->codecpar->codec_id);
    return nullptr;
  }
  CodecPtr codec(avcodec_alloc_context3(decoder));
  if (!codec) {
    *error = "out of memory";
    return nullptr;
  }
  int result = avcodec_parameters_to_context(codec.get(), stream->codecpar);
  if (result >= 0) {
    codec->pkt_timebase = stream->time_base;
    result = avcodec_open2(codec.get(), decoder, nullptr);
  }
  if (result < 0) {
    *error = std::string("cannot open the ") + decoder->name + " decoder: " + ErrorText(result);
    return nullptr;
  }
  return codec;
}

}  // namespace media::ffmpeg
