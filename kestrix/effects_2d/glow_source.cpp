/*
 * Implements Glow Source on BoxBlurEffect. Render first runs a key pass that takes the source's
 * pixels near the key colour into render target 0. It blurs that by alternating horizontal and
 * vertical passes between the two targets. It then binds the back buffer, optionally draws the
 * unblurred source there, and adds the blurred result with One/One blending. The key colour lives
 * in knobs 0 to 2 as 0 to 255 components. Besides the knobs, the Extras box can set it from the
 * colour chooser or from a pixel picked on screen.
 */
#include "effects_2d/glow_source.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <memory>

#include "platform/gfx/device.h"
#include "platform/window/common_dialogs.h"
#include "platform/window/kit/dialog_helpers.h"
#include "platform/window/screen_pixels.h"

namespace kestrix {
namespace {

constexpr int kDialog = 180;
constexpr int kKeyColourButton = 1058;
constexpr int kPickColourButton = 1033;
constexpr const char* kPickColourText = "Pick Color";

const lv::ParamInfo kParams[] = {
    {0, 255, 0, 0, lv::ChunkTag("KRED"), "Key Red", nullptr},
    {0, 255, 0, 0, lv::ChunkTag("KGRN"), "Key Grn", nullptr},
    {0, 255, 0, 0, lv::ChunkTag("KBLU"), "Key Blue", nullptr},
    {0, 255, 0, 0, lv::ChunkTag("KDST"), "Key Dist", nullptr},
    {0, 128, 0, 0, lv::ChunkTag("XBLR"), "X Glow", nullptr},
    {0, 128, 0, 0, lv::ChunkTag("YBLR"), "Y Glow", nullptr},
    {1, 16, 0, 0, lv::ChunkTag("PASS"), "Passes", nullptr},
};

constexpr kit::OptionCheckBox kCheckBoxes[] = {
    {1015, GlowSource::kStretch},
    {1018, GlowSource::kEraseOnNoteOff},
    {1023, GlowSource::kResetEachNote},
    {1020, GlowSource::kLooped},
    {kit::audio_box::kVolumeVelocity, GlowSource::kVolumeFollowsVelocity},
    {kit::audio_box::kPanVelocity, GlowSource::kPanFollowsVelocity},
    {1022, GlowSource::kPulsing},
    {1021, GlowSource::kSourceUnderGlow},
    {1024, GlowSource::kVelocityStrength},
};

// Kept while the library is loaded, as the colour chooser shows them.
std::array<window::ColourRef, 16> customColours{};

}  // namespace

// "Glow Key Color": the chooser sets the key at once, whatever the dialog
// ends with. "Pick Color" likewise takes the key from the screen: while
// picking, the button shows the pixel under the pointer, and the next left
// click keeps it.
class GlowSource::Extras final : public kit::SettingsDialogExtras {
 public:
  explicit Extras(GlowSource& glow) : glow_(glow) {}
  // Returns true for the two buttons handled here and false for any other control id.
  bool Command(window::Dialog& dialog, int id, window::NotifyCode) override {
    if (id == kPickColourButton) {
      StartPicking(dialog);
      return true;
    }
    if (id != kKeyColourButton) return false;
    window::ColourRequest request;
    request.owner = dialog.Handle();
    // Components pack with red in the low byte: red 255, green 128 and blue 0 give 0x0080FF.
    request.initial = window::ColourRef(glow_.params_[0] | glow_.params_[1] << 8 | glow_.params_[2] << 16);
    request.customColours = &customColours;
    // A cancelled chooser leaves the key unchanged.
    if (const auto chosen = window::ChooseColour(request)) {
      glow_.params_[0] = int32_t(*chosen & 0xFF);
      glow_.params_[1] = int32_t(*chosen >> 8 & 0xFF);
      glow_.params_[2] = int32_t(*chosen >> 16 & 0xFF);
    }
    return true;
  }

 private:
  void StartPicking(window::Dialog& dialog) {
    // A second click on the button while a capture is running does nothing.
    if (picker_ && picker_->Active()) return;
    window::MouseCapture::Handlers handlers;
    handlers.moved = [&dialog](int x, int y) { dialog.SetItemText(kPickColourButton, PixelText(window::ScreenPixel(x, y))); };
    handlers.leftButtonDown = [this, &dialog](int x, int y) {
      // If no screen pixel can be read, the key stays as it was, but picking still ends.
      if (const auto pixel = window::ScreenPixel(x, y)) {
        glow_.params_[0] = int32_t(*pixel & 0xFF);
        glow_.params_[1] = int32_t(*pixel >> 8 & 0xFF);
        glow_.params_[2] = int32_t(*pixel >> 16 & 0xFF);
      }
      EndPicking(dialog);
    };
    // Never left showing "Picking" when the capture goes away.
    handlers.lost = [this, &dialog] { EndPicking(dialog); };
    // Assigning replaces any earlier capture object and destroys it.
    picker_ = std::make_unique<window::MouseCapture>(dialog.Handle(), std::move(handlers));
    dialog.SetItemText(kPickColourButton, "Picking");
  }

