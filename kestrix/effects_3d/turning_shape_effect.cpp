/*
 * Draws the source's texture on a 3D shape that turns each frame under the rotation parameters,
 * seen by a camera placed from the position and depth parameters. CreateDeviceObjects makes the
 * source, declaration, shape buffers and the two shaders the option bits pick, then finds their
 * constants. Render advances the source, binds its texture to stage 0 and calls Draw, which turns
 * the shape, sets matrices, colour and blending, and draws it. NoteOn resets the angles and
 * attaches the source at the note's velocity.
 */
#include "effects_3d/turning_shape_effect.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "draw_states.h"
#include "lv/held_phase.h"
#include "platform/gfx/device.h"
#include "platform/window/kit/dialog_helpers.h"
#include "platform/window/kit/plug_chunks.h"

namespace kestrix {
namespace {

// Sent to the pixel shader only when kTransparentBlack selects the colour-key shader.
constexpr float kKeyColor[4] = {0.0f, 0.0f, 0.0f, 1.0f};
constexpr float kKeyDistance = 0.02f;
constexpr float kPi = std::numbers::pi_v<float>;

// Each pair of radio buttons shows one option bit.
class RadioPairControls final : public kit::SettingsDialogExtras {
 public:
  using Pair = TurningShapeEffect::RadioPair;
  // Holds only a view of the pairs and a pointer to the options word, so both must outlive it;
  // Configure keeps it on the stack for one dialog run.
  RadioPairControls(std::span<const Pair> pairs, uint32_t* options) : pairs_(pairs), options_(options) {}
  void Init(window::Dialog& dialog) override {
    for (const auto& pair : pairs_) {
      // The lower and upper ids bound the radio group; setId is checked when the bit is on,
      // clearId otherwise.
      dialog.CheckRadioButton(std::min(pair.clearId, pair.setId), std::max(pair.clearId, pair.setId),
                              (*options_ & pair.bit) != 0 ? pair.setId : pair.clearId);
    }
  }
  // The bit follows the setId button alone.
  void Apply(window::Dialog& dialog) override {
    for (const auto& pair : pairs_) {
      *options_ = kit::DialogIsChecked(dialog, pair.setId) ? (*options_ | pair.bit) : (*options_ & ~pair.bit);
    }
  }

