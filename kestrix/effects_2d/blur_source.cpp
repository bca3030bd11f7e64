/*
 * Supplies Blur Source's knob table, dialog wiring and rendering on top of BoxBlurEffect. Render
 * turns the knobs, or the note's velocity, into a blur step in texture coordinates and may scale
 * that step by AnimationFactor. It then runs the passes: horizontal from the source, vertical and
 * horizontal passes alternating between the two render targets, and a final vertical pass into the
 * host's target.
 */
#include "effects_2d/blur_source.h"

#include <cmath>
#include <cstdio>

#include "platform/gfx/device.h"
#include "platform/window/kit/dialog_helpers.h"

namespace kestrix {
namespace {

constexpr int kDialog = 179;
// kQuarterTurn times kPerQuarterTurn is about 1, so the ramps below run from 0 to 1, or from 1 to
// 0, across the first quarter turn.
constexpr float kQuarterTurn = 1.57075f;
constexpr float kPerQuarterTurn = 0.6366385f;

void FormatAnimType(int32_t value, char* text, lv::Plug*, int32_t) {
  static constexpr const char* kNames[4] = {"Off On Cyc", "On Off Cyc", "Off On", "On Off"};
  // An out-of-range value shows the first name, and at most 16 bytes, terminator included, are
  // written.
  std::snprintf(text, 16, "%s", kNames[value >= 0 && value < 4 ? value : 0]);
}

const lv::ParamInfo kParams[] = {
    {0, 128, 0, 0, lv::ChunkTag("XBLR"), "X Blur", nullptr},
    {0, 128, 0, 0, lv::ChunkTag("YBLR"), "Y Blur", nullptr},
    {1, 16, 0, 0, lv::ChunkTag("PASS"), "Passes", nullptr},
    {0, 3, 0, 0, lv::ChunkTag("TYPE"), "Anim Type", FormatAnimType},
};

constexpr kit::OptionCheckBox kCheckBoxes[] = {
    {1015, BlurSource::kStretch},
    {1018, BlurSource::kEraseOnNoteOff},
    {1023, BlurSource::kResetEachNote},
    {1020, BlurSource::kLooped},
    {kit::audio_box::kVolumeVelocity, BlurSource::kVolumeFollowsVelocity},
    {kit::audio_box::kPanVelocity, BlurSource::kPanFollowsVelocity},
    {1046, BlurSource::kAnimated},
    {1034, BlurSource::kVelocityStrength},
};

}  // namespace

float BlurSource::AnimationFactor(int32_t type, uint8_t velocity, uint64_t ms) {
  // Example: velocity 100 at 100 ms gives a = 1.0, so type 2 returns about 0.64 and type 3 about
  // 0.36. By 1000 ms a = 10, and they hold at 1 and 0. Types 0 and 1 range from -1 to 1.
  const float a = float(double(velocity) * double(ms) * 0.0001);
  switch (type) {
    case 0: return std::sin(VelocityPulsePhase(velocity, ms));
    case 1: return std::cos(VelocityPulsePhase(velocity, ms));
    case 2: return a < kQuarterTurn ? a * kPerQuarterTurn : 1.0f;
    case 3: return a < kQuarterTurn ? (kQuarterTurn - a) * kPerQuarterTurn : 0.0f;
    default: return 1.0f;
  }
}

bool BlurSource::IsParamEnabled(int32_t i) {
  // With Velocity Strength on, Render takes the width from the velocity, so the X and Y Blur knobs
  // are greyed out.
  if (i < 2) return (options_ & kVelocityStrength) == 0;
  if (i == 3) return (options_ & kAnimated) != 0;
  return true;
}

const lv::ParamInfo* BlurSource::GetParamInfo(int32_t i) { return &kParams[Index(i)]; }

bool BlurSource::CreateDeviceObjects() {
  return CreateObjects({{{nullptr, nullptr},
                         {"vs_pass2Horiz", "ps_pass2Horiz"},
                         {"vs_pass2Vert", "ps_pass2Vert"},
                         {nullptr, nullptr}}});
}

bool BlurSource::Configure(lv::WindowHandle owner) {
  return RunSettingsDialog(kDialog, owner, kCheckBoxes, &volume_, &pan_);
}

void BlurSource::Render(uint32_t milliseconds) {
  gfx::Device* device = nullptr;
  if (!BeginPasses(milliseconds, &device)) return;
  float size[2] = {inverseWidth_, inverseHeight_};
  if ((options_ & kAnimated) != 0) {
    const float f = AnimationFactor(params_[3], velocity, timeSinceNoteOn_);
    size[0] *= f;
    size[1] *= f;
  }
  if ((options_ & kVelocityStrength) != 0) {
    size[0] *= float(velocity) / 16.0f;
    size[1] *= float(velocity) / 16.0f;
  } else {
    size[0] *= float(params_[0]) / 16.0f;
    size[1] *= float(params_[1]) / 16.0f;
  }
  static constexpr float kWhite[4] = {1, 1, 1, 1};
  DrawPass(device, kHorizontal, -1, 0, size, kWhite);
  const int32_t passes = std::clamp(params_[2], 1, 16);
  // With 1 pass the draws are horizontal from the source into 0, then the final vertical from 0
  // into the host's target. Each extra pass adds vertical 0 to 1 and horizontal 1 to 0, so 3
  // passes make six draws.
  for (int32_t i = 1; i < passes; ++i) {
    DrawPass(device, kVertical, 0, 1, size, kWhite);
    DrawPass(device, kHorizontal, 1, 0, size, kWhite);
  }
  // Depth testing is turned on only for the last draw, the one into the host's target.
  device->SetRenderState(gfx::RenderState::ZEnable, 1);
  DrawPass(device, kVertical, 0, -1, size, kWhite);
  EndPasses(device);
}

}  // namespace kestrix
