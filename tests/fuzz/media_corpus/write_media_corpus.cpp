// Writes the seed corpora of the media fuzzers the way users make their
// files: through FFmpeg's own encoders and muxers. AVI files of a few frames
// (B-frames, intra-only and lossless codecs, with and without sound in PCM,
// MP2, ADPCM, MP3, FLAC, AAC and AC-3 at several rates and layouts, and
// clips joined as FFmpeg's concat demuxer joins them with their packets
// copied, so that the sound changes rate and channels inside the file) go to
// <avi folder>; WAV files (mono, stereo, the rates the audio input takes,
// the extensible header, and formats it refuses) go to <wav folder>. Each
// file is a few kilobytes, so the fuzzers start from whole, valid
// structures. Two more are H.264 clips damaged after writing: one whose
// first key frame is overwritten, one whose index calls every frame a key
// frame under a rate of 1000 frames a second, so that seeks land where no
// picture comes out.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
}

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "avi_fixture.h"
#include "damaged_avi.h"
#include "join_clips.h"

namespace {

struct VideoRecipe {
  const char* encoder = nullptr;  // null: no picture (the WAV files)
  AVPixelFormat pixelFormat = AV_PIX_FMT_YUV420P;
  int maxBFrames = 0;
  int keyFrameEvery = 4;
};

struct SoundRecipe {
  const char* encoder = nullptr;  // null: silent
  AVSampleFormat sampleFormat = AV_SAMPLE_FMT_S16;
  int rate = 22050;
  int channels = 1;
};

struct FileRecipe {
  const char* name;
  const char* muxer;
  VideoRecipe video;
  SoundRecipe sound;
  int frames = 4;  // pictures, or 25ths of a second of sound
};

constexpr int kWidth = 24;
constexpr int kHeight = 18;
constexpr int kFrameRate = 25;

class Writer {
 public:
  ~Writer() {
    av_packet_free(&packet_);
    av_frame_free(&picture_);
    av_frame_free(&samples_);
    avcodec_free_context(&video_);
    avcodec_free_context(&sound_);
    if (output_ != nullptr && output_->pb != nullptr) avio_closep(&output_->pb);
    avformat_free_context(output_);
  }

  std::string Write(const std::string& path, const FileRecipe& recipe) {
    if (avformat_alloc_output_context2(&output_, nullptr, recipe.muxer, path.c_str()) < 0) return "no muxer";
    if (recipe.video.encoder != nullptr) {
      std::string failure = OpenVideo(recipe.video);
      if (!failure.empty()) return failure;
    }
    if (recipe.sound.encoder != nullptr) {
      std::string failure = OpenSound(recipe.sound);
      if (!failure.empty()) return failure;
    }
    if (avio_open(&output_->pb, path.c_str(), AVIO_FLAG_WRITE) < 0) return "cannot create the file";
    if (avformat_write_header(output_, nullptr) < 0) return "cannot write the header";
    for (int i = 0; i < recipe.frames; ++i) {
      if (video_ != nullptr && !SendPicture(i)) return "the video encoder refused a frame";
      if (sound_ != nullptr && !SendSound(i)) return "the sound encoder refused a frame";
    }
    if (video_ != nullptr && !Drain(video_, videoStream_, nullptr)) return "the video encoder failed at the end";
    if (sound_ != nullptr && !Drain(sound_, soundStream_, nullptr)) return "the sound encoder failed at the end";
    if (av_write_trailer(output_) < 0) return "cannot finish the file";
    return {};
  }

 private:
  std::string OpenVideo(const VideoRecipe& recipe) {
    const AVCodec* codec = avcodec_find_encoder_by_name(recipe.encoder);
    if (codec == nullptr) return "no encoder";
    video_ = avcodec_alloc_context3(codec);
    video_->width = kWidth;
    video_->height = kHeight;
    video_->pix_fmt = recipe.pixelFormat;
    video_->time_base = {1, kFrameRate};
    video_->framerate = {kFrameRate, 1};
    video_->gop_size = recipe.keyFrameEvery;
    video_->max_b_frames = recipe.maxBFrames;
    video_->strict_std_compliance = FF_COMPLIANCE_UNOFFICIAL;
    video_->thread_count = 1;
    if (std::strcmp(recipe.encoder, "libx264") == 0) av_opt_set(video_->priv_data, "preset", "veryfast", 0);
    if (avcodec_open2(video_, codec, nullptr) < 0) return "cannot open the video encoder";
    videoStream_ = avformat_new_stream(output_, nullptr);
    videoStream_->time_base = video_->time_base;
    avcodec_parameters_from_context(videoStream_->codecpar, video_);
    picture_ = av_frame_alloc();
    picture_->format = recipe.pixelFormat;
    picture_->width = kWidth;
    picture_->height = kHeight;
    av_frame_get_buffer(picture_, 0);
    return {};
  }

