#pragma once
// Converts interleaved float sound from one sample rate to another with
// FFmpeg's resampler (libswresample), into 16-bit or float samples. FFmpeg
// may grow its own buffers while converting, so it runs on a thread of ours,
// never in a driver's real-time callback. 16-bit output is rounded to the
// nearest value and clipped, without dither: sound that already lies on the
// 16-bit grid at the same rate comes out exactly as it went in.
#include <cstdint>
#include <memory>

struct SwrContext;

namespace audio {

enum class SampleType { Int16, Float };

class Resampler {
 public:
  // `maxInputFrames`: the most frames one Convert call is given.
  Resampler(uint32_t inputRate, uint32_t outputRate, int channels, SampleType output, uint32_t maxInputFrames);
  ~Resampler();
  Resampler(const Resampler&) = delete;
  Resampler& operator=(const Resampler&) = delete;

  // False when FFmpeg refused the rates or the channel count.
  bool ok() const { return context_ != nullptr; }
  uint32_t InputRate() const { return inputRate_; }
  uint32_t OutputRate() const { return outputRate_; }
  int Channels() const { return channels_; }

  // The most frames one Convert call returns: the room its output needs.
  uint32_t MaxOutputFrames() const { return maxOutputFrames_; }

  // Converts `frames` interleaved frames (at most maxInputFrames) into `out`
  // (int16_t or float, as made, room for MaxOutputFrames) and returns the
  // frames written. The filter holds back a few frames at first: they come
  // out with the next calls.
  uint32_t Convert(const float* in, uint32_t frames, void* out);

  // Forgets the sound held in the filter, as after a break in the input.
  void Reset();

 private:
  uint32_t inputRate_;
  uint32_t outputRate_;
  int channels_;
  uint32_t maxInputFrames_;
  uint32_t maxOutputFrames_ = 0;
  SwrContext* context_ = nullptr;
};

}  // namespace audio
