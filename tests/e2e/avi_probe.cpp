// Reads an AVI file with FFmpeg alone, as other programs do: prints the
// number of whole video packets in it and the number of frames those decode
// to. Fails when FFmpeg cannot open the file or finds no video stream.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: avi_probe <file.avi>\n");
    return 2;
  }
  AVFormatContext* input = nullptr;
  if (avformat_open_input(&input, argv[1], nullptr, nullptr) < 0 || avformat_find_stream_info(input, nullptr) < 0) {
    std::fprintf(stderr, "FFmpeg cannot open %s\n", argv[1]);
    return 1;
  }
  const AVCodec* codec = nullptr;
  const int stream = av_find_best_stream(input, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
  if (stream < 0 || codec == nullptr) {
    std::fprintf(stderr, "no video stream in %s\n", argv[1]);
    return 1;
  }
  AVCodecContext* decoder = avcodec_alloc_context3(codec);
  avcodec_parameters_to_context(decoder, input->streams[stream]->codecpar);
  if (avcodec_open2(decoder, codec, nullptr) < 0) return 1;
  AVPacket* packet = av_packet_alloc();
  AVFrame* frame = av_frame_alloc();
  long packets = 0, decoded = 0;
  auto drain = [&] {
    while (avcodec_receive_frame(decoder, frame) >= 0) ++decoded;
  };
  while (av_read_frame(input, packet) >= 0) {
    // A packet cut short by the end of the file holds no whole picture.
    if (packet->stream_index == stream && !(packet->flags & AV_PKT_FLAG_CORRUPT)) {
      ++packets;
      if (avcodec_send_packet(decoder, packet) >= 0) drain();
    }
    av_packet_unref(packet);
  }
  avcodec_send_packet(decoder, nullptr);
  drain();
  std::printf("%ld %ld\n", packets, decoded);
  av_frame_free(&frame);
  av_packet_free(&packet);
  avcodec_free_context(&decoder);
  avformat_close_input(&input);
  return 0;
}