 private:
  std::span<const Pair> pairs_;
  uint32_t* options_;
};

}  // namespace

// Writes two triangles per cell of a rings × perRing vertex grid and returns the triangle count: 3
// rings of 4 give 36 indices and 12 triangles. The buffer needs 6·(rings−1)·(perRing−1) entries,
// and rings·perRing must fit 16-bit indices. With fewer than two rings, or fewer than two per
// ring, nothing is written.
uint32_t FillRingIndices(uint16_t* indices, uint32_t rings, uint32_t perRing) {
  uint32_t k = 0;
  for (uint32_t r = 0; r + 1 < rings; ++r) {
    for (uint32_t q = 0; q + 1 < perRing; ++q) {
      const uint32_t c = r * perRing + q;
      const uint32_t up = c + perRing;
      for (uint32_t i : {c, c + 1, up + 1, c, up + 1, up}) indices[k++] = uint16_t(i);
    }
  }
  return k / 3;
}

// Both buffers or neither: on any failure both references are cleared, so testing the vertex
// buffer alone covers the pair.
bool CreateShapeBuffers(gfx::Device* device, uint32_t vertexBytes, uint32_t indexBytes,
                        gfx::Ref<gfx::VertexBuffer>* vertices, gfx::Ref<gfx::IndexBuffer>* indices) {
  gfx::VertexBuffer* vb = nullptr;
  gfx::IndexBuffer* ib = nullptr;
  if (gfx::Succeeded(device->CreateVertexBuffer(vertexBytes, gfx::usage::WriteOnly, gfx::Pool::Default, &vb))) {
    *vertices = gfx::Ref<gfx::VertexBuffer>(vb);
  }
  if (gfx::Succeeded(
          device->CreateIndexBuffer(indexBytes, gfx::usage::WriteOnly, gfx::Format::Index16, gfx::Pool::Default, &ib))) {
    *indices = gfx::Ref<gfx::IndexBuffer>(ib);
  }
  if (*vertices && *indices) return true;
  *vertices = {};
  *indices = {};
  return false;
}

// Both pieces give −3.4142137 at depth 100, linear below it and exponential above: depth 150 gives
// −(10 + 2.4142137) ≈ −12.41, and 200 gives about −102.4, inside the far plane of 200.
float TurningShapeEffect::CameraDistance(int32_t depth) {
  if (depth >= 100) return -std::pow(10.0f, float(depth - 100) * 0.02f) - 2.4142137f;
  return float(depth) * -0.034142137f;
}

// Load and Save must name the same fields in the same order.
bool TurningShapeEffect::Load(lv::ChunkStream* stream) {
  return kit::LoadFlagNameVolPan(stream, host, {&options_, &volume_, &pan_, &sourceName_});
}

bool TurningShapeEffect::Save(lv::ChunkStream* stream) {
  return kit::SaveFlagNameVolPan(stream, {&options_, &volume_, &pan_, &sourceName_});
}

bool TurningShapeEffect::CreateDeviceObjects() {
  ReleaseDeviceObjects();
  if (host == nullptr) return false;
  gfx::Device* device = host->GetDevice();
  if (device == nullptr) return false;
  source_ = host->CreateSource(sourceName_.Get(), 0);
  if (source_ == nullptr) return false;
  source_->SetOption0((options_ & kLooped) != 0 ? 1 : 0);
  source_->GetInfo(&frame_);
  gfx::VertexDeclaration* declaration = nullptr;
  if (gfx::Succeeded(device->CreateVertexDeclaration(VertexLayout(), &declaration))) {
    declaration_ = gfx::Ref<gfx::VertexDeclaration>(declaration);
  }
  shape_ = BuildShape(device);
  // Shaders are picked here, so a change to kLighting or kTransparentBlack shows only after device
  // objects are rebuilt.
  vertexShader_ = CompileVertexShader(host, shaderId_, (options_ & kLighting) != 0 ? "vs_doubleside_lit" : "vs_main");
  pixelShader_ =
      CompilePixelShader(host, shaderId_, (options_ & kTransparentBlack) != 0 ? "ps_colorkey" : "ps_passthrough");
  if (!declaration_ || !shape_.vertices || !vertexShader_ || !pixelShader_) {
    ReleaseDeviceObjects();
    return false;
  }
  // Draw sets matView only when this handle is non-empty.
  matWVP_ = FindConstant(vertexShader_.constants, "matWVP");
  matView_ = FindConstant(vertexShader_.constants, "matView");
  colorHandle_ = FindConstant(vertexShader_.constants, "Color");
  keyColor_ = FindConstant(pixelShader_.constants, "KeyColor");
  keyDist_ = FindConstant(pixelShader_.constants, "KeyDist");
  return true;
}

void TurningShapeEffect::ReleaseEffectObjects() {
  shape_ = {};
  vertexShader_ = {};
  pixelShader_ = {};
}

bool TurningShapeEffect::Configure(lv::WindowHandle owner) {
  RadioPairControls pairs(RadioPairs(), &options_);
  return RunSettingsDialog(templateId_, owner, CheckBoxes(), &volume_, &pan_, &pairs);
}

void TurningShapeEffect::NoteOn() {
  angles_[0] = angles_[1] = angles_[2] = 0;
  const bool reset = (options_ & kResetEachNote) != 0;
  StartNote(reset);
  // StartNote gets the reset flag first; the source restarts only when each note resets.
  if (reset && source_ != nullptr) source_->Restart();
  // Only a source that plays can carry a held note.
  keepPlaying_ = (options_ & kSustain) != 0 && source_ != nullptr;
  if (source_ != nullptr) source_->Attach(velocity);
  AdvanceSource(0);
}

void TurningShapeEffect::NoteOff() { EraseAndDetach(kEraseOnNoteOff); }

void TurningShapeEffect::Render(uint32_t milliseconds) {
  if (source_ == nullptr || !vertexShader_ || !pixelShader_) return;
  gfx::Device* device = host->GetDevice();
  if (device == nullptr) return;
  BeforeFrame(device, milliseconds);
  bool wrapped = false;
  bool newFrame = false;
  // A held note ends when the source fails to advance, wraps to its start or cannot hold a note;
  // Render only ever clears keepPlaying_.
  if (!source_->Advance(milliseconds, &wrapped, &newFrame) || wrapped || !source_->CanHoldNote()) {
    keepPlaying_ = false;
  }
  // Turn scales the velocity spin by this frame length.
  lastFrameTime_ = milliseconds;
  BindStage(device, 0, source_->GetTexture(), TextureAddress(), gfx::Filter::Linear);
  // A shape whose rebuild failed draws nothing until a later one succeeds.
  if (shape_.vertices) Draw(device);
  device->SetTexture(0, nullptr);
}

void TurningShapeEffect::Turn() {
  // Half a degree per unit with the sign flipped: a value of 180 gives −π/2.
  constexpr float k = -kPi / 360.0f;
  constexpr uint32_t spinBits[3] = {kVelocitySpinX, kVelocitySpinY, kVelocitySpinZ};
  for (int axis = 0; axis < 3; ++axis) {
    const float p = float(params_[kRotX + axis]) * k;
    if ((options_ & spinBits[axis]) != 0) {
      // Velocity 64 stops the spin, and higher velocities reverse it. A value of 90 (p = −π/4)
      // with velocity 0 and a 16 ms frame moves the angle by −0.785·16·64/32000 ≈ −0.025 rad.
      angles_[axis] += p * float(lastFrameTime_) * float(64 - int32_t(velocity)) / 32000.0f;
    } else if ((options_ & kAbsolute) != 0) {
      angles_[axis] = p;
    } else {
      // A tenth of the parameter is added per frame, so this rate follows the frame rate.
      angles_[axis] += 0.1f * p;
    }
    // Kept within a turn, so that a shape turning for weeks keeps its step.
    angles_[axis] = lv::WrappedAngle(angles_[axis]);
  }
}

void TurningShapeEffect::Draw(gfx::Device* device) {
  const uint32_t clearFlags =
      ((options_ & kClearFrame) != 0 ? gfx::clear::Target : 0) | ((options_ & kClearDepth) != 0 ? gfx::clear::ZBuffer : 0);
  if (clearFlags != 0) device->Clear(0, nullptr, clearFlags, 0, 1.0f, 0);

  Turn();
  // With d3dx's row-vector products the shape turns about X first, then Z, then Y.
  const d3dx::Matrix world =
      d3dx::MatrixRotationX(angles_[0]) * d3dx::MatrixRotationZ(angles_[2]) * d3dx::MatrixRotationY(angles_[1]);
  const float x = -0.01f * float(params_[kPosX]);
  const float y = 0.01f * float(params_[kPosY]);
  // Eye and target share x and y, so the camera looks straight along +z, and the position
  // parameters, at 0.01 per unit, slide it sideways. x is negated so that a positive X moves the
  // shape right.
  const d3dx::Matrix view = d3dx::MatrixLookAtLH({x, y, CameraDistance(params_[kDepth])}, {x, y, 1}, {0, 1, 0});
  float aspect = 1.0f;
  const gfx::SurfaceDesc* target = host->GetBackBufferDesc();
  // Otherwise, or when there is no back buffer height, aspect stays 1 and the image takes the
  // target's shape.
  if ((options_ & kSquareAspect) != 0 && target != nullptr && target->height != 0) {
    aspect = float(target->width) / float(target->height);
  }
  const d3dx::Matrix projection = d3dx::MatrixPerspectiveFovLH(kPi / 4, aspect, 0.1f, 200.0f);
  const d3dx::Matrix worldView = world * view;
  const d3dx::Matrix wvp = worldView * projection;
  const float color[4] = {1, 1, 1, float(params_[kAlpha]) / 255.0f};

  gfx::ConstantSink& constants = device->Constants();
  SetShapeConstants(constants, *vertexShader_.constants);
  vertexShader_.constants->SetMatrix(constants, matWVP_, &wvp.m[0][0]);
  if (matView_) vertexShader_.constants->SetMatrix(constants, matView_, &worldView.m[0][0]);
  vertexShader_.constants->SetVector(constants, colorHandle_, color);
  // Any alpha below 255 turns blending on, and colour keying always does.
  bool blend = params_[kAlpha] != 255;
  if ((options_ & kTransparentBlack) != 0) {
    pixelShader_.constants->SetVector(constants, keyColor_, kKeyColor);
    pixelShader_.constants->SetFloat(constants, keyDist_, kKeyDistance);
    blend = true;
  }
  device->SetRenderState(gfx::RenderState::AlphaBlendEnable, blend ? 1 : 0);
  device->SetRenderState(gfx::RenderState::SrcBlend, uint32_t(gfx::Blend::SrcAlpha));
  device->SetRenderState(gfx::RenderState::DestBlend, uint32_t(gfx::Blend::InvSrcAlpha));

  device->SetVertexDeclaration(declaration_.get());
  device->SetVertexShader(vertexShader_.shader.get());
  device->SetPixelShader(pixelShader_.shader.get());
  device->SetStreamSource(0, shape_.vertices.get(), 0, VertexStride());
  device->SetIndices(shape_.indices.get());
  // The inside first, then the outside over it.
  device->SetRenderState(gfx::RenderState::CullMode, uint32_t(gfx::Cull::CW));
  device->DrawIndexedPrimitive(gfx::PrimitiveType::TriangleList, 0, 0, shape_.vertexCount, 0, shape_.triangleCount);
  if ((options_ & kInsideOnly) == 0) {
    device->SetRenderState(gfx::RenderState::CullMode, uint32_t(gfx::Cull::CCW));
    device->DrawIndexedPrimitive(gfx::PrimitiveType::TriangleList, 0, 0, shape_.vertexCount, 0, shape_.triangleCount);
  }
  device->SetVertexShader(nullptr);
  device->SetPixelShader(nullptr);
  device->SetStreamSource(0, nullptr, 0, 0);
  device->SetIndices(nullptr);
  device->SetRenderState(gfx::RenderState::AlphaBlendEnable, 0);
}

}  // namespace kestrix