  void EndPicking(window::Dialog& dialog) {
    if (picker_) picker_->Release();
    dialog.SetItemText(kPickColourButton, kPickColourText);
  }

  static std::string PixelText(std::optional<window::ColourRef> pixel) {
    if (!pixel) return "No screen pixels";
    char text[32];
    // Example: red 255, green 128 and blue 0 read "r:255 g:128 b:0".
    std::snprintf(text, sizeof text, "r:%d g:%d b:%d", int(*pixel & 0xFF), int(*pixel >> 8 & 0xFF), int(*pixel >> 16 & 0xFF));
    return text;
  }

  GlowSource& glow_;
  std::unique_ptr<window::MouseCapture> picker_;
};

const lv::ParamInfo* GlowSource::GetParamInfo(int32_t i) { return &kParams[Index(i)]; }

bool GlowSource::CreateDeviceObjects() {
  // Unlike Blur, all four passes are built: the key pass feeds the glow, and the plain pass draws
  // the optional source underneath.
  return CreateObjects({{{"vs_pass1", "ps_pass1Glow"},
                         {"vs_pass2Horiz", "ps_pass2Horiz"},
                         {"vs_pass2Vert", "ps_pass2Vert"},
                         {"vs_pass1", "ps_pass1Blur"}}});
}

bool GlowSource::Configure(lv::WindowHandle owner) {
  Extras extras(*this);
  return RunSettingsDialog(kDialog, owner, kCheckBoxes, &volume_, &pan_, &extras);
}

void GlowSource::Render(uint32_t milliseconds) {
  gfx::Device* device = nullptr;
  // Without the key pass or the plain pass, nothing is drawn.
  if (!BeginPasses(milliseconds, &device) || !passes_[kKeyPass] || !passes_[kPlainPass]) return;
  float size[2];
  if ((options_ & kPulsing) != 0) {
    const float v = float(velocity);
    // At velocity 127, p swings between about -4 and 4. A positive p widens the step horizontally
    // to p texels and keeps one texel vertically. A negative p widens it vertically to -p texels,
    // so the glow alternates direction. Velocity 64 with a sine of 0.5 gives p = 1.
    const float p = v * std::sin(VelocityPulsePhase(velocity, timeSinceNoteOn_)) / 32.0f;
    size[0] = p >= 0 ? p * inverseWidth_ : inverseWidth_;
    size[1] = p >= 0 ? inverseHeight_ : -p * inverseHeight_;
  } else {
    // A knob value of 16 is one source texel, and 32 is two.
    size[0] = float(params_[4]) / 16.0f * inverseWidth_;
    size[1] = float(params_[5]) / 16.0f * inverseHeight_;
  }
  // Velocity 64 gives a strength of about 0.5 on the glow's colour.
  const float strength = (options_ & kVelocityStrength) != 0 ? float(velocity) / 127.0f : 1.0f;
  const float color[4] = {strength, strength, strength, 1};
  static constexpr float kWhite[4] = {1, 1, 1, 1};

  const Pass& key = passes_[kKeyPass];
  const float keyColor[4] = {float(params_[0]) / 255.0f, float(params_[1]) / 255.0f, float(params_[2]) / 255.0f, 1};
  gfx::ConstantSink& constants = device->Constants();
  key.pixel.constants->SetVector(constants, key.keyColor, keyColor);
  key.pixel.constants->SetFloat(constants, key.keyDist, float(params_[3]) / 255.0f);
  DrawPass(device, kKeyPass, -1, 0, size, color);
  DrawPass(device, kHorizontal, 0, 1, size, color);
  // Each extra pass adds vertical 1 to 0 and horizontal 0 to 1, so the final vertical pass always
  // reads target 1. One pass makes three draws, plus the plain one if it is chosen.
  const int32_t passes = std::clamp(params_[6], 1, 16);
  for (int32_t i = 1; i < passes; ++i) {
    DrawPass(device, kVertical, 1, 0, size, color);
    DrawPass(device, kHorizontal, 0, 1, size, color);
  }
  // DrawPass into -1 uses whichever target is current, so the back buffer is bound again before
  // the last draws.
  device->SetRenderTarget(0, host->GetBackBuffer());
  device->SetRenderState(gfx::RenderState::ZEnable, 1);
  // This is drawn before One/One blending is set, so the glow drawn next adds on top of the
  // source.
  if ((options_ & kSourceUnderGlow) != 0) DrawPass(device, kPlainPass, -1, -1, size, kWhite);
  device->SetRenderState(gfx::RenderState::AlphaBlendEnable, 1);
  device->SetRenderState(gfx::RenderState::SrcBlend, uint32_t(gfx::Blend::One));
  device->SetRenderState(gfx::RenderState::DestBlend, uint32_t(gfx::Blend::One));
  DrawPass(device, kVertical, 1, -1, size, color);
  EndPasses(device);
}

}  // namespace kestrix
