/*
 * Draws a video source through a polar warp on a grid mesh that covers the output quad.
 * CreateDeviceObjects opens the source, builds the vertex and index buffers and compiles the
 * shaders. NoteOn resets the note's clocks and applies the velocity. Each Render advances the
 * source and the effect clock, restarts either on a MIDI beat if asked, turns style, knobs and
 * time into WarpConstants, and hands them to DrawMesh for one strip draw. Style and subdivision
 * are edited in extra dialog controls and saved as extra chunks beside the shared ones.
 */
#include "plugins/warp_source.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "platform/gfx/device.h"
#include "platform/window/dialog.h"
#include "platform/window/kit/erase_on_note_off.h"
#include "platform/window/kit/plug_chunks.h"
#include "platform/window/kit/source_settings_dialog.h"
#include "lv/held_phase.h"
#include "lv/plug_descriptor.h"
#include "plugins/quad_vertex.h"

namespace builtin {
namespace {

// Resource compiled for both shaders; only the entry points differ.
constexpr uint32_t kShader = 122;
constexpr int kDialog = 174;
// Tags of the two values Save writes and Load reads beside the shared chunks.
constexpr uint32_t kStyleTag = lv::ChunkTag("FXNM");
constexpr uint32_t kSubdivisionTag = lv::ChunkTag("SUBD");
constexpr float kPi = std::numbers::pi_v<float>;
// MIDI clocks to the beat.
constexpr uint32_t kClocksPerBeat = 24;
// The spiral winds up to this twist and back: beyond it a float no longer
// tells one frame's twist from the next (reached after about 1.8 hours at
// Rate 100; the picture is a fine moire long before).
constexpr double kTwistLimit = 16384.0;

// Indexed by WarpParam, so the rows must stay in the enum's order.
const lv::ParamInfo kParams[kNumWarpParams] = {
    {0, 255, 0, 0, lv::ChunkTag("KDST"), "Key Dist", nullptr},
    {-2000, 2000, 0, 0, lv::ChunkTag("TWST"), "Twist", nullptr},
    {-750, 750, 0, 1, lv::ChunkTag("PNCH"), "Pinch", nullptr},
    {-360, 360, 0, 1, lv::ChunkTag("ROTA"), "Rotate", nullptr},
    {0, 24, 5, 0, lv::ChunkTag("PETL"), "Petals", nullptr},
    {-500, 500, 0, 0, lv::ChunkTag("STRN"), "Strength", nullptr},
    {-360, 360, 0, 1, lv::ChunkTag("OFST"), "Offset", nullptr},
    {0, 400, 100, 0, lv::ChunkTag("RATE"), "Rate", nullptr},
    {0, 127, 64, 0, lv::ChunkTag("VELO"), "Velocity", nullptr},
};

// Each entry pairs a dialog control with the option bit it toggles in options_.
constexpr kit::OptionCheckBox kCheckBoxes[] = {
    {1015, WarpSource::kStretch},         {1016, WarpSource::kTransparentBlack},
    {1018, WarpSource::kEraseOnNoteOff},  {1023, WarpSource::kResetEachNote},
    {1020, WarpSource::kLooped},          {1021, WarpSource::kSustain},
    {1092, WarpSource::kVolumeVelocity},  {1094, WarpSource::kPanVelocity},
    {1022, WarpSource::kVelocityActive},  {1026, WarpSource::kOverrideVelocity},
    {1024, WarpSource::kTile},            {1130, WarpSource::kSubtle},
    {1025, WarpSource::kBeatSyncLoop},    {1131, WarpSource::kBeatSyncEffect},
    {1132, WarpSource::kAudioInput},
};

// The radio buttons of the styles, in style order.
constexpr int kStyleButtons[WarpSource::kNumStyles] = {1071, 1073, 1075, 1077, 1079, 1080};
// Slider position p stands for subdivision 4p+1, so the range 1..50 set in Init gives 5..201.
constexpr int kSubdivisionSlider = 1128;
constexpr int kSubdivisionStatic = 1129;

// Adds the style radio buttons and the subdivision slider to the shared source dialog: Init fills
// them from the plug, Apply writes them back, Scroll keeps the label in step.
class WarpDialogExtras final : public kit::SettingsDialogExtras {
 public:
  explicit WarpDialogExtras(WarpSource& plug) : plug_(plug) {}

