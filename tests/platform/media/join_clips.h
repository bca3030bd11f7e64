#pragma once

// Clips joined as performers join them, with FFmpeg's concat demuxer and
// their packets copied; shared by the media tests and the fuzz corpus writer.

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
}

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace media::testing {

// Joins the files into one AVI as `ffmpeg -f concat -safe 0 -i list -c copy`
// does: the concat demuxer reads them one after another and every packet is
// copied as it stands. Empty on success, else what failed.
inline std::string JoinClips(const std::string& path, const std::vector<std::string>& parts) {
  const std::string list = path + ".txt";
  {
    std::ofstream out(list);
    for (const std::string& part : parts) out << "file '" << part << "'\n";
  }
  AVFormatContext* input = nullptr;
  AVDictionary* options = nullptr;
  av_dict_set(&options, "safe", "0", 0);
  const int opened = avformat_open_input(&input, list.c_str(), av_find_input_format("concat"), &options);
  av_dict_free(&options);
  std::remove(list.c_str());
  if (opened < 0) return "the concat demuxer cannot read the list";
  std::string failure;
  AVFormatContext* output = nullptr;
  AVPacket* packet = av_packet_alloc();
  if (avformat_find_stream_info(input, nullptr) < 0) failure = "no stream information";
  if (failure.empty() && avformat_alloc_output_context2(&output, nullptr, "avi", path.c_str()) < 0)
    failure = "no AVI muxer";
  for (unsigned i = 0; failure.empty() && i < input->nb_streams; ++i) {
    AVStream* stream = avformat_new_stream(output, nullptr);
    avcodec_parameters_copy(stream->codecpar, input->streams[i]->codecpar);
    stream->codecpar->codec_tag = 0;
    stream->time_base = input->streams[i]->time_base;
  }
  if (failure.empty() && avio_open(&output->pb, path.c_str(), AVIO_FLAG_WRITE) < 0) failure = "cannot create " + path;
  if (failure.empty() && avformat_write_header(output, nullptr) < 0) failure = "cannot write the header";
  std::vector<int64_t> lastDts(input->nb_streams, AV_NOPTS_VALUE);
  while (failure.empty() && av_read_frame(input, packet) >= 0) {
    av_packet_rescale_ts(packet, input->streams[packet->stream_index]->time_base,
                         output->streams[packet->stream_index]->time_base);
    packet->pos = -1;
    // Where a part's timing does not fit the first part's time base, the
    // ffmpeg tool moves a packet's time on past the one before, as here.
    int64_t& last = lastDts[packet->stream_index];
    if (packet->dts != AV_NOPTS_VALUE && last != AV_NOPTS_VALUE && packet->dts <= last) {
      packet->dts = last + 1;
      if (packet->pts != AV_NOPTS_VALUE && packet->pts < packet->dts) packet->pts = packet->dts;
    }
    if (packet->dts != AV_NOPTS_VALUE) last = packet->dts;
    if (av_interleaved_write_frame(output, packet) < 0) failure = "cannot copy a packet";
    av_packet_unref(packet);
  }
  if (failure.empty() && av_write_trailer(output) < 0) failure = "cannot finish the file";
  av_packet_free(&packet);
  if (output && output->pb) avio_closep(&output->pb);
  avformat_free_context(output);
  avformat_close_input(&input);
  return failure;
}

}  // namespace media::testing