  std::string OpenSound(const SoundRecipe& recipe) {
    const AVCodec* codec = avcodec_find_encoder_by_name(recipe.encoder);
    if (codec == nullptr) return "no encoder";
    sound_ = avcodec_alloc_context3(codec);
    sound_->sample_fmt = recipe.sampleFormat;
    sound_->sample_rate = recipe.rate;
    av_channel_layout_default(&sound_->ch_layout, recipe.channels);
    sound_->time_base = {1, recipe.rate};
    sound_->bit_rate = recipe.rate * recipe.channels * 2;
    // Lossy encoders take the rates they know, not that of PCM.
    if (std::strcmp(recipe.encoder, "libmp3lame") == 0 || std::strcmp(recipe.encoder, "aac") == 0 ||
        std::strcmp(recipe.encoder, "ac3") == 0)
      sound_->bit_rate = recipe.channels * (recipe.rate <= 16000 ? 24000 : 64000);
    // FFmpeg's AVI reader hands FLAC over in pieces of at most 4 KB, which its
    // decoder takes only as whole frames.
    if (std::strcmp(recipe.encoder, "flac") == 0) sound_->frame_size = 1024;
    sound_->strict_std_compliance = FF_COMPLIANCE_EXPERIMENTAL;
    if (avcodec_open2(sound_, codec, nullptr) < 0) return "cannot open the sound encoder";
    soundStream_ = avformat_new_stream(output_, nullptr);
    soundStream_->time_base = sound_->time_base;
    avcodec_parameters_from_context(soundStream_->codecpar, sound_);
    samples_ = av_frame_alloc();
    return {};
  }

  // A gradient that moves from frame to frame, so no frame is a copy.
  bool SendPicture(int index) {
    av_frame_make_writable(picture_);
    const AVPixFmtDescriptor* format = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(picture_->format));
    for (int plane = 0; plane < 4 && picture_->data[plane] != nullptr; ++plane) {
      const bool chroma = plane == 1 || plane == 2;
      const int rows = chroma ? AV_CEIL_RSHIFT(kHeight, format->log2_chroma_h) : kHeight;
      for (int y = 0; y < rows; ++y) {
        uint8_t* row = picture_->data[plane] + y * picture_->linesize[plane];
        for (int x = 0; x < picture_->linesize[plane]; ++x) row[x] = static_cast<uint8_t>(x * 7 + y * 5 + index * 40);
      }
    }
    picture_->pts = index;
    return Drain(video_, videoStream_, picture_);
  }

  // A tone, in as many encoder frames as one picture's time needs.
  bool SendSound(int index) {
    const int perPicture = sound_->sample_rate / kFrameRate;
    const int frameSize = sound_->frame_size > 0 ? sound_->frame_size : perPicture;
    while (soundPts_ < int64_t(index + 1) * perPicture) {
      samples_->format = sound_->sample_fmt;
      samples_->sample_rate = sound_->sample_rate;
      samples_->nb_samples = frameSize;
      av_channel_layout_copy(&samples_->ch_layout, &sound_->ch_layout);
      if (av_frame_get_buffer(samples_, 0) < 0) return false;
      const int channels = sound_->ch_layout.nb_channels;
      for (int s = 0; s < frameSize; ++s) {
        const double value = std::sin(double(soundPts_ + s) * 0.07) * 0.5;
        for (int c = 0; c < channels; ++c) {
          if (sound_->sample_fmt == AV_SAMPLE_FMT_U8) {
            samples_->data[0][s * channels + c] = static_cast<uint8_t>(128 + value * 127);
          } else if (sound_->sample_fmt == AV_SAMPLE_FMT_S16P) {
            reinterpret_cast<int16_t*>(samples_->data[c])[s] = static_cast<int16_t>(value * 32767);
          } else if (sound_->sample_fmt == AV_SAMPLE_FMT_FLTP) {
            reinterpret_cast<float*>(samples_->data[c])[s] = static_cast<float>(value);
          } else {
            reinterpret_cast<int16_t*>(samples_->data[0])[s * channels + c] = static_cast<int16_t>(value * 32767);
          }
        }
      }
      samples_->pts = soundPts_;
      soundPts_ += frameSize;
      const bool sent = Drain(sound_, soundStream_, samples_);
      av_frame_unref(samples_);
      if (!sent) return false;
    }
    return true;
  }

  bool Drain(AVCodecContext* encoder, AVStream* stream, AVFrame* frame) {
    if (avcodec_send_frame(encoder, frame) < 0) return false;
    while (avcodec_receive_packet(encoder, packet_) == 0) {
      av_packet_rescale_ts(packet_, encoder->time_base, stream->time_base);
      packet_->stream_index = stream->index;
      if (av_interleaved_write_frame(output_, packet_) < 0) return false;
    }
    return true;
  }

