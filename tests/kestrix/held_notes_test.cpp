// Patches held for days and weeks (installations run one latched note for a
// season): every animation's step per frame stays what it is a second into
// the note, after a day, a week, a month and across the 49.7-day point where
// a 32-bit millisecond count would wrap.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <numbers>

#include "effects_2d/kaleidoscope_source.h"
#include "effects_3d/cube_wall_source.h"
#include "effects_3d/sphere_pulse_source.h"
#include "effects_3d/wormhole_source.h"
#include "plugins/warp_source.h"
#include "source_effect.h"

namespace {

constexpr double kTurn = 2 * std::numbers::pi;
constexpr uint64_t kDay = 24ull * 3600 * 1000;

int32_t warpDefaults[builtin::kNumWarpParams] = {0, 0, 0, 0, 5, 0, 0, 100, 64};

float WarpTerm(int32_t style, uint32_t options, uint8_t velocity, uint64_t ms, float builtin::WarpConstants::*term) {
  return builtin::ComputeWarpConstants(style, options, warpDefaults, velocity, ms, 1.0f).*term;
}

struct Animation {
  const char* name;
  std::function<float(uint64_t)> value;
  double period;  // 0: not periodic, the size of the step is compared
};

// How far the animation moved between two frames, within one period.
double Step(const Animation& a, uint64_t from, uint64_t to) {
  const double d = double(a.value(to)) - double(a.value(from));
  return a.period > 0 ? std::remainder(d, a.period) : std::fabs(d);
}

TEST(HeldNotes, EveryAnimationKeepsItsStepPerFrameForWeeksAndAcrossTheCountWrap) {
  using builtin::WarpConstants;
  const Animation animations[] = {
      {"Warp Spin", [](uint64_t t) { return WarpTerm(1, 0, 64, t, &WarpConstants::rot); }, kTurn},
      {"Warp Spin, velocity", [](uint64_t t) { return WarpTerm(1, builtin::WarpSource::kVelocityActive, 30, t, &WarpConstants::rot); }, kTurn},
      {"Warp Flower", [](uint64_t t) { return WarpTerm(4, 0, 64, t, &WarpConstants::petalOffset); }, kTurn},
      {"Warp Pinch", [](uint64_t t) { return WarpTerm(3, 0, 64, t, &WarpConstants::petalOffset); }, kTurn},
      // None of the times below falls on one of the spiral's turns.
      {"Warp Spiral", [](uint64_t t) { return WarpTerm(0, 0, 64, t, &WarpConstants::twist); }, 0},
      {"Blur, Glow and Smooth pulse", [](uint64_t t) { return kestrix::SourceEffect::VelocityPulsePhase(100, t); }, kTurn},
      {"Kaleidoscope pattern", [](uint64_t t) { return kestrix::KaleidoscopeSource::MotionAt(100, t).patternAngle; }, kTurn},
      {"Kaleidoscope source", [](uint64_t t) { return kestrix::KaleidoscopeSource::MotionAt(20, t).sourceAngle; }, kTurn},
      {"Wormhole drift", [](uint64_t t) { return kestrix::WormholeSource::DriftedOffset(50, 100, t); }, 1},
      {"Sphere Pulse offset", [](uint64_t t) { return kestrix::SpherePulseSource::WaveAngles(t)[1]; }, kTurn},
      {"Sphere Pulse multiplier", [](uint64_t t) { return kestrix::SpherePulseSource::WaveAngles(t)[3]; }, kTurn},
      {"Cube Wall swirl", [](uint64_t t) { return kestrix::CubeWallSource::Swirl(10, t); }, kTurn},
  };
  const struct {
    const char* name;
    uint64_t start;
  } helds[] = {
      {"a day", kDay},
      {"a week", 7 * kDay},
      {"thirty days", 30 * kDay},
      {"across the 32-bit wrap", (uint64_t(1) << 32) - 500},
      {"a year", 365 * kDay},
  };
  constexpr uint64_t kOneSecond = 1000;
  for (const Animation& a : animations) {
    for (const auto& held : helds) {
      // Sixty frames of 16 and 17 ms, as a 60 Hz loop gives them.
      uint64_t t = held.start, reference = kOneSecond;
      int bad = 0;
      for (int frame = 0; frame < 60; ++frame) {
        const uint64_t frameMs = frame % 3 == 2 ? 17 : 16;
        const double expected = Step(a, reference, reference + frameMs);
        const double step = Step(a, t, t + frameMs);
        ASSERT_NE(expected, 0.0) << a.name;
        if (std::fabs(step - expected) > 0.25 * std::fabs(expected)) ++bad;
        t += frameMs;
        reference += frameMs;
      }
      EXPECT_EQ(bad, 0) << a.name << " held " << held.name << ": frames whose step is off by more than a quarter";
    }
  }
}

}  // namespace
