#include "platform/audio/resampler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;

// Converts `in` (interleaved) in blocks of `block` frames, as a device
// thread would, and checks that no call writes past the room it promised.
template <typename Out>
std::vector<Out> ConvertAll(audio::Resampler& resampler, const std::vector<float>& in, uint32_t block) {
  const int channels = resampler.Channels();
  constexpr size_t kGuard = 64;
  constexpr uint8_t kGuardByte = 0xA5;
  const size_t room = size_t{resampler.MaxOutputFrames()} * channels * sizeof(Out);
  std::vector<uint8_t> buffer(room + kGuard, kGuardByte);
  std::vector<Out> out;
  const uint32_t frames = static_cast<uint32_t>(in.size() / channels);
  for (uint32_t at = 0; at < frames; at += block) {
    const uint32_t n = std::min(block, frames - at);
    const uint32_t made = resampler.Convert(in.data() + size_t{at} * channels, n, buffer.data());
    EXPECT_LE(made, resampler.MaxOutputFrames());
    for (size_t i = room; i < buffer.size(); ++i) EXPECT_EQ(buffer[i], kGuardByte) << "written past the room at " << i;
    const Out* converted = reinterpret_cast<const Out*>(buffer.data());
    out.insert(out.end(), converted, converted + size_t{made} * channels);
  }
  return out;
}

// Stereo sine of `amplitude` (full scale 1) at `hz`, `seconds` long.
std::vector<float> Sine(double hz, uint32_t rate, double seconds, double amplitude) {
  std::vector<float> s;
  const auto frames = static_cast<size_t>(rate * seconds);
  for (size_t i = 0; i < frames; ++i) {
    const auto v = static_cast<float>(amplitude * std::sin(2 * kPi * hz * static_cast<double>(i) / rate));
    s.push_back(v);
    s.push_back(v);
  }
  return s;
}

// Amplitude of the `hz` component of the left channel from `from` on,
// through a Hann window, so that a strong tone nearby does not leak in.
double AmplitudeAt(const std::vector<int16_t>& stereo, double hz, uint32_t rate, size_t from) {
  const size_t count = stereo.size() / 2 - from;
  double re = 0, im = 0;
  for (size_t i = 0; i < count; ++i) {
    const double window = 0.5 - 0.5 * std::cos(2 * kPi * static_cast<double>(i) / static_cast<double>(count));
    const double phase = 2 * kPi * hz * static_cast<double>(i) / rate;
    re += window * stereo[2 * (from + i)] / 32768.0 * std::cos(phase);
    im += window * stereo[2 * (from + i)] / 32768.0 * std::sin(phase);
  }
  return 4 * std::hypot(re, im) / static_cast<double>(count);
}

TEST(Resampler, AtTheSameRate16BitSoundComesBackExactlyAndLoudSoundClips) {
  audio::Resampler resampler(44100, 44100, 2, audio::SampleType::Int16, 512);
  ASSERT_TRUE(resampler.ok());
  // Every 16-bit value once, as a device hands them: value / 32768.
  std::vector<float> in;
  std::vector<int16_t> expected;
  for (int v = -32768; v <= 32767; ++v) {
    in.push_back(static_cast<float>(v / 32768.0));
    in.push_back(static_cast<float>(-v / 32768.0));
    expected.push_back(static_cast<int16_t>(v));
    expected.push_back(static_cast<int16_t>(std::min(-v, 32767)));
  }
  // Beyond full scale: clipped, not wrapped.
  for (float v : {1.5f, -1.5f, 1.0f}) {
    in.push_back(v);
    in.push_back(v);
    const int16_t clipped = v > 0 ? 32767 : -32768;
    expected.push_back(clipped);
    expected.push_back(clipped);
  }
  // Half a step rounds to the nearest value; no dither adds a step.
  in.push_back(static_cast<float>(100.25 / 32768));
  in.push_back(static_cast<float>(-100.75 / 32768));
  expected.push_back(100);
  expected.push_back(-101);

  std::vector<int16_t> out = ConvertAll<int16_t>(resampler, in, 512);
  ASSERT_EQ(out.size(), expected.size());
  EXPECT_EQ(out, expected);
}

class ResamplerRates : public testing::TestWithParam<uint32_t> {};