  AVFormatContext* output_ = nullptr;
  AVCodecContext* video_ = nullptr;
  AVCodecContext* sound_ = nullptr;
  AVStream* videoStream_ = nullptr;
  AVStream* soundStream_ = nullptr;
  AVFrame* picture_ = nullptr;
  AVFrame* samples_ = nullptr;
  AVPacket* packet_ = av_packet_alloc();
  int64_t soundPts_ = 0;
};

const FileRecipe kAviFiles[] = {
    {"mpeg4_bf2.avi", "avi", {"mpeg4", AV_PIX_FMT_YUV420P, 2}, {}},
    {"mpeg4_bf2_pcm_stereo.avi", "avi", {"mpeg4", AV_PIX_FMT_YUV420P, 2}, {"pcm_s16le", AV_SAMPLE_FMT_S16, 11025, 2}},
    {"mjpeg_mp2.avi", "avi", {"mjpeg", AV_PIX_FMT_YUVJ420P}, {"mp2", AV_SAMPLE_FMT_S16, 32000, 2}, 2},
    {"rawvideo_adpcm.avi", "avi", {"rawvideo", AV_PIX_FMT_BGR24}, {"adpcm_ms", AV_SAMPLE_FMT_S16, 11025, 1}},
    {"h264_bf3_pcm_mono.avi", "avi", {"libx264", AV_PIX_FMT_YUV420P, 3}, {"pcm_s16le", AV_SAMPLE_FMT_S16, 8000, 1}},
    {"h264_long_gop.avi", "avi", {"libx264", AV_PIX_FMT_YUV420P, 0, 48}, {}, 60},
    {"huffyuv_u8.avi", "avi", {"huffyuv", AV_PIX_FMT_YUV422P}, {"pcm_u8", AV_SAMPLE_FMT_U8, 11025, 1}},
    {"ffv1.avi", "avi", {"ffv1", AV_PIX_FMT_YUV420P}, {}},
    {"mjpeg_mp3_stereo_44100.avi", "avi", {"mjpeg", AV_PIX_FMT_YUVJ420P}, {"libmp3lame", AV_SAMPLE_FMT_S16P, 44100, 2}},
    {"mjpeg_mp3_mono_8000.avi", "avi", {"mjpeg", AV_PIX_FMT_YUVJ420P}, {"libmp3lame", AV_SAMPLE_FMT_S16P, 8000, 1}},
    {"mjpeg_mp3_mono_22050.avi", "avi", {"mjpeg", AV_PIX_FMT_YUVJ420P}, {"libmp3lame", AV_SAMPLE_FMT_S16P, 22050, 1}},
    {"mjpeg_flac_stereo_48000.avi", "avi", {"mjpeg", AV_PIX_FMT_YUVJ420P}, {"flac", AV_SAMPLE_FMT_S16, 48000, 2}},
    {"mjpeg_flac_mono_22050.avi", "avi", {"mjpeg", AV_PIX_FMT_YUVJ420P}, {"flac", AV_SAMPLE_FMT_S16, 22050, 1}},
    {"mjpeg_flac_stereo_196000.avi", "avi", {"mjpeg", AV_PIX_FMT_YUVJ420P}, {"flac", AV_SAMPLE_FMT_S16, 196000, 2}, 1},
    {"mjpeg_aac_stereo_44100.avi", "avi", {"mjpeg", AV_PIX_FMT_YUVJ420P}, {"aac", AV_SAMPLE_FMT_FLTP, 44100, 2}},
    {"mjpeg_aac_mono_22050.avi", "avi", {"mjpeg", AV_PIX_FMT_YUVJ420P}, {"aac", AV_SAMPLE_FMT_FLTP, 22050, 1}},
    {"mjpeg_ac3_stereo_48000.avi", "avi", {"mjpeg", AV_PIX_FMT_YUVJ420P}, {"ac3", AV_SAMPLE_FMT_FLTP, 48000, 2}},
    {"mjpeg_ac3_5_1_48000.avi", "avi", {"mjpeg", AV_PIX_FMT_YUVJ420P}, {"ac3", AV_SAMPLE_FMT_FLTP, 48000, 6}},
    {"mjpeg_ac3_mono_32000.avi", "avi", {"mjpeg", AV_PIX_FMT_YUVJ420P}, {"ac3", AV_SAMPLE_FMT_FLTP, 32000, 1}},
};

// Clips joined from the files above (first the one whose header the joined
// file keeps), each part's packets copied as they stand.
struct JoinRecipe {
  const char* name;
  std::vector<const char*> parts;
};

