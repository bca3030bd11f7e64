// What converting sound between a device's rate and 44.1 kHz costs, per
// second of sound, in the blocks the wave input and the sound output use:
// the input's 1024 device frames to 16-bit 44.1 kHz stereo, the output's
// 256 mixer frames to the device's rate in float. The rate 44100 to 44100
// is the input's cost when nothing is resampled (the 16-bit rounding only).
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "platform/audio/resampler.h"

namespace {

// Music-like input: two tones and a little noise, stereo, one second.
std::vector<float> Sound(uint32_t rate) {
  std::vector<float> s(size_t{rate} * 2);
  uint32_t noise = 1;
  for (uint32_t i = 0; i < rate; ++i) {
    noise = noise * 1664525u + 1013904223u;
    const double t = static_cast<double>(i) / rate;
    const double v = 0.4 * std::sin(2 * M_PI * 110 * t) + 0.2 * std::sin(2 * M_PI * 1000 * t) +
                     0.05 * (static_cast<double>(noise >> 8) / (1 << 24) - 0.5);
    s[2 * i] = s[2 * i + 1] = static_cast<float>(v);
  }
  return s;
}

// One iteration converts one second of sound.
void Convert(benchmark::State& state, uint32_t inputRate, uint32_t outputRate, audio::SampleType type,
             uint32_t block) {
  audio::Resampler resampler(inputRate, outputRate, 2, type, block);
  if (!resampler.ok()) {
    state.SkipWithError("the resampler refused the rates");
    return;
  }
  const std::vector<float> sound = Sound(inputRate);
  std::vector<float> out(size_t{resampler.MaxOutputFrames()} * 2);
  for (auto _ : state) {
    for (uint32_t at = 0; at + block <= inputRate; at += block) {
      benchmark::DoNotOptimize(resampler.Convert(sound.data() + size_t{at} * 2, block, out.data()));
    }
    benchmark::ClobberMemory();
  }
  // Seconds of sound per second of work: how many times faster than it plays.
  state.counters["x_realtime"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_InputTo44k(benchmark::State& state) {
  Convert(state, static_cast<uint32_t>(state.range(0)), 44100, audio::SampleType::Int16, 1024);
}
BENCHMARK(BM_InputTo44k)->Arg(44100)->Arg(48000)->Arg(88200)->Arg(96000)->Unit(benchmark::kMicrosecond);

void BM_OutputFrom44k(benchmark::State& state) {
  Convert(state, 44100, static_cast<uint32_t>(state.range(0)), audio::SampleType::Float, 256);
}
BENCHMARK(BM_OutputFrom44k)->Arg(44100)->Arg(48000)->Arg(96000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
