// Writes an AVI file through FFmpeg's own muxer: <seconds> of a green
// 320 x 240 picture (raw BGR, 5 frames a second) beside a stereo 16-bit tone of <hz>
// at 44.1 kHz, a quarter of full scale. A tone of whole hertz fits the file
// in whole periods, so the sound loops without a click.
//
// Usage: make_tone_avi <file.avi> <seconds> <hz>
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 240;
// Five pictures a second divide 44100 evenly, so each picture gets exactly 8820 sound samples.
constexpr int kFrameRate = 5;
constexpr int kSoundRate = 44100;
constexpr double kPi = 3.14159265358979323846;

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: make_tone_avi <file.avi> <seconds> <hz>\n");
    return 2;
  }
  const char* path = argv[1];
  // A count that atoi cannot read gives 0 frames, which the check below rejects before anything is
  // written; "3" gives 15 frames.
  const int frames = std::atoi(argv[2]) * kFrameRate;
  const double hz = std::atof(argv[3]);
  AVFormatContext* output = nullptr;
  if (frames <= 0 || hz <= 0 || avformat_alloc_output_context2(&output, nullptr, "avi", path) < 0) return 1;
  const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_RAWVIDEO);
  AVCodecContext* encoder = avcodec_alloc_context3(codec);
  encoder->width = kWidth;
  encoder->height = kHeight;
  encoder->pix_fmt = AV_PIX_FMT_BGR24;
  // One tick per picture, so picture i gets pts i.
  encoder->time_base = {1, kFrameRate};
  if (avcodec_open2(encoder, codec, nullptr) < 0) return 1;
  AVStream* video = avformat_new_stream(output, nullptr);
  video->time_base = encoder->time_base;
  avcodec_parameters_from_context(video->codecpar, encoder);
  AVStream* sound = avformat_new_stream(output, nullptr);
  sound->codecpar->codec_type = AVMEDIA_TYPE_AUDIO;
  sound->codecpar->codec_id = AV_CODEC_ID_PCM_S16LE;
  sound->codecpar->sample_rate = kSoundRate;
  av_channel_layout_default(&sound->codecpar->ch_layout, 2);
  sound->codecpar->bits_per_coded_sample = 16;
  // Two channels of two bytes each.
  sound->codecpar->block_align = 4;
  // One tick per sample, so sound timestamps count samples.
  sound->time_base = {1, kSoundRate};
  if (avio_open(&output->pb, path, AVIO_FLAG_WRITE) < 0 || avformat_write_header(output, nullptr) < 0) return 1;

  AVFrame* picture = av_frame_alloc();
  picture->format = encoder->pix_fmt;
  picture->width = kWidth;
  picture->height = kHeight;
  av_frame_get_buffer(picture, 0);
  AVPacket* packet = av_packet_alloc();
  constexpr int samplesPerFrame = kSoundRate / kFrameRate;
  // Left and right samples interleaved, 8820 pairs.
  std::vector<int16_t> samples(size_t{samplesPerFrame} * 2);
  bool written = true;
  for (int i = 0; i < frames && written; ++i) {
    // The encoder may still share the buffer with a packet it returned; writing without this could
    // change that packet.
    av_frame_make_writable(picture);
    for (int y = 0; y < kHeight; ++y) {
      uint8_t* row = picture->data[0] + y * picture->linesize[0];
      for (int x = 0; x < kWidth; ++x) {
        // BGR order: only the middle byte, green, is set.
        row[3 * x] = 0;
        row[3 * x + 1] = 200;
        row[3 * x + 2] = 0;
      }
    }
    picture->pts = i;
    written = avcodec_send_frame(encoder, picture) >= 0;
    while (written && avcodec_receive_packet(encoder, packet) == 0) {
      // The muxer may change the stream's time base when the header is written, so packet times
      // are converted to it.
      av_packet_rescale_ts(packet, encoder->time_base, video->time_base);
      packet->stream_index = video->index;
      written = av_interleaved_write_frame(output, packet) >= 0;
    }
    for (int s = 0; s < samplesPerFrame; ++s) {
      // Time comes from the absolute sample index, so the phase carries on across packets: frame
      // 2, sample 0 is index 17640, t = 0.4 s.
      const double t = static_cast<double>(i * samplesPerFrame + s) / kSoundRate;
      // A quarter of full scale is about 8192; both channels get the same value.
      samples[2 * s] = samples[2 * s + 1] = static_cast<int16_t>(std::lround(0.25 * 32767 * std::sin(2 * kPi * hz * t)));
    }
    av_new_packet(packet, samplesPerFrame * 4);
    std::memcpy(packet->data, samples.data(), samplesPerFrame * 4);
    // Frame i's sound starts at sample i × 8820, the same moment as picture i at i/5 s.
    packet->pts = packet->dts = static_cast<int64_t>(i) * samplesPerFrame;
    packet->duration = samplesPerFrame;
    packet->stream_index = sound->index;
    // Once any write fails, written stays false and the loop ends.
    written = written && av_interleaved_write_frame(output, packet) >= 0;
  }
  // The trailer is written only when every packet went out.
  written = written && av_write_trailer(output) >= 0;
  av_packet_free(&packet);
  av_frame_free(&picture);
  avcodec_free_context(&encoder);
  avio_closep(&output->pb);
  avformat_free_context(output);
  if (!written) std::fprintf(stderr, "could not write %s\n", path);
  return written ? 0 : 1;
}