  void Init(window::Dialog& dialog) override {
    const int style = plug_.Style();
    // A loaded style outside 0..5 leaves every radio button unchecked rather than indexing past
    // the table.
    if (style >= 0 && style < WarpSource::kNumStyles) {
      dialog.CheckRadioButton(kStyleButtons[0], kStyleButtons[WarpSource::kNumStyles - 1], kStyleButtons[style]);
    }
    dialog.SetRange(kSubdivisionSlider, 1, 50);
    // Inverse of 4p+1 with integer division: 121 gives position 30. A loaded 123 also gives 30, so
    // Apply would write 121 back.
    dialog.SetPosition(kSubdivisionSlider, (plug_.Subdivision() - 1) / 4);
    dialog.SetItemInt(kSubdivisionStatic, plug_.Subdivision(), false);
  }

  void Apply(window::Dialog& dialog) override {
    // If no button is checked the style stays as it was.
    for (int style = 0; style < WarpSource::kNumStyles; ++style) {
      if (dialog.GetCheck(kStyleButtons[style]) == window::CheckState::kChecked) plug_.SetStyle(style);
    }
    // Position 30 becomes subdivision 121.
    plug_.SetSubdivision(4 * dialog.GetPosition(kSubdivisionSlider) + 1);
  }

  // The label follows the slider while it moves.
  bool Scroll(window::Dialog& dialog, window::MessageId, window::WParam, int control) override {
    // Only the subdivision slider is handled; any other control returns false.
    if (control != kSubdivisionSlider) return false;
    dialog.SetItemInt(kSubdivisionStatic, 4 * dialog.GetPosition(kSubdivisionSlider) + 1, false);
    return true;
  }

