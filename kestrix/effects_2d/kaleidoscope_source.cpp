/*
 * Builds and draws the kaleidoscope mesh. The mesh is a fixed strip of twelve equilateral
 * triangles, and each triangle carries each of the three corner weights exactly once, so
 * neighbouring triangles share two of the three texture points and the picture mirrors across
 * every edge. CreateDeviceObjects opens the source, fills the buffers, compiles the shaders and
 * finds their constants; a failure at any step releases everything. Render advances the source,
 * sets the colour, key and triangle constants, then draws the same strip once per cell of a 7 by 5
 * grid.
 */
#include "effects_2d/kaleidoscope_source.h"

#include <cmath>
#include <cstring>
#include <numbers>

#include "draw_states.h"
#include "platform/window/kit/dialog_helpers.h"
#include "platform/window/kit/plug_chunks.h"

namespace kestrix {
namespace {

constexpr uint32_t kShader = 107;
constexpr int kDialog = 178;

// Knob order: 0 to 3 feed KeyFromKnobs, 4 to 7 are colour and alpha divided by 255, 8 is the scale
// in hundredths, and 9 and 10 are turns in half-degrees.
const lv::ParamInfo kParams[KaleidoscopeSource::kNumParams] = {
    {0, 255, 0, 0, lv::ChunkTag("KRED"), "Key Red", nullptr},
    {0, 255, 0, 0, lv::ChunkTag("KGRN"), "Key Grn", nullptr},
    {0, 255, 0, 0, lv::ChunkTag("KBLU"), "Key Blue", nullptr},
    {0, 255, 0, 0, lv::ChunkTag("KDST"), "Key Dist", nullptr},
    {0, 255, 0, 0, lv::ChunkTag("CRED"), "Red", nullptr},
    {0, 255, 0, 0, lv::ChunkTag("CGRN"), "Grn", nullptr},
    {0, 255, 0, 0, lv::ChunkTag("CBLU"), "Blue", nullptr},
    {0, 255, 0, 0, lv::ChunkTag("ALPH"), "Alpha", nullptr},
    {-900, 900, 0, 0, lv::ChunkTag("SIZE"), "Scale", nullptr},
    {-360, 360, 0, 1, lv::ChunkTag("DSPN"), "PatSpin", nullptr},
    {-360, 360, 0, 1, lv::ChunkTag("SSPN"), "SrcSpin", nullptr},
};

constexpr kit::OptionCheckBox kCheckBoxes[] = {
    {1016, KaleidoscopeSource::kTransparentKey},
    {1018, KaleidoscopeSource::kEraseOnNoteOff},
    {1023, KaleidoscopeSource::kResetEachNote},
    {1020, KaleidoscopeSource::kLooped},
    {kit::audio_box::kVolumeVelocity, KaleidoscopeSource::kVolumeFollowsVelocity},
    {kit::audio_box::kPanVelocity, KaleidoscopeSource::kPanFollowsVelocity},
    {1021, KaleidoscopeSource::kSustainNote},
    {1025, KaleidoscopeSource::kRotateSource},
    {1022, KaleidoscopeSource::kRotatePattern},
    {1024, KaleidoscopeSource::kPulsePattern},
};

constexpr float kPi = std::numbers::pi_v<float>;
// sin(pi / 3): the height of a triangle of edge 1.
const float kRowHeight = std::sin(kPi / 3.0f);

// A vertex of the strip: position and the one-hot weight choosing one of the
// three texture points.
struct MeshVertex {
  float x, y, z;
  float w0, w1, w2;
};
static_assert(sizeof(MeshVertex) == 24);

constexpr int kVertexCount = 12;
constexpr int kIndexCount = 18;
// The lower band 4,0,5,1,6,2,7,3 makes six triangles. The run 3,3,4,4 makes four degenerate
// triangles that join it to the upper band, and 4,8,5,9,6,10,7,11 makes six more: 18 indices give
// 16 strip primitives, 12 of them visible.
constexpr uint16_t kIndices[kIndexCount] = {4, 0, 5, 1, 6, 2, 7, 3, 3, 4, 4, 8, 5, 9, 6, 10, 7, 11};

void MeshVertices(MeshVertex* out) {
  // Each row cycles the corners so that any three consecutive strip vertices hold corners 0, 1 and
  // 2 once each; for example, indices 4,0,5 carry corners 2,0,1.
  const struct {
    float x;
    int row;  // -1 below, 0 on, +1 above the axis
    int corner;
  } layout[kVertexCount] = {{-1, -1, 0},  {0, -1, 2},   {1, -1, 1},  {2, -1, 0}, {-1.5f, 0, 2}, {-0.5f, 0, 1},
                            {0.5f, 0, 0}, {1.5f, 0, 2}, {-1, 1, 0},  {0, 1, 2},  {1, 1, 1},    {2, 1, 0}};
  for (int i = 0; i < kVertexCount; ++i) {
    out[i] = {layout[i].x, float(layout[i].row) * kRowHeight, 1.0f, layout[i].corner == 0 ? 1.0f : 0.0f,
              layout[i].corner == 1 ? 1.0f : 0.0f, layout[i].corner == 2 ? 1.0f : 0.0f};
  }
}

gfx::VertexDeclaration* CreateMeshDeclaration(gfx::Device* device) {
  const gfx::VertexElement elements[] = {
      {0, 0, gfx::DeclType::Float3, gfx::DeclUsage::Position, 0},
      {0, 12, gfx::DeclType::Float3, gfx::DeclUsage::TexCoord, 0},
      gfx::kDeclEnd,
  };
  return CreateDeclaration(device, elements);
}

}  // namespace

const lv::ParamInfo* KaleidoscopeSource::GetParamInfo(int32_t i) { return &kParams[i]; }

// Scale and the two turns are enabled only while the matching pulse or rotate option is off,
// because Render replaces them with MotionAt values when it is on.
bool KaleidoscopeSource::IsParamEnabled(int32_t i) {
  if (i <= 3) return (options_ & kTransparentKey) != 0;
  if (i == 8) return (options_ & kPulsePattern) == 0;
  if (i == 9) return (options_ & kRotatePattern) == 0;
  if (i == 10) return (options_ & kRotateSource) == 0;
  return true;
}

bool KaleidoscopeSource::Load(lv::ChunkStream* stream) {
  return kit::LoadFlagNameVolPan(stream, host, {&options_, &volume_, &pan_, &sourceName_});
}

bool KaleidoscopeSource::Save(lv::ChunkStream* stream) {
  return kit::SaveFlagNameVolPan(stream, {&options_, &volume_, &pan_, &sourceName_});
}

// A failed or null lock returns false, and CreateDeviceObjects then releases every device object.
bool KaleidoscopeSource::FillMesh() {
  void* data = nullptr;
  if (gfx::Failed(vertices_->Lock(0, 0, &data, 0)) || data == nullptr) return false;
  MeshVertices(static_cast<MeshVertex*>(data));
  vertices_->Unlock();
  data = nullptr;
  if (gfx::Failed(indices_->Lock(0, 0, &data, 0)) || data == nullptr) return false;
  std::memcpy(data, kIndices, sizeof kIndices);
  indices_->Unlock();
  return true;
}

bool KaleidoscopeSource::CreateDeviceObjects() {
  if (!OpenSourceAndDeclaration(kLooped)) return false;
  time_ = 0;
  gfx::Device* device = host->GetDevice();
  meshDeclaration_ = gfx::Ref<gfx::VertexDeclaration>(CreateMeshDeclaration(device));
  gfx::VertexBuffer* vertices = nullptr;
  gfx::IndexBuffer* indices = nullptr;
  // Without a device, both buffers stay null and the check below fails the whole creation.
  if (device != nullptr) {
    device->CreateVertexBuffer(kVertexCount * sizeof(MeshVertex), gfx::usage::WriteOnly, gfx::Pool::Default,
                               &vertices);
    device->CreateIndexBuffer(sizeof kIndices, gfx::usage::WriteOnly, gfx::Format::Index16, gfx::Pool::Default,
                              &indices);
  }
  vertices_ = gfx::Ref<gfx::VertexBuffer>(vertices);
  indices_ = gfx::Ref<gfx::IndexBuffer>(indices);
  if (!meshDeclaration_ || !vertices_ || !indices_ || !FillMesh()) {
    ReleaseDeviceObjects();
    return false;
  }
  vertexShader_ = CompileVertexShader(host, kShader, "vs_main");
  const bool keyed = (options_ & kTransparentKey) != 0;
  // The entry point follows kTransparentKey as it is at creation. Render reads the option every
  // frame for the key constants and blending, so changing the option reaches the shader only after
  // the objects are created again.
  pixelShader_ = CompilePixelShader(host, kShader, keyed ? "ps_colorkey" : "ps_passthrough");
  if (!vertexShader_ || !pixelShader_) {
    ReleaseDeviceObjects();
    return false;
  }
  matWVP_ = FindConstant(vertexShader_.constants, "matWVP");
  colorHandle_ = FindConstant(vertexShader_.constants, "Color");
  tcx_ = FindConstant(vertexShader_.constants, "TCX");
  tcy_ = FindConstant(vertexShader_.constants, "TCY");
  keyColor_ = FindConstant(pixelShader_.constants, "KeyColor");
  keyDist_ = FindConstant(pixelShader_.constants, "KeyDist");
  return true;
}

void KaleidoscopeSource::ReleaseEffectObjects() {
  meshDeclaration_ = {};
  vertices_ = {};
  indices_ = {};
  vertexShader_ = {};
  pixelShader_ = {};
}

bool KaleidoscopeSource::Configure(lv::WindowHandle owner) {
  return RunSettingsDialog(kDialog, owner, kCheckBoxes, &volume_, &pan_);
}

void KaleidoscopeSource::NoteOn() {
  // time_ drives MotionAt, so without kResetEachNote the motion carries on from where the last
  // note left it.
  if ((options_ & kResetEachNote) != 0) time_ = 0;
  keepPlaying_ = (options_ & kSustainNote) != 0;
  AttachSource(kResetEachNote);
  AdvanceSource(0);
}

void KaleidoscopeSource::NoteOff() { EraseAndDetach(kEraseOnNoteOff); }

void KaleidoscopeSource::Render(uint32_t milliseconds) {
  // With no source there is nothing to draw, and the note is not kept after its key.
  if (source_ == nullptr) {
    keepPlaying_ = false;
    return;
  }
  bool wrapped = false, newFrame = false;
  const bool advanced = source_->Advance(milliseconds, &wrapped, &newFrame);
  if (!advanced || wrapped || !source_->CanHoldNote()) keepPlaying_ = false;
  // time_ advances before the device checks, so the motion keeps time even on frames that draw
  // nothing.
  time_ += milliseconds;
  gfx::Device* device = host->GetDevice();
  if (device == nullptr || !vertexShader_ || !pixelShader_) return;

  gfx::ConstantSink& constants = device->Constants();
  const float colour[4] = {float(params_[4]) / 255.0f, float(params_[5]) / 255.0f, float(params_[6]) / 255.0f,
                           float(params_[7]) / 255.0f};
  vertexShader_.constants->SetVector(constants, colorHandle_, colour);
  BindStage(device, 0, source_->GetTexture(), gfx::Address::Clamp, gfx::Filter::Linear);
  const bool keyed = (options_ & kTransparentKey) != 0;
  if (keyed) {
    const ColorKey key = KeyFromKnobs(params_);
    pixelShader_.constants->SetVector(constants, keyColor_, key.color);
    pixelShader_.constants->SetFloat(constants, keyDist_, key.distance);
  }
  SetBlending(device, keyed || params_[7] != 255);
  BeginFlatDraw(device);

  // Knob 400 gives a view 4 units wide. A zero width would make MatrixOrthoLH divide by zero, so
  // it becomes 0.01, and a negative knob negates both axes.
  float scale = float(params_[8]) / 100.0f;
  if (scale == 0.0f) scale = 0.01f;
  // One knob step is half a degree, so 180 gives pi/2.
  float patternAngle = float(params_[9]) * kPi / 360.0f;
  float sourceAngle = float(params_[10]) * kPi / 360.0f;
  const Motion motion = MotionAt(velocity, time_);
  // Pulsing sets the width to 3 plus a sine, so it swings between 2 and 4. At velocity 64,
  // MotionAt's argument is zero for every time.
  if ((options_ & kPulsePattern) != 0) scale = motion.pulse + 3.0f;
  if ((options_ & kRotatePattern) != 0) patternAngle = motion.patternAngle;
  if ((options_ & kRotateSource) != 0) sourceAngle = motion.sourceAngle;

  // The sampled triangle: three points on an ellipse round the frame's centre.
  float tcx[3], tcy[3];
  // At sourceAngle 0 the points are (0.5, 0.99), (0.99, 0.255) and (0.01, 0.255), since 0.98 / tan
  // 60 is about 0.566 and 0.566 times sin 120 is 0.49.
  for (int i = 0; i < 3; ++i) {
    const float angle = sourceAngle + float(i) * 2.0f * kPi / 3.0f;
    tcx[i] = 0.5f + (0.98f / std::tan(kPi / 3.0f)) * std::sin(angle);
    tcy[i] = 0.5f + 0.49f * std::cos(angle);
  }
  vertexShader_.constants->SetFloatArray(constants, tcx_, tcx, 3);
  vertexShader_.constants->SetFloatArray(constants, tcy_, tcy, 3);

  device->SetVertexDeclaration(meshDeclaration_.get());
  device->SetVertexShader(vertexShader_.shader.get());
  device->SetPixelShader(pixelShader_.shader.get());
  device->SetStreamSource(0, vertices_.get(), 0, sizeof(MeshVertex));
  device->SetIndices(indices_.get());
  const d3dx::Matrix view = d3dx::MatrixRotationZ(patternAngle) * d3dx::MatrixOrthoLH(scale, scale, 0.0f, 2.0f);
  const float rowSpacing = std::sqrt(3.0f);
  // Copies step 3 units across, the width of each band, and sqrt(3) up, the strip's height, so
  // they meet without gaps; columns sit at x = -6.5 to 5.5 and rows at -3 to +3 times sqrt(3).
  for (int row = 0; row < 7; ++row) {
    for (int column = 0; column < 5; ++column) {
      const d3dx::Matrix wvp =
          d3dx::MatrixTranslation(3.0f * float(column) - 6.5f, float(row - 3) * rowSpacing, 0.0f) * view;
      vertexShader_.constants->SetMatrix(constants, matWVP_, &wvp.m[0][0]);
      // Each draw is 16 primitives over all 12 vertices, once per cell, each with its own matWVP.
      device->DrawIndexedPrimitive(gfx::PrimitiveType::TriangleStrip, 0, 0, kVertexCount, 0, 16);
    }
  }
  device->SetStreamSource(0, nullptr, 0, 0);
  device->SetIndices(nullptr);
  EndFlatDraw(device);
}

}  // namespace kestrix