const JoinRecipe kJoinedFiles[] = {
    {"joined_mp3_stereo_44100_then_mono_8000.avi", {"mjpeg_mp3_stereo_44100.avi", "mjpeg_mp3_mono_8000.avi"}},
    {"joined_flac_stereo_48000_then_mono_22050.avi", {"mjpeg_flac_stereo_48000.avi", "mjpeg_flac_mono_22050.avi"}},
    {"joined_flac_196000_then_48000.avi", {"mjpeg_flac_stereo_196000.avi", "mjpeg_flac_stereo_48000.avi"}},
    {"joined_ac3_stereo_then_5_1.avi", {"mjpeg_ac3_stereo_48000.avi", "mjpeg_ac3_5_1_48000.avi"}},
    {"joined_aac_stereo_44100_then_mono_22050.avi", {"mjpeg_aac_stereo_44100.avi", "mjpeg_aac_mono_22050.avi"}},
};

const FileRecipe kWavFiles[] = {
    {"mono_22050.wav", "wav", {}, {"pcm_s16le", AV_SAMPLE_FMT_S16, 22050, 1}, 1},
    {"stereo_44100.wav", "wav", {}, {"pcm_s16le", AV_SAMPLE_FMT_S16, 44100, 2}, 1},
    {"stereo_11025.wav", "wav", {}, {"pcm_s16le", AV_SAMPLE_FMT_S16, 11025, 2}, 1},
    {"stereo_48000.wav", "wav", {}, {"pcm_s16le", AV_SAMPLE_FMT_S16, 48000, 2}, 1},
    {"u8_mono.wav", "wav", {}, {"pcm_u8", AV_SAMPLE_FMT_U8, 11025, 1}, 1},
    {"adpcm_ms.wav", "wav", {}, {"adpcm_ms", AV_SAMPLE_FMT_S16, 22050, 2}, 1},
    {"six_channels.wav", "wav", {}, {"pcm_s16le", AV_SAMPLE_FMT_S16, 11025, 6}, 1},  // the extensible header
};

bool WriteAll(const std::string& folder, const FileRecipe* begin, const FileRecipe* end) {
  bool ok = true;
  for (const FileRecipe* recipe = begin; recipe != end; ++recipe) {
    const bool present = (recipe->video.encoder == nullptr || avcodec_find_encoder_by_name(recipe->video.encoder)) &&
                         (recipe->sound.encoder == nullptr || avcodec_find_encoder_by_name(recipe->sound.encoder));
    if (!present) continue;  // an FFmpeg built without that encoder
    const std::string path = folder + "/" + recipe->name;
    const std::string failure = Writer().Write(path, *recipe);
    if (!failure.empty()) {
      std::fprintf(stderr, "%s: %s\n", path.c_str(), failure.c_str());
      ok = false;
    }
  }
  return ok;
}

bool JoinAll(const std::string& folder) {
  bool ok = true;
  for (const JoinRecipe& recipe : kJoinedFiles) {
    std::vector<std::string> parts;
    for (const char* part : recipe.parts) {
      const std::string path = folder + "/" + part;
      if (std::ifstream(path).good()) parts.push_back(path);
    }
    if (parts.size() != recipe.parts.size()) continue;  // a part's encoder is missing
    const std::string path = folder + "/" + recipe.name;
    const std::string failure = media::testing::JoinClips(path, parts);
    if (!failure.empty()) {
      std::fprintf(stderr, "%s: %s\n", path.c_str(), failure.c_str());
      ok = false;
    }
  }
  return ok;
}

// The damaged clips, made from h264_long_gop.avi where it was written.
bool DamageAll(const std::string& folder) {
  using namespace media::testing;
  const std::vector<uint8_t> clip = ReadBytes(folder + "/h264_long_gop.avi");
  if (clip.empty()) return true;  // no H.264 encoder
  const std::vector<VideoChunk> chunks = VideoChunks(clip);
  if (chunks.empty()) {
    std::fprintf(stderr, "h264_long_gop.avi holds no video chunks\n");
    return false;
  }
  std::vector<uint8_t> overwritten = clip;
  OverwriteChunk(overwritten, chunks[0], 4);  // its start code kept
  WriteFile(folder + "/h264_first_key_frame_overwritten.avi", overwritten);
  std::vector<uint8_t> everyKey = clip;
  IndexEveryFrameAsKey(everyKey);
  SetStreamRate(everyKey, 1000);
  WriteFile(folder + "/h264_every_frame_indexed_as_key_1000fps.avi", everyKey);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s <avi folder> <wav folder>\n", argv[0]);
    return 2;
  }
  av_log_set_level(AV_LOG_ERROR);
  const bool avi =
      WriteAll(argv[1], std::begin(kAviFiles), std::end(kAviFiles)) && JoinAll(argv[1]) && DamageAll(argv[1]);
  const bool wav = WriteAll(argv[2], std::begin(kWavFiles), std::end(kWavFiles));
  return avi && wav ? 0 : 1;
}
