/*
 * Wraps a FreeFrame plug-in entry point as a host video effect. The constructor reads the
 * plug-in's parameter list once and splits it into numeric parameters, which become host
 * parameters, and text parameters, which are saved with the patch. CreateDeviceObjects opens the
 * input source, instantiates the plug-in at the source's frame size, sends it the stored values
 * and compiles the quad shaders. NoteOn must then create the two frame textures before Render does
 * anything. Each frame goes source → system-memory texture → plug-in, processed in place →
 * render-target texture → full-target quad. Every entry call that passes instance_ is made while
 * holding instanceLock_.
 */
#include "freeframe/freeframe_plug.h"

#include <algorithm>
#include <cstring>

#include "freeframe/freeframe_dialog.h"
#include "freeframe/freeframe_quad_shader.h"
#include "freeframe/freeframe_values.h"
#include "lv/lorvane_interface.h"
#include "platform/d3dx/math.h"
#include "platform/gfx/device.h"
#include "platform/gfx/states.h"
#include "platform/window/kit/plug_chunks.h"

namespace ff {
namespace {

constexpr uint32_t kNameTag = lv::ChunkTag("NAME");
constexpr uint32_t kTextTag = lv::ChunkTag("FFTX");
// Longest saved text value read back, without the NUL.
constexpr int32_t kMaxLoadedText = 510;

struct Vertex {
  float x, y, z, u, v;
};

// Stored as the formatter of every numeric row. It casts the instance it is given to
// FreeFramePlug, so it suits only rows this class built.
void FormatThroughInstance(int32_t value, char* text, lv::Plug* instance, int32_t index) {
  static_cast<FreeFramePlug*>(instance)->FormatParam(index, value, text);
}

const char* TextResult(Word result) { return ResultPointer<char>(result); }

// A chunk's remaining payload as text: at most `limit` bytes, cut at the
// first NUL.
std::string ReadText(lv::ChunkStream* stream, int32_t limit) {
  // A payload shorter than `limit` reads only what is left; an empty or exhausted chunk returns ""
  // without reading.
  const int32_t length = std::min(stream->BytesLeft(), limit);
  if (length <= 0) return {};
  std::string text(size_t(length), '\0');
  // A failed read gives "" rather than partial bytes.
  if (!stream->ReadChunkData(text.data(), length)) return {};
  // Cuts at the first NUL; with none, all `length` bytes stay. For example, payload "abc\0xy"
  // gives length 6 and strlen 3, so the result is "abc".
  text.resize(std::strlen(text.c_str()));
  return text;
}

}  // namespace

FreeFramePlug::FreeFramePlug(PlugMainFn entry, const lv::ClassId& classId) : entry_(entry), classId_(classId) {
  const Word count = entry_(kGetNumParameters, 0, 0);
  // A failed count means the plug-in gets no parameters at all.
  const uint32_t n = Failed(count) ? 0 : ResultWord(count);
  for (uint32_t index = 0; index < n; ++index) {
    const uint32_t type = ResultWord(entry_(kGetParameterType, index, 0));
    std::string name = FieldText(TextResult(entry_(kGetParameterName, index, 0)), "Unnamed");
    // The default word is read by type: a text pointer for text parameters, a float for the
    // others.
    const Word defaultValue = entry_(kGetParameterDefault, index, 0);
    if (type == kTextParameter) {
      const char* text = TextResult(defaultValue);
      // `index` keeps the plug-in's own numbering, not the position in text_; a null default is
      // stored as "".
      text_.push_back({std::move(name), index, text != nullptr ? text : ""});
    } else {
      NumericParam param;
      param.name = std::move(name);
      param.type = type;
      param.index = index;
      param.defaultValue = ResultAsFloat(defaultValue);
      // `set` stays false, so instantiation sends nothing for this parameter until the host sets
      // it.
      param.value = param.defaultValue;
      numeric_.push_back(std::move(param));
    }
  }
  // The rows point into the names, so they are filled once the list is final.
  for (NumericParam& param : numeric_) {
    // Every host parameter spans 0..kHostParamMax, and its default is the plug-in default scaled
    // by HostValue.
    param.row = {0, kHostParamMax, HostValue(param.defaultValue), 0, param.index, param.name.c_str(),
                 FormatThroughInstance};
  }
}

FreeFramePlug::~FreeFramePlug() { ReleaseDeviceObjects(); }

bool FreeFramePlug::Instantiated() const {
  std::lock_guard lock(instanceLock_);
  return instantiated_;
}

// Host parameter i is the position in numeric_, which can differ from the plug-in's index once
// text parameters are skipped; out of range gives null.
const FreeFramePlug::NumericParam* FreeFramePlug::Numeric(int32_t i) const {
  return i >= 0 && size_t(i) < numeric_.size() ? &numeric_[size_t(i)] : nullptr;
}

const lv::ParamInfo* FreeFramePlug::GetParamInfo(int32_t i) {
  const NumericParam* param = Numeric(i);
  return param != nullptr ? &param->row : nullptr;
}

int32_t FreeFramePlug::GetParam(int32_t i) {
  const NumericParam* param = Numeric(i);
  if (param == nullptr) return 0;
  std::lock_guard lock(instanceLock_);
  // Without an instance the stored value answers; with one, the plug-in's own current value does.
  if (!instantiated_) return HostValue(param->value);
  return HostValue(ResultAsFloat(entry_(kGetParameter, param->index, instance_)));
}

void FreeFramePlug::SetParam(int32_t i, int32_t value) {
  if (Numeric(i) == nullptr) return;
  NumericParam& param = numeric_[size_t(i)];
  std::lock_guard lock(instanceLock_);
  // Kept and marked even with no instance, so the next CreateDeviceObjects sends it.
  param.value = PluginValue(value);
  param.set = true;
  if (instantiated_) Send(param.index, param.value);
}

void FreeFramePlug::Send(uint32_t index, float value) {
  // The plug-in receives the struct's address as a Word; the caller already holds instanceLock_.
  SetParameter set{index, value};
  entry_(kSetParameter, reinterpret_cast<Word>(&set), instance_);
}

void FreeFramePlug::FormatParam(int32_t i, int32_t value, char* text) {
  const NumericParam* param = Numeric(i);
  const char* display = nullptr;
  std::lock_guard lock(instanceLock_);
  // Only a live instance supplies display text; otherwise FormatDisplay gets null.
  if (param != nullptr && instantiated_) display = TextResult(entry_(kGetParameterDisplay, param->index, instance_));
  FormatDisplay(display, value, text);
}

bool FreeFramePlug::CreateDeviceObjects() {
  // This also de-instantiates any earlier instance before a new one is made.
  ReleaseDeviceObjects();
  if (host == nullptr) return false;
  source_ = host->CreateSource(inputName_.Get(), 0);
  if (source_ == nullptr) return false;
  source_->SetOption0(1);
  // A source reporting a zero width or height cannot be instantiated.
  if (!source_->GetInfo(&info_) || info_.width == 0 || info_.height == 0) {
    ReleaseDeviceObjects();
    return false;
  }

  {
    std::lock_guard lock(instanceLock_);
    // 32-bit frames match the width×4-byte rows that ProcessSystemFrame hands over.
    VideoInfo video{info_.width, info_.height, kBitDepth32, kOriginTopLeft};
    const Word id = entry_(kInstantiate, reinterpret_cast<Word>(&video), 0);
    // A null instance is a plug-in that could not allocate one.
    if (Failed(id) || id == 0) {
      // instantiated_ stays false, so no later call ever de-instantiates this id.
      instance_ = kFailedInstance;
    } else {
      instance_ = id;
      instantiated_ = true;
      for (const TextParam& param : text_) {
        SetTextParameter set{param.index, 0, param.value.c_str()};
        entry_(kSetParameter, reinterpret_cast<Word>(&set), instance_);
      }
      // Every value the host set or loaded, whether or not an earlier
      // instance had it: this one starts at the plug-in's defaults.
      for (const NumericParam& param : numeric_) {
        if (param.set) Send(param.index, param.value);
      }
    }
  }
  // The block above has already released the lock: Instantiated takes it again, and std::mutex is
  // not recursive.
  if (!Instantiated() || !MakeShaders()) {
    ReleaseDeviceObjects();
    return false;
  }
  return true;
}

bool FreeFramePlug::MakeShaders() {
  gfx::Device* device = host->GetDevice();
  if (device == nullptr) return false;
  // Matches Vertex: position at offset 0, then u,v at offset 12, after three floats.
  const gfx::VertexElement elements[] = {
      {0, 0, gfx::DeclType::Float3, gfx::DeclUsage::Position, 0},
      {0, 12, gfx::DeclType::Float2, gfx::DeclUsage::TexCoord, 0},
      gfx::kDeclEnd,
  };
  if (gfx::Failed(device->CreateVertexDeclaration(elements, declaration_.put()))) return false;

  lv::ShaderDesc desc;
  desc.source = kQuadShaderText;
  desc.length = uint32_t(std::strlen(kQuadShaderText));
  desc.entry = "vs_main";
  desc.constantTable = &vertexConstants_;
  vertexShader_ = gfx::Ref<gfx::VertexShader>(host->CompileVertexShader(&desc));
  desc.entry = "ps_passthrough";
  desc.constantTable = &pixelConstants_;
  pixelShader_ = gfx::Ref<gfx::PixelShader>(host->CompilePixelShader(&desc));
  // Only the vertex constants are required; the pixel table may stay empty.
  if (!vertexShader_ || !pixelShader_ || !vertexConstants_) return false;
  matWVP_ = vertexConstants_->GetConstantByName("matWVP");
  color_ = vertexConstants_->GetConstantByName("Color");
  return true;
}

void FreeFramePlug::ReleaseDeviceObjects() {
  delete source_;
  source_ = nullptr;
  ReleaseTextures();
  declaration_ = {};
  vertexShader_ = {};
  pixelShader_ = {};
  vertexConstants_.reset();
  pixelConstants_.reset();
  // The lock is taken after the device objects are gone, and the instance is de-instantiated only
  // if one exists.
  std::lock_guard lock(instanceLock_);
  if (instantiated_) entry_(kDeInstantiate, 0, instance_);
  instantiated_ = false;
}

void FreeFramePlug::ReleaseTextures() {
  targetTexture_ = {};
  systemTexture_ = {};
}

bool FreeFramePlug::Configure(lv::WindowHandle owner) {
  std::vector<TextParamRow> rows;
  for (const TextParam& param : text_) rows.push_back({param.index, param.value});
  return RunFreeFrameDialog(host, owner, inputName_, rows);
}

void FreeFramePlug::NoteOn() {
  if (source_ == nullptr || host == nullptr) return;
  // Restart, attach and a zero-length advance make the first frame's texture available before its
  // format is read.
  source_->Restart();
  source_->Attach(velocity);
  bool wrapped = false, newFrame = false;
  source_->Advance(0, &wrapped, &newFrame);

  // Only an X8R8G8B8 source is followed; any other format uses A8R8G8B8. Both are 4 bytes per
  // pixel.
  format_ = gfx::Format::A8R8G8B8;
  gfx::SurfaceDesc desc;
  gfx::Texture* texture = source_->GetTexture();
  if (texture != nullptr && gfx::Succeeded(texture->GetLevelDesc(0, &desc)) &&
      desc.format == gfx::Format::X8R8G8B8) {
    format_ = desc.format;
  }
  ReleaseTextures();
  // Same size and format for both textures: the default-pool render target is drawn, and the
  // system-memory copy is what the CPU and plug-in touch.
  targetTexture_ = gfx::Ref<gfx::Texture>(
      host->CreateTexture(info_.width, info_.height, format_, gfx::usage::RenderTarget, gfx::Pool::Default));
  systemTexture_ = gfx::Ref<gfx::Texture>(
      host->CreateTexture(info_.width, info_.height, format_, gfx::usage::None, gfx::Pool::SystemMem));
}

void FreeFramePlug::NoteOff() {
  if (source_ != nullptr) source_->Detach();
  // Without textures, Render returns before copying or drawing.
  ReleaseTextures();
}

void FreeFramePlug::Render(uint32_t milliseconds) {
  if (source_ == nullptr) return;
  bool wrapped = false, newFrame = false;
  source_->Advance(milliseconds, &wrapped, &newFrame);
  gfx::Texture* sourceTexture = source_->GetTexture();
  // Nothing happens until NoteOn has made both textures and the shaders exist.
  if (sourceTexture == nullptr || !targetTexture_ || !systemTexture_ || !vertexShader_) return;
  if (!CopySourceFrame(sourceTexture)) return;
  ProcessSystemFrame();
  // A null rect marks the whole texture dirty, so UpdateTexture uploads all of it.
  systemTexture_->AddDirtyRect(nullptr);
  gfx::Device* device = host->GetDevice();
  if (device == nullptr || gfx::Failed(device->UpdateTexture(systemTexture_.get(), targetTexture_.get()))) return;
  DrawResult();
}

bool FreeFramePlug::CopySourceFrame(gfx::Texture* sourceTexture) {
  gfx::Device* device = host->GetDevice();
  gfx::Ref<gfx::Surface> source, target, system;
  if (device == nullptr || gfx::Failed(sourceTexture->GetSurfaceLevel(0, source.put())) ||
      gfx::Failed(targetTexture_->GetSurfaceLevel(0, target.put())) ||
      gfx::Failed(systemTexture_->GetSurfaceLevel(0, system.put()))) {
    return false;
  }
  gfx::SurfaceDesc desc;
  if (gfx::Failed(source->GetDesc(&desc))) return false;
  // A render-target source of the frame's own size and format reads back
  // directly; any other (a larger power-of-two texture, another format) is
  // first copied into our render target.
  if ((desc.usage & gfx::usage::RenderTarget) != 0 && desc.format == format_ && desc.width == info_.width &&
      desc.height == info_.height) {
    return gfx::Succeeded(device->GetRenderTargetData(source.get(), system.get()));
  }
  return gfx::Succeeded(device->StretchRect(source.get(), nullptr, target.get(), nullptr, gfx::Filter::None)) &&
         gfx::Succeeded(device->GetRenderTargetData(target.get(), system.get()));
}

void FreeFramePlug::ProcessSystemFrame() {
  gfx::LockedRect locked;
  if (gfx::Failed(systemTexture_->LockRect(0, &locked, nullptr, 0))) return;
  // Rows are width×4 bytes: width 320 gives 1280, so a locked pitch of 1536 takes the packed path.
  const size_t row = size_t(info_.width) * 4;
  auto* bits = static_cast<uint8_t*>(locked.bits);
  // The plug-in expects tightly packed rows.
  const bool padded = size_t(locked.pitch) != row;
  if (padded) {
    // packed_ persists across frames, so it only reallocates when the frame grows.
    packed_.resize(row * info_.height);
    for (uint32_t y = 0; y < info_.height; ++y) std::memcpy(&packed_[y * row], bits + y * size_t(locked.pitch), row);
  }
  {
    // Held only around the call: the device lock is never taken under it.
    std::lock_guard lock(instanceLock_);
    entry_(kProcessFrame, reinterpret_cast<Word>(padded ? packed_.data() : bits), instance_);
  }
  // The processed rows are copied back into the padded surface so that the upload sees them.
  if (padded) {
    for (uint32_t y = 0; y < info_.height; ++y) std::memcpy(bits + y * size_t(locked.pitch), &packed_[y * row], row);
  }
  systemTexture_->UnlockRect(0);
}

void FreeFramePlug::DrawResult() {
  gfx::Device* device = host->GetDevice();
  device->SetTexture(0, targetTexture_.get());
  device->SetSamplerState(0, gfx::SamplerState::AddressU, uint32_t(gfx::Address::Clamp));
  device->SetSamplerState(0, gfx::SamplerState::AddressV, uint32_t(gfx::Address::Clamp));
  device->SetSamplerState(0, gfx::SamplerState::MagFilter, uint32_t(gfx::Filter::Linear));
  device->SetSamplerState(0, gfx::SamplerState::MinFilter, uint32_t(gfx::Filter::Linear));
  device->SetSamplerState(0, gfx::SamplerState::MipFilter, uint32_t(gfx::Filter::Point));

  // A 2×2 orthographic view with depth 0..2: the quad at x,y = ±1 and z = 1 covers the whole
  // target.
  const d3dx::Matrix projection = d3dx::MatrixOrthoLH(2.0f, 2.0f, 0.0f, 2.0f);
  static constexpr float kWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  gfx::ConstantSink& constants = device->Constants();
  vertexConstants_->SetMatrix(constants, matWVP_, &projection.m[0][0]);
  vertexConstants_->SetVector(constants, color_, kWhite);

  device->SetRenderState(gfx::RenderState::AlphaBlendEnable, 0);
  device->SetRenderState(gfx::RenderState::CullMode, uint32_t(gfx::Cull::None));
  device->SetRenderState(gfx::RenderState::ZWriteEnable, 0);
  device->SetVertexDeclaration(declaration_.get());
  device->SetVertexShader(vertexShader_.get());
  device->SetPixelShader(pixelShader_.get());

  // r holds u0, v0, u1, v1; without an offset from the source, the whole texture 0..1 is used.
  const float* r = source_->GetTexelOffset();
  static constexpr float kWhole[4] = {0.0f, 0.0f, 1.0f, 1.0f};
  if (r == nullptr) r = kWhole;
  // Fan order is top-left, top-right, bottom-right, bottom-left, which gives two triangles.
  const Vertex fan[4] = {
      {-1, 1, 1, r[0], r[1]},
      {1, 1, 1, r[2], r[1]},
      {1, -1, 1, r[2], r[3]},
      {-1, -1, 1, r[0], r[3]},
  };
  device->DrawPrimitiveUP(gfx::PrimitiveType::TriangleFan, 2, fan, sizeof(Vertex));

  // Restores the shared state that other plug-ins expect: no shaders, z writes on, no texture.
  device->SetVertexShader(nullptr);
  device->SetPixelShader(nullptr);
  device->SetRenderState(gfx::RenderState::AlphaBlendEnable, 0);
  device->SetRenderState(gfx::RenderState::ZWriteEnable, 1);
  device->SetTexture(0, nullptr);
}

bool FreeFramePlug::Save(lv::ChunkStream* stream) {
  const char* name = inputName_.Get();
  // The name is written with its NUL; a missing name writes one NUL byte.
  bool ok = stream->WriteChunk(kNameTag, name != nullptr ? name : "", int32_t(name != nullptr ? std::strlen(name) + 1 : 1));
  for (const TextParam& param : text_) {
    // After the first failure `ok` short-circuits every later write, but WriteEnd below still
    // runs.
    ok = ok && stream->BeginChunk(kTextTag);
    const uint32_t index = param.index;
    ok = ok && stream->WriteUInt32(&index);
    ok = ok && stream->WriteRaw(param.value.c_str(), int32_t(param.value.size() + 1));
    ok = ok && stream->EndChunk();
  }
  return stream->WriteEnd() && ok;
}

bool FreeFramePlug::Load(lv::ChunkStream* stream) {
  // A zero tag ends the stream; unknown tags are passed over.
  for (uint32_t tag = stream->NextChunk(); tag != 0; tag = stream->NextChunk()) {
    if (tag == kNameTag) {
      kit::LoadSourceName(*stream, host, inputName_);
    } else if (tag == kTextTag) {
      uint32_t index = 0;
      // A chunk too short for the index is skipped whole.
      if (stream->BytesLeft() < int32_t(sizeof index) || !stream->ReadChunkData(&index, sizeof index)) continue;
      std::string text = ReadText(stream, kMaxLoadedText);
      // Matched by plug-in index: text for an index not in text_ is dropped, and a later chunk for
      // the same index overwrites an earlier one.
      for (TextParam& param : text_) {
        if (param.index == index) {
          param.value = std::move(text);
          break;
        }
      }
    }
  }
  // Load reports success whatever was skipped.
  return true;
}

}  // namespace ff