 private:
  WarpSource& plug_;
};

}  // namespace

// Two vertices a side keep n-1 nonzero in the mesh loops; at 255 the mesh has 65025 vertices,
// within a 16-bit index, where 256 would need 65536.
int32_t BoundedSubdivision(int32_t subdivision) { return std::clamp(subdivision, 2, 255); }

// Starts from the knobs scaled to radians or fractions, then each animated style overwrites its
// own terms from time T, velocity distance d and level A.
WarpConstants ComputeWarpConstants(int32_t style, uint32_t options, const int32_t (&params)[kNumWarpParams],
                                   uint8_t velocity, uint64_t effectClockMs, float level) {
  // Time in double from the 64-bit clock; angles are wrapped to a turn and
  // the spiral's twist folded before they become floats (lv/held_phase.h).
  const double K = (options & WarpSource::kSubtle) != 0 ? 0.25 : 1.0;
  // At Rate 100, one second of effect clock gives T = 1000 * 100 / 40000 = 2.5; Rate 0 freezes
  // time.
  double T = double(effectClockMs) * double(params[kRate]) / 40000.0;
  const bool audio = (options & WarpSource::kAudioInput) != 0;
  const bool withVelocity = (options & WarpSource::kVelocityActive) != 0;
  const double A = audio ? level : 1.0;
  const double v = double(velocity);
  // Velocity 64 gives d = 0 and so no velocity-driven motion; 127 gives -63 and 0 gives 64, so the
  // direction flips about 64.
  const double d = 64.0 - v;

  WarpConstants c;
  // Twist ±2000 maps to about ±17.45 radians, Rotate ±360 to ±π, Pinch ±750 to ±1.5, Strength ±500
  // to ±1.25, Offset ±360 to ±2π.
  c.twist = float(params[kTwist]) * (-kPi / 360.0f);
  c.pinch = float(params[kPinch]) * 0.002f;
  c.rot = float(params[kRotate]) * (-kPi / 360.0f);
  c.petals = float(params[kPetals]);
  c.petalStrength = float(params[kStrength]) * 0.0025f;
  c.petalOffset = float(params[kOffset]) * (-kPi / 180.0f);

  switch (style) {
    case 0:  // Spiral
      // With audio T becomes the level, so without velocity the twist is K·A² (level 0.5 gives
      // 0.25 at K = 1) and no longer grows with time.
      if (audio) T = A;
      c.twist = lv::FoldedValue(withVelocity ? d * K * T * 0.1 : A * K * T, kTwistLimit);
      break;
    case 1:  // Spin
      // Loud frames push the spin ahead of the clock by a quarter of the level.
      if (audio) T = T + 0.25 * A;
      // Wrapped in double before the cast, so a long note keeps its float precision.
      c.rot = lv::WrappedAngle(withVelocity ? d * K * T * 0.1 : K * T);
      break;
    case 2:  // Pulse
      if (audio) {
        // Silence gives 0.2 pinch, falling to 0 at level 1 (0.15 with Subtle).
        c.pinch = float(0.2 - 0.2 * A * K);
      } else if (withVelocity) {
        // Velocity sets both amplitude and speed: 127 gives an amplitude of about 0.248 and a
        // frequency of 9.5 radians per unit T.
        c.pinch = float(K * (v / 512.0) * std::sin(0.075 * K * v * T));
      } else {
        // Swings ±0.2K at 3K radians per unit T; at Rate 100 and K = 1 a cycle takes about 0.84 s.
        c.pinch = float(0.2 * K * std::sin(3.0 * K * T));
      }
      break;
    case 3: {  // Pinch
      if (audio) T = A;
      // One petal whose offset phase P turns it, with the twist swinging from the same phase.
      c.petals = 1.0f;
      const double P = withVelocity ? 0.1 * d * T : 3.0 * K * T;
      c.petalOffset = lv::WrappedAngle(P);
      c.twist = float(0.25 * K * std::sin(1.5 * K * P));
      c.petalStrength = float(withVelocity ? d * K / 128.0 : 0.3 * K);
      break;
    }
    case 4:  // Flower
      if (withVelocity) {
        // The petal wave turns with time; its strength comes from velocity distance or, otherwise,
        // the level.
        c.petalOffset = lv::WrappedAngle(0.1 * d * T);
        c.petalStrength = float(d * A * K / 256.0);
      } else {
        c.petalOffset = lv::WrappedAngle(T);
        c.petalStrength = float(0.2 * A * K);
      }
      break;
    // Style 5 and any out-of-range style leave the knob terms untouched.
    default:  // Freeform: the knobs as they stand
      break;
  }
  return c;
}

// Key distance starts at 3.
WarpSource::WarpSource() : SourceShowingPlug(0x13C, kParams) { params_[kKeyDist] = 3; }

WarpSource::~WarpSource() { ReleaseDeviceObjects(); }

// Key Dist (and any negative index) depends only on the transparent-black option; each animated
// style disables the knobs whose terms it overwrites.
bool WarpSource::IsParamEnabled(int32_t i) {
  if (i <= kKeyDist) return (options_ & kTransparentBlack) != 0;
  // Freeform returns before the Velocity check, so that knob is enabled there even without the
  // override.
  if (style_ == 5) return true;
  switch (style_) {
    case 0: if (i == kTwist) return false; break;
    case 1: if (i == kRotate) return false; break;
    case 2: if (i == kPinch) return false; break;
    case 3: if (i == kTwist || i == kStrength || i == kOffset) return false; break;
    case 4: if (i == kStrength || i == kOffset) return false; break;
    default: break;
  }
  if (i == kVelocity) return (options_ & kOverrideVelocity) != 0;
  return true;
}

// Also used to unwind part-built objects, so everything it releases must tolerate being empty.
void WarpSource::ReleaseDeviceObjects() {
  ReleaseSourceAndDrawing();
  vertices_ = {};
  indices_ = {};
}

bool WarpSource::CreateDeviceObjects() {
  // A failed earlier attempt is never released by the host: start clean, and
  // leave nothing behind on failure.
  ReleaseDeviceObjects();
  if (host == nullptr) return false;
  gfx::Device* device = host->GetDevice();
  const gfx::SurfaceDesc* target = host->GetBackBufferDesc();
  if (device == nullptr || target == nullptr) return false;
  targetWidth_ = target->width;
  targetHeight_ = target->height;

  // Tiling is a creation argument, so changing it needs a rebuild.
  source_ = host->CreateSource(sourceName_.Get(), (options_ & kTile) != 0 ? 1 : 0);
  if (source_ == nullptr) return false;
  source_->SetOption0((options_ & kLooped) != 0 ? 1 : 0);
  lv::SourceInfo info{};
  // A source that cannot tell its frame size cannot be drawn.
  if (!source_->GetInfo(&info)) {
    ReleaseDeviceObjects();
    return false;
  }
  // Every rebuild restarts the effect animation from time zero.
  effectClock_ = 0;
  const bool stretch = (options_ & kStretch) != 0;
  // Stretch sizes the mesh to the back buffer; otherwise a 640x480 source gives half sizes 320 and
  // 240.
  halfWidth_ = float(stretch ? targetWidth_ : info.width) / 2;
  halfHeight_ = float(stretch ? targetHeight_ : info.height) / 2;

  declaration_ = gfx::Ref<gfx::VertexDeclaration>(CreateQuadDeclaration(device));
  // meshSide_ keeps the n the buffers were built with; DrawMesh uses it, so a new subdivision
  // takes effect only after a rebuild.
  const int32_t n = BoundedSubdivision(subdivision_);
  meshSide_ = n;
  const uint32_t vertexCount = uint32_t(n * n);
  // (n-1) row pairs of 2n indices plus two joining indices for each of n-2 gaps: 2n(n-1) + 2(n-2)
  // = 2n²-4, e.g. 29278 for n = 121.
  const uint32_t indexCount = uint32_t(2 * n * n - 4);
  gfx::VertexBuffer* vb = nullptr;
  gfx::IndexBuffer* ib = nullptr;
  // A failed buffer stays null and is caught by the check below.
  if (gfx::Succeeded(device->CreateVertexBuffer(vertexCount * sizeof(QuadVertex), gfx::usage::WriteOnly,
                                                gfx::Pool::Default, &vb))) {
    vertices_ = gfx::Ref<gfx::VertexBuffer>(vb);
  }
  if (gfx::Succeeded(device->CreateIndexBuffer(indexCount * sizeof(uint16_t), gfx::usage::WriteOnly,
                                               gfx::Format::Index16, gfx::Pool::Default, &ib))) {
    indices_ = gfx::Ref<gfx::IndexBuffer>(ib);
  }
  if (!declaration_ || !vertices_ || !indices_) {
    ReleaseDeviceObjects();
    return false;
  }

  // Each vertex keeps its polar position about the texture centre.
  const float* rect = source_->GetTexelOffset();
  static constexpr float kWholeTexture[4] = {0, 0, 1, 1};
  if (rect == nullptr) rect = kWholeTexture;
  std::vector<QuadVertex> mesh(vertexCount);
  for (int i = 0; i < n; ++i) {
    // n is at least 2, so n-1 is never zero.
    const float ty = float(i) / float(n - 1);
    for (int j = 0; j < n; ++j) {
      const float tx = float(j) / float(n - 1);
      const float a = (rect[2] - rect[0]) * tx - 0.5f;
      const float b = (rect[3] - rect[1]) * ty - 0.5f;
      // Positions span -half..+half on both axes at depth 1; atan2 takes the horizontal term
      // first, so angles are measured from the vertical.
      mesh[size_t(i * n + j)] = {(2 * tx - 1) * halfWidth_, (2 * ty - 1) * halfHeight_, 1.0f, std::atan2(a, b),
                                 std::sqrt(a * a + b * b)};
    }
  }
  // One strip; rows joined through degenerate triangles.
  std::vector<uint16_t> strip;
  strip.reserve(indexCount);
  // For n = 3: 0,3,1,4,2,5, then the joins 5,3, then 3,6,4,7,5,8, which is 14 indices.
  for (int r = 0; r <= n - 2; ++r) {
    for (int c = 0; c < n; ++c) {
      strip.push_back(uint16_t(r * n + c));
      strip.push_back(uint16_t((r + 1) * n + c));
    }
    // No join after the last row pair.
    if (r < n - 2) {
      strip.push_back(uint16_t((r + 1) * n + n - 1));
      strip.push_back(uint16_t((r + 1) * n));
    }
  }
  void* data = nullptr;
  // The index buffer is filled only when the vertex buffer was; a failure in either ends in the
  // cleanup below.
  bool filled = gfx::Succeeded(vertices_->Lock(0, 0, &data, 0));
  if (filled) {
    std::copy(mesh.begin(), mesh.end(), static_cast<QuadVertex*>(data));
    vertices_->Unlock();
    filled = gfx::Succeeded(indices_->Lock(0, 0, &data, 0));
    if (filled) {
      std::copy(strip.begin(), strip.end(), static_cast<uint16_t*>(data));
      indices_->Unlock();
    }
  }

  // The pixel shader is compiled only if the vertex shader was.
  vertexShader_ = CompileVertexShader(host, kShader, "vs_main", host->GetVertexShaderProfile());
  if (vertexShader_) {
    // The transparent-black option picks the entry point here, so toggling it needs a rebuild.
    pixelShader_ = CompilePixelShader(host, kShader,
                                      (options_ & kTransparentBlack) != 0 ? "ps_colorkey" : "ps_passthrough",
                                      host->GetPixelShaderProfile());
  }
  if (!filled || !vertexShader_ || !pixelShader_) {
    ReleaseDeviceObjects();
    return false;
  }
  return true;
}

bool WarpSource::Configure(lv::WindowHandle owner) {
  // Lives on the stack for the whole modal run of the dialog.
  WarpDialogExtras extras(*this);
  return kit::RunSourceSettingsDialog(PlugDialogs(), kDialog, owner, kCheckBoxes,
                                      {host, &sourceName_, &options_, &volume_, &pan_}, &extras);
}

// Returns (0.75 × previous + current) / 2: a level of 1 after 0 gives 0.5, 0 after 1 gives 0.375,
// and a steady level L settles at 0.875L.
float WarpSource::SmoothLevel(float level) {
  levels_[levelIndex_] *= 0.75f;
  levelIndex_ ^= 1;
  levels_[levelIndex_] = level;
  return (levels_[0] + levels_[1]) * 0.5f;
}

void WarpSource::NoteOn() {
  // Beats are counted from the MIDI clock at this note.
  clockAtNoteOn_ = host != nullptr ? host->GetMidiClock() : 0;
  clockTicksSeen_ = 0;
  // Clears the smoothing so the last note's level does not leak into this one.
  levels_[0] = levels_[1] = 0;
  levelIndex_ = 0;
  if ((options_ & kResetEachNote) != 0) {
    if (source_ != nullptr) source_->Restart();
    effectClock_ = 0;
  }
  // The knob replaces the note's velocity before the source is attached.
  if ((options_ & kOverrideVelocity) != 0) velocity = uint8_t(params_[kVelocity]);
  // Sustain holds the note until Render finds the source cannot go on.
  keep_ = (options_ & kSustain) != 0;
  if (source_ != nullptr) {
    source_->Attach(velocity);
    bool wrapped = false, newFrame = false;
    source_->Advance(0, &wrapped, &newFrame);
  }
}


void WarpSource::Render(uint32_t milliseconds) {
  // No pixel shader means the device objects were never built.
  if (host == nullptr || source_ == nullptr || !pixelShader_) return;
  // Reapplied each frame, so turning the knob during a note takes effect at once.
  if ((options_ & kOverrideVelocity) != 0) velocity = uint8_t(params_[kVelocity]);
  if ((options_ & (kBeatSyncLoop | kBeatSyncEffect)) != 0) {
    const uint32_t clock = host->GetMidiClock();
    // A MIDI start during the note sets the clock back: count beats from there.
    if (clock < clockAtNoteOn_) {
      clockAtNoteOn_ = clock;
      clockTicksSeen_ = 0;
    }
    // Unsigned, but never wraps: a clock behind clockAtNoteOn_ was reset just above.
    const uint32_t ticks = clock - clockAtNoteOn_;
    // A new beat begins when the tick count crosses a multiple of 24: 23 then 25 does. Several
    // beats passed in one frame still act once.
    if (ticks / kClocksPerBeat > clockTicksSeen_ / kClocksPerBeat) {
      if ((options_ & kBeatSyncLoop) != 0) source_->Restart();
      if ((options_ & kBeatSyncEffect) != 0) effectClock_ = 0;
    }
    clockTicksSeen_ = ticks;
  }
  bool wrapped = false, newFrame = false;
  // The hold ends when the source fails, wraps, or cannot hold a note.
  if (!source_->Advance(milliseconds, &wrapped, &newFrame) || wrapped || !source_->CanHoldNote()) keep_ = false;
  effectClock_ += milliseconds;

  gfx::Device* device = host->GetDevice();
  if (device == nullptr) return;
  // Tiling repeats the texture beyond its edge; otherwise the border shows there.
  const gfx::Address address = (options_ & kTile) != 0 ? gfx::Address::Wrap : gfx::Address::Border;
  device->SetTexture(0, source_->GetTexture());
  device->SetSamplerState(0, gfx::SamplerState::AddressU, uint32_t(address));
  device->SetSamplerState(0, gfx::SamplerState::AddressV, uint32_t(address));
  device->SetSamplerState(0, gfx::SamplerState::MagFilter, uint32_t(gfx::Filter::Linear));
  device->SetSamplerState(0, gfx::SamplerState::MinFilter, uint32_t(gfx::Filter::Linear));

  // The host's level is read only with the audio option; otherwise level 1 leaves the terms
  // unscaled.
  const float level = (options_ & kAudioInput) != 0 ? SmoothLevel(host->GetLevel()) : 1.0f;
  constants_ = ComputeWarpConstants(style_, options_, params_, velocity, effectClock_, level);
  DrawMesh(device);

  // Unbinds the texture and restores clamp addressing after the draw.
  device->SetTexture(0, nullptr);
  device->SetSamplerState(0, gfx::SamplerState::AddressU, uint32_t(gfx::Address::Clamp));
  device->SetSamplerState(0, gfx::SamplerState::AddressV, uint32_t(gfx::Address::Clamp));
}

void WarpSource::DrawMesh(gfx::Device* device) {
  const std::shared_ptr<gfx::ConstantTable>& vs = vertexShader_.constants;
  gfx::ConstantSink& sink = device->Constants();
  // Built from the size recorded at CreateDeviceObjects, not the current back buffer.
  const d3dx::Matrix projection = TargetProjection(targetWidth_, targetHeight_);
  static constexpr float kWhite[4] = {1, 1, 1, 1};
  vs->SetMatrix(sink, FindConstant(vs, "matWVP"), &projection.m[0][0]);
  vs->SetVector(sink, FindConstant(vs, "Color"), kWhite);
  vs->SetFloat(sink, FindConstant(vs, "Petals"), constants_.petals);
  vs->SetFloat(sink, FindConstant(vs, "PetalStrength"), constants_.petalStrength);
  vs->SetFloat(sink, FindConstant(vs, "PetalOffset"), constants_.petalOffset);
  vs->SetFloat(sink, FindConstant(vs, "Rot"), constants_.rot);
  vs->SetFloat(sink, FindConstant(vs, "Pinch"), constants_.pinch);
  vs->SetFloat(sink, FindConstant(vs, "Twist"), constants_.twist);
  const float* rect = source_->GetTexelOffset();
  // The rect's origin goes to the shader; the mesh itself used only its extent.
  const float uvOffset[2] = {rect != nullptr ? rect[0] : 0.0f, rect != nullptr ? rect[1] : 0.0f};
  vs->SetFloatArray(sink, FindConstant(vs, "UVOffset"), uvOffset, 2);

  if ((options_ & kTransparentBlack) != 0) {
    const std::shared_ptr<gfx::ConstantTable>& ps = pixelShader_.constants;
    static constexpr float kBlack[4] = {0, 0, 0, 1};
    ps->SetVector(sink, FindConstant(ps, "KeyColor"), kBlack);
    // Key distance 0..255 becomes about 0..1.76.
    ps->SetFloat(sink, FindConstant(ps, "KeyDist"), float(params_[kKeyDist]) / 145.0f);
    device->SetRenderState(gfx::RenderState::AlphaBlendEnable, 1);
    device->SetRenderState(gfx::RenderState::SrcBlend, uint32_t(gfx::Blend::SrcAlpha));
    device->SetRenderState(gfx::RenderState::DestBlend, uint32_t(gfx::Blend::InvSrcAlpha));
  } else {
    device->SetRenderState(gfx::RenderState::AlphaBlendEnable, 0);
    // Without keying, the texture is modulated by the diffuse colour, here always white.
    device->SetTextureStageState(0, gfx::TextureStageState::ColorArg1, gfx::texarg::Texture);
    device->SetTextureStageState(0, gfx::TextureStageState::ColorArg2, gfx::texarg::Diffuse);
    device->SetTextureStageState(0, gfx::TextureStageState::ColorOp, uint32_t(gfx::TextureOp::Modulate));
  }
  device->SetRenderState(gfx::RenderState::ZWriteEnable, 0);
  // With culling off, triangles the warp turns over still draw.
  device->SetRenderState(gfx::RenderState::CullMode, uint32_t(gfx::Cull::None));
  device->SetVertexDeclaration(declaration_.get());
  device->SetVertexShader(vertexShader_.shader.get());
  device->SetPixelShader(pixelShader_.shader.get());
  device->SetStreamSource(0, vertices_.get(), 0, sizeof(QuadVertex));
  device->SetIndices(indices_.get());
  const uint32_t n = uint32_t(meshSide_);
  // A strip of 2n²-4 indices holds 2n²-6 triangles, the degenerate joins included: 29276 for n =
  // 121.
  device->DrawIndexedPrimitive(gfx::PrimitiveType::TriangleStrip, 0, 0, n * n, 0, 2 * n * n - 6);

  // Resets the bindings and the blend and depth-write states set above.
  device->SetVertexShader(nullptr);
  device->SetPixelShader(nullptr);
  device->SetStreamSource(0, nullptr, 0, 0);
  device->SetIndices(nullptr);
  device->SetRenderState(gfx::RenderState::AlphaBlendEnable, 0);
  device->SetRenderState(gfx::RenderState::ZWriteEnable, 1);
}

// Chunks shorter than 4 bytes are skipped; values are stored unchecked, the subdivision being
// bounded only when the mesh is built.
bool WarpSource::Load(lv::ChunkStream* stream) {
  return kit::LoadFlagNameVolPan(stream, host, ChunkFields(),
                                 [this](uint32_t tag, lv::ChunkStream& s) {
                                   uint32_t value = 0;
                                   if (s.BytesLeft() < 4) return;
                                   if (tag == kStyleTag && s.ReadUInt32(&value)) style_ = int32_t(value);
                                   if (tag == kSubdivisionTag && s.ReadUInt32(&value)) subdivision_ = int32_t(value);
                                 });
}

bool WarpSource::Save(lv::ChunkStream* stream) {
  return kit::SaveFlagNameVolPan(stream, ChunkFields(), [this](lv::ChunkStream& s) {
    const uint32_t style = uint32_t(style_), subdivision = uint32_t(subdivision_);
    return s.WriteUInt32Chunk(kStyleTag, &style) && s.WriteUInt32Chunk(kSubdivisionTag, &subdivision);
  });
}

// One descriptor, made on first call, serves every request.
lv::PlugDesc* WarpSourceDescriptor() {
  static lv::PlugDescriptor<WarpSource> descriptor;
  return &descriptor;
}

}  // namespace builtin