// A 1 kHz tone from a device's rate keeps its pitch, its level and its
// length at 44.1 kHz, and gains no other tone; silence stays exact zeros.
TEST_P(ResamplerRates, ToneKeepsPitchLevelAndLengthAndSilenceStaysZero) {
  const uint32_t rate = GetParam();
  audio::Resampler resampler(rate, 44100, 2, audio::SampleType::Int16, 1024);
  ASSERT_TRUE(resampler.ok());
  std::vector<float> in = Sine(1000, rate, 1.0, 0.5);
  in.resize(in.size() + size_t{rate} * 2, 0.0f);  // then a second of silence
  const std::vector<int16_t> out = ConvertAll<int16_t>(resampler, in, 1024);

  // Length: two seconds at 44.1 kHz, but for the frames the filter holds.
  EXPECT_NEAR(static_cast<double>(out.size() / 2), 2 * 44100.0, 200);
  const std::vector<int16_t> tone(out.begin(), out.begin() + 2 * 44100 * 9 / 10);
  EXPECT_NEAR(AmplitudeAt(tone, 1000, 44100, 4410), 0.5, 0.5 * 0.002);  // within 0.02 dB
  for (double other : {500.0, 2000.0, 3000.0, 1000.0 * rate / 44100}) {
    if (std::abs(other - 1000) > 1) {
      EXPECT_LT(AmplitudeAt(tone, other, 44100, 4410), 1e-4) << other << " Hz";
    }
  }
  for (size_t i = 2 * (44100 + 4410); i < out.size(); ++i) ASSERT_EQ(out[i], 0) << "frame " << i / 2;
}

// The top of the band, where the spectrum's weights are largest, passes
// at its level; what lies above 22.05 kHz at a device's higher rate does
// not fold back into it.
TEST_P(ResamplerRates, HighTonesPassAndTonesAboveTheBandDoNotFoldBack) {
  const uint32_t rate = GetParam();
  for (double hz : {15000.0, 19000.0, 21000.0}) {
    audio::Resampler resampler(rate, 44100, 2, audio::SampleType::Int16, 1024);
    const std::vector<int16_t> out = ConvertAll<int16_t>(resampler, Sine(hz, rate, 0.5, 0.5), 1024);
    EXPECT_NEAR(AmplitudeAt(out, hz, 44100, 2048), 0.5, 0.5 * 0.002) << hz << " Hz";  // within 0.02 dB
  }
  if (rate == 44100) return;
  const double above = 23000;  // would sound at 44100 - 23000 = 21100 Hz
  audio::Resampler resampler(rate, 44100, 2, audio::SampleType::Int16, 1024);
  const std::vector<int16_t> out = ConvertAll<int16_t>(resampler, Sine(above, rate, 0.5, 0.5), 1024);
  EXPECT_LT(AmplitudeAt(out, 44100 - above, 44100, 2048), 1e-4);  // below -74 dB: the 16-bit rounding's floor
}

INSTANTIATE_TEST_SUITE_P(DeviceRates, ResamplerRates, testing::Values(44100u, 48000u, 88200u, 96000u));

TEST(Resampler, FloatOutToADeviceRateAndResetForgetsTheHeldSound) {
  audio::Resampler resampler(44100, 48000, 2, audio::SampleType::Float, 256);
  ASSERT_TRUE(resampler.ok());
  const std::vector<float> loud = Sine(1000, 44100, 0.1, 0.9);
  std::vector<float> out = ConvertAll<float>(resampler, loud, 256);
  EXPECT_NEAR(static_cast<double>(out.size() / 2), 4800, 300);  // less what the filter holds

  // After a break, what the filter still held of the tone is gone: silence
  // comes out as exact zeros from the first frame.
  resampler.Reset();
  out = ConvertAll<float>(resampler, std::vector<float>(2 * 4410, 0.0f), 256);
  ASSERT_FALSE(out.empty());
  for (float v : out) ASSERT_EQ(v, 0.0f);
}

TEST(Resampler, RefusesRatesOrChannelsItCannotUse) {
  EXPECT_FALSE(audio::Resampler(0, 44100, 2, audio::SampleType::Int16, 256).ok());
  EXPECT_FALSE(audio::Resampler(48000, 44100, 0, audio::SampleType::Int16, 256).ok());
  audio::Resampler refused(48000, 0, 2, audio::SampleType::Int16, 256);
  float in[4] = {};
  int16_t out[4];
  EXPECT_EQ(refused.Convert(in, 2, out), 0u);
}

}  // namespace
