#include "platform/audio/resampler.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include "platform/audio/audio_log.h"

namespace audio {

Resampler::Resampler(uint32_t inputRate, uint32_t outputRate, int channels, SampleType output,
                     uint32_t maxInputFrames)
    : inputRate_(inputRate), outputRate_(outputRate), channels_(channels),
      maxInputFrames_(maxInputFrames) {
  if (inputRate == 0 || outputRate == 0 || channels < 1 || maxInputFrames == 0) return;
  // Room for the block itself at the new rate, and for the frames the filter
  // held back from earlier blocks.
  maxOutputFrames_ = static_cast<uint32_t>((uint64_t{maxInputFrames} * outputRate + inputRate - 1) / inputRate) + 256;

  AVChannelLayout layout;
  av_channel_layout_default(&layout, channels);
  const AVSampleFormat outputFormat = output == SampleType::Int16 ? AV_SAMPLE_FMT_S16 : AV_SAMPLE_FMT_FLT;
  SwrContext* context = nullptr;
  int error = swr_alloc_set_opts2(&context, &layout, outputFormat, static_cast<int>(outputRate), &layout,
                                  AV_SAMPLE_FMT_FLT, static_cast<int>(inputRate), 0, nullptr);
  if (error >= 0) {
    // A long filter with a sharp edge: flat within 0.001 dB to 21 kHz and
    // rejecting what would fold back from above 22.05 kHz by over 120 dB,
    // where FFmpeg's default loses 0.2 dB at 19 kHz and folds 23 kHz back
    // at -20 dB. The top bins of the spectrum analysis weigh most, so
    // they must hear what was played; it costs a few milliseconds of
    // processor time per second of sound (bench/README.md).
    av_opt_set_int(context, "filter_size", 256, 0);
    av_opt_set_double(context, "cutoff", 0.995, 0);
    // No dither on the way to 16 bits: the analysis downstream weighs the
    // high bins thousands of times more than the low ones, where one step of
    // added noise would outweigh quiet music. (Dither is off by default;
    // said here so that it stays so.)
    av_opt_set_int(context, "dither_method", SWR_DITHER_NONE, 0);
    error = swr_init(context);
  }
  av_channel_layout_uninit(&layout);
  if (error < 0) {
    swr_free(&context);
    Log("Audio: cannot convert sound from %u Hz to %u Hz", inputRate, outputRate);
    return;
  }
  context_ = context;
}

Resampler::~Resampler() { swr_free(&context_); }

uint32_t Resampler::Convert(const float* in, uint32_t frames, void* out) {
  if (!context_) return 0;
  if (frames > maxInputFrames_) frames = maxInputFrames_;
  const uint8_t* inPlanes[1] = {reinterpret_cast<const uint8_t*>(in)};
  uint8_t* outPlanes[1] = {static_cast<uint8_t*>(out)};
  const int made = swr_convert(context_, outPlanes, static_cast<int>(maxOutputFrames_), inPlanes,
                               static_cast<int>(frames));
  return made > 0 ? static_cast<uint32_t>(made) : 0;
}

void Resampler::Reset() {
  // Initialising again clears the filter's history and what it held back.
  if (context_ && swr_init(context_) < 0) swr_free(&context_);
}

}  // namespace audio
