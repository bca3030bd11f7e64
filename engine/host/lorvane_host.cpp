/*
 * Answers the service calls that plug-ins and sources make, each by loading a field its owner
 * filled (device, target surface, Performer, audio input, registry) and giving a neutral answer
 * (0, null or a silent spectrum) while that field is still null. Shader requests go through the
 * private Compile, which builds a compile request, shows any compiler messages and hands back
 * shared code that the stage's method turns into a device shader. When a shader names no profile,
 * Compile takes the profile buffers that GetTargetDesc fills, which stay zero-filled until it has
 * run. SelectSource keeps its answer in selectedSource_, so the pointer it returns stays valid
 * until its next call.
 */
#include "host/lorvane_host.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "files/regular_file.h"
#include "lv/source.h"
#include "lv/text.h"
#include "modulation/audio_input.h"
#include "modulation/midi_controller_table.h"
#include "performer/performer.h"
#include "platform/gfx/caps.h"
#include "platform/gfx/device.h"
#include "platform/gfx/shader_compiler.h"
#include "platform/sys/clock.h"
#include "platform/sys/log.h"
#include "platform/sys/once_per_file.h"
#include "platform/window/message_box.h"
#include "platform/window/ui_thread.h"
#include "registry/plug_registry.h"

namespace lv {

namespace {

// snprintf with "%s" cuts a longer profile name to kProfileRoom - 1 characters and always ends it
// with a terminator.
void CopyProfile(char (&room)[LorvaneHost::kProfileRoom], const char* profile) {
  std::snprintf(room, sizeof room, "%s", profile);
}

// The box goes up where the user interface lives. Elsewhere (the render
// thread compiles inside a frame, holding the frame lock) it is only queued,
// so the caller never waits for the user.
void ShowCompilerMessages(const std::string& messages, WindowHandle owner, const char* caption) {
  // The text goes to stderr and the log first, on whichever thread this runs, and only then to the
  // box.
  std::fprintf(stderr, "%s\n", messages.c_str());
  sys::Log("%s: %s", caption, messages.c_str());
  window::MessageBoxRequest request;
  request.owner = static_cast<window::WindowHandle>(owner);
  request.text = messages;
  request.caption = caption;
  request.icon = window::MessageBoxIcon::kError;
  if (window::IsUiThread()) {
    window::ShowMessageBox(request);
  } else {
    window::PostMessageBox(std::move(request));
  }
}

}  // namespace

// Holds the compiled code behind a shared pointer to const; null code means the compile failed.
struct LorvaneHost::Compiled {
  std::shared_ptr<const gfx::ShaderCode> code;
};

LorvaneHost::LorvaneHost(SystemQuery query) {
  sys::Log("LorvaneInterface Constructor");
  sys::Log("Querying system information");
  SystemInfo info;
  // With a null query every fact keeps SystemInfo's default.
  if (query != nullptr) query(&info);
  hasCpuid = (info.features & SystemInfo::kFeatureCpuid) != 0;
  hasMMX = (info.features & SystemInfo::kFeatureMmx) != 0;
  hasCMOV = (info.features & SystemInfo::kFeatureCmov) != 0;
  cpuMHz = info.cpuMHz;
  // Clamped so it fits int32_t: 3,000,000,000 KB reads 2147483647.
  memoryKB = static_cast<int32_t>(info.physicalKB > 0x7FFFFFFFu ? 0x7FFFFFFFu : info.physicalKB);
  sys::Log("LorvaneInterface Constructor finished");
}

uint8_t LorvaneHost::GetController(uint8_t channel, uint8_t controller) {
  const Performer* source = performer.load();
  // An out-of-range channel or controller reads 0 without indexing the table.
  if (source == nullptr || channel >= kChannels || controller >= kControllers) return 0;
  return source->Controllers().Get(channel, controller);
}

uint32_t LorvaneHost::GetMidiClock() {
  const Performer* source = performer.load();
  return source != nullptr ? source->Controllers().Clock() : 0;
}

// Empty unless the Performer is loading a performance, so only a load resolves paths against a
// project.
std::string LorvaneHost::ProjectFile() const {
  const Performer* source = performer.load();
  if (source == nullptr) return {};
  const Performance* loading = source->PerformanceBeingLoaded();
  return loading != nullptr ? loading->name.CStr() : "";
}

// Returns -1 when nothing readable is found, 0 when `path` is readable as given (the buffer is
// left alone), else the length with terminator of the path found in the project's folder. That
// path is copied only when it fits, so a caller can ask again with a larger buffer. For project
// "/shows/a.lvp" and "clip.avi" the candidate is "/shows/clip.avi" and 16 is returned.
int32_t LorvaneHost::ResolveFilePath(char* path, int32_t bufferLength) {
  if (path == nullptr) return -1;
  const std::string project = ProjectFile();
  // The project's path up to where FileNamePart finds its name part; empty when no project is
  // loading.
  const std::string projectFolder =
      project.substr(0, static_cast<size_t>(FileNamePart(project.c_str()) - project.c_str()));
  // A relative name belongs to the project being loaded: it is looked for in
  // the project's folder before the working folder, which is the performer's
  // own and may hold another file of that name.
  std::string candidate;
  // Only a name that does not start with '/' and holds no backslash is tried in the project's
  // folder first.
  if (!projectFolder.empty() && path[0] != '/' && std::strchr(path, '\\') == nullptr &&
      IsReadableFile((projectFolder + path).c_str())) {
    candidate = projectFolder + path;
  } else if (IsReadableFile(path)) {
    return 0;
  } else {
    // Last try: the name part of `path` alone, in the project's folder.
    if (projectFolder.empty()) return -1;
    candidate = projectFolder + FileNamePart(path);
  }
  if (candidate.size() > static_cast<size_t>(kMaxResolvedPath)) return -1;
  if (!IsReadableFile(candidate.c_str())) return -1;

  const auto needed = static_cast<int32_t>(candidate.size() + 1);
  // A path that does not fit is not written at all: a cut-off path in the
  // caller's buffer would look like a found file.
  if (bufferLength >= needed) std::memcpy(path, candidate.c_str(), candidate.size() + 1);
  return needed;
}

// Subtracting 1 clears the lowest set bit and sets the bits below it, so the AND is 0 only with no
// other bit set: 8 gives 7 & 8 = 0, 6 gives 5 & 6 = 4.
bool LorvaneHost::IsPowerOfTwo(uint32_t n) { return ((n - 1) & n) == 0; }

// The shifts copy the top set bit into every bit below it, giving the power above minus one. For n
// = 100, above becomes 127, below 64, then above 128; rounding to nearest compares 128 - 100 = 28
// with 100 - 64 = 36 and picks 128, while n = 80 (48 against 16) gives 64. Without rounding to
// nearest the power above is always taken.
uint32_t LorvaneHost::TextureSize(uint32_t n) {
  if (IsPowerOfTwo(n)) return n;
  uint32_t above = n;
  above |= above >> 1;
  above |= above >> 2;
  above |= above >> 4;
  above |= above >> 8;
  above |= above >> 16;
  const uint32_t below = (above >> 1) + 1;
  // Beyond 2^31 the power above does not fit: the one below is the answer.
  if (above == 0xFFFFFFFFu) return below;
  above += 1;
  if (!RoundToNearestPow2()) return above;
  return above - n < n - below ? above : below;
}

gfx::Texture* LorvaneHost::CreateTexture(uint32_t width, uint32_t height, gfx::Format format, uint32_t usage,
                                         gfx::Pool pool) {
  gfx::Device* target = device.load();
  if (target == nullptr) return nullptr;
  // Unknown means the target's format, as last stored in targetDesc.
  if (format == gfx::Format::Unknown) format = targetDesc.format;
  gfx::Texture* texture = nullptr;
  // One mip level; the caller owns the texture returned.
  if (gfx::Failed(target->CreateTexture(width, height, 1, usage, format, pool, &texture))) return nullptr;
  return texture;
}

gfx::Surface* LorvaneHost::CreateOffscreenSurface(uint32_t width, uint32_t height, gfx::Format format,
                                                  gfx::Pool pool) {
  gfx::Device* target = device.load();
  if (target == nullptr) return nullptr;
  if (format == gfx::Format::Unknown) format = targetDesc.format;
  gfx::Surface* surface = nullptr;
  if (gfx::Failed(target->CreateOffscreenPlainSurface(width, height, format, pool, &surface))) return nullptr;
  return surface;
}

// With `refresh` and a current surface the stored description is read again; otherwise the last
// one stored is given. The profiles are then taken from the device's caps, and a profile the caps
// do not give leaves its buffer as it was.
void LorvaneHost::GetTargetDesc(gfx::SurfaceDesc* out, bool refresh) {
  sys::Log("Getting surface description");
  gfx::Surface* surface = targetSurface.load();
  if (refresh && surface != nullptr) surface->GetDesc(&targetDesc);
  sys::Log("Got surface description");
  if (out != nullptr) *out = targetDesc;

  sys::Log("Getting vertex shader profile");
  gfx::DeviceCaps caps;
  gfx::Device* current = device.load();
  const bool haveCaps = current != nullptr && gfx::Succeeded(current->GetDeviceCaps(&caps));
  const char* vertex = haveCaps ? gfx::VertexShaderProfile(caps) : nullptr;
  if (vertex != nullptr) {
    CopyProfile(vertexShaderProfile, vertex);
  } else {
    sys::Log("Vertex shader profile = null");
  }
  const char* pixel = haveCaps ? gfx::PixelShaderProfile(caps) : nullptr;
  if (pixel != nullptr) {
    CopyProfile(pixelShaderProfile, pixel);
  } else {
    sys::Log("Pixel shader profile = null");
  }
}

const char* LorvaneHost::SelectSource(WindowHandle owner, const char* current) {
  const std::string currentName = current != nullptr ? current : "";
  PlugRegistry* kinds = registry.load();

  SourceDialogRequest request;
  request.files.owner = static_cast<window::WindowHandle>(owner);
  request.files.title = "Select a source";
  // Without a registry the filter is a single terminator.
  request.files.filter = kinds != nullptr ? kinds->BuildSourceFilter() : std::string(1, '\0');
  request.files.filterIndex = 1;
  request.files.fileMustExist = true;

  // A name of a source that is not a file starts the dialog without a file
  // name and is preselected among the other sources instead.
  SourceDesc* kind = kinds != nullptr ? kinds->FindSourceKind(currentName.c_str()) : nullptr;
  const size_t colon = currentName.find(':');
  // With no registered kind, a colon at index 2 or later marks a non-file source; one at index 0
  // or 1, as in "C:\clip.avi", still counts as a file path.
  const bool namesNonFileSource =
      kind != nullptr ? !kind->IsFileBased() : colon != std::string::npos && colon >= 2;
  if (namesNonFileSource) {
    request.currentSource = currentName;
  } else {
    request.files.initialPath = currentName;
  }

  // With no dialog set the answer is empty and null is returned.
  const SourceDialogAnswer answer = sourceDialog_ ? sourceDialog_(request) : SourceDialogAnswer{};
  if (answer.file) {
    selectedSource_ = *answer.file;
  } else if (!answer.source.empty()) {
    // A source that is not a file comes back with ':' appended.
    selectedSource_ = answer.source + ":";
  } else {
    return nullptr;
  }
  return selectedSource_.c_str();
}

// The kind gets the host and the option before Open; a source that fails to open is deleted, so a
// non-null result is always open and owned by the caller.
Source* LorvaneHost::CreateSource(const char* name, uint8_t option) {
  PlugRegistry* kinds = registry.load();
  SourceDesc* kind = kinds != nullptr ? kinds->FindSourceKind(name) : nullptr;
  if (kind == nullptr) {
    // Patches retry their sources at every note: one line per name.
    const std::string named = name != nullptr ? name : "";
    // Keyed by the name, so each name is logged once per file.
    sys::LogOncePerFile(named, "No source kind opens \"" + named + "\"");
    return nullptr;
  }
  Source* source = kind->Create();
  if (source == nullptr) return nullptr;
  source->host = this;
  source->SetOption2(option);
  bool opened = false;
  try {
    opened = source->Open(name);
  } catch (const std::bad_alloc&) {
    // A file asking for more memory than can be had costs the performer
    // that one source, never the show.
    sys::Log("Out of memory opening \"%s\"", name != nullptr ? name : "");
  }
  if (!opened) {
    delete source;
    return nullptr;
  }
  return source;
}

LorvaneHost::Compiled LorvaneHost::Compile(const ShaderDesc* desc, const char* bestProfile,
                                           const char* errorCaption, bool timed) {
  // A null description or source gives null code, which the stage methods then return as null.
  if (desc == nullptr || desc->source == nullptr) return {};
  gfx::ShaderCompileRequest request;
  request.source = std::string_view(desc->source, desc->length);
  // The defines end at the first macro with a null name; null defines means none.
  for (const ShaderMacro* macro = desc->defines; macro != nullptr && macro->name != nullptr; ++macro) {
    request.defines.push_back({macro->name, macro->definition != nullptr ? macro->definition : ""});
  }
  request.include = desc->include;
  request.entryPoint = desc->entry != nullptr ? desc->entry : "";
  // A profile the shader names wins over the stage's best one.
  request.profile = desc->profile != nullptr ? desc->profile : bestProfile;
  request.flags = desc->flags;

  const uint32_t start = sys::TimeMs();
  gfx::ShaderCompileResult result = gfx::CompileShader(request);
  if (timed) sys::Log("Shader compile: %d ms", static_cast<int>(sys::TimeMs() - start));

  // Messages are shown even when code was produced.
  if (!result.messages.empty()) ShowCompilerMessages(result.messages, mainWindow, errorCaption);
  // The constant table is written only for a successful compile.
  if (result.code != nullptr && desc->constantTable != nullptr) *desc->constantTable = result.constantTable;
  return {std::move(result.code)};
}

gfx::VertexShader* LorvaneHost::CompileVertexShader(const ShaderDesc* desc) {
  // Only vertex compiles are timed in the log.
  const Compiled compiled = Compile(desc, vertexShaderProfile, "Vertex shader error", true);
  gfx::Device* target = device.load();
  if (compiled.code == nullptr || target == nullptr) return nullptr;
  gfx::VertexShader* shader = nullptr;
  if (gfx::Failed(target->CreateVertexShader(*compiled.code, &shader))) return nullptr;
  return shader;
}

gfx::PixelShader* LorvaneHost::CompilePixelShader(const ShaderDesc* desc) {
  const Compiled compiled = Compile(desc, pixelShaderProfile, "Pixel shader error", false);
  gfx::Device* target = device.load();
  if (compiled.code == nullptr || target == nullptr) return nullptr;
  gfx::PixelShader* shader = nullptr;
  if (gfx::Failed(target->CreatePixelShader(*compiled.code, &shader))) return nullptr;
  return shader;
}

const float* LorvaneHost::GetSpectrum() {
  // Static, so the pointer returned without an audio input stays valid.
  static const float kSilence[kSpectrumLength] = {};
  const AudioInput* audio = audioInput.load();
  return audio != nullptr ? audio->Spectrum() : kSilence;
}

bool LorvaneHost::GetBeat() {
  const AudioInput* audio = audioInput.load();
  // Any nonzero beat value counts as a beat.
  return audio != nullptr && audio->Beat() != 0.0f;
}

float LorvaneHost::GetBandLevel(int32_t band) {
  const AudioInput* audio = audioInput.load();
  // Band 0 is also what GetLevel reads.
  if (audio == nullptr || band < 0 || band >= kNumBands) return 0.0f;
  return audio->BandLevel(band);
}

LorvaneHost& TheLorvaneHost() {
  // A function-local static: made once on first call, with its initialisation guarded by the
  // language across threads.
  static LorvaneHost host;
  return host;
}

}  // namespace lv
