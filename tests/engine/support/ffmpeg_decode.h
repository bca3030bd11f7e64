#pragma once
// Reads a video file the way players do, with FFmpeg itself: every packet of
// its video stream from start to end through the decoder, index or no index.
#include <cstdint>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace lvtest {

struct DecodedVideo {
  std::string error;  // empty when the file opened and decoded to its end
  int width = 0;
  int height = 0;
  // A byte from the middle of each frame (plane 0, in the decoder's format).
  std::vector<uint8_t> centres;
  int Frames() const { return static_cast<int>(centres.size()); }
};

inline DecodedVideo DecodeEveryFrame(const std::string& path) {
  DecodedVideo video;
  AVFormatContext* format = nullptr;
  if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0) {
    video.error = "cannot open " + path;
    return video;
  }
  const AVCodec* codec = nullptr;
  const int stream = avformat_find_stream_info(format, nullptr) < 0
                         ? -1
                         : av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
  AVCodecContext* decoder = stream >= 0 ? avcodec_alloc_context3(codec) : nullptr;
  if (decoder == nullptr || avcodec_parameters_to_context(decoder, format->streams[stream]->codecpar) < 0 ||
      avcodec_open2(decoder, codec, nullptr) < 0) {
    video.error = "no video stream to decode in " + path;
  } else {
    video.width = decoder->width;
    video.height = decoder->height;
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    auto receive = [&] {
      while (avcodec_receive_frame(decoder, frame) == 0) {
        video.centres.push_back(frame->data[0][static_cast<size_t>(frame->height / 2) * frame->linesize[0] +
                                              static_cast<size_t>(frame->width / 2)]);
        av_frame_unref(frame);
      }
    };
    int result;
    while ((result = av_read_frame(format, packet)) >= 0) {
      if (packet->stream_index == stream && avcodec_send_packet(decoder, packet) < 0)
        video.error = "a packet was refused";
      av_packet_unref(packet);
      receive();
    }
    if (result != AVERROR_EOF) video.error = "reading stopped before the end";
    avcodec_send_packet(decoder, nullptr);
    receive();
    av_frame_free(&frame);
    av_packet_free(&packet);
  }
  avcodec_free_context(&decoder);
  avformat_close_input(&format);
  return video;
}

}  // namespace lvtest
