// Any bytes as the AVI file a patch names, played as a showing plug-in plays
// it: the source made through the host, started with its sound (Attach) on a
// real device (EGL) and a sound device the test mixes, advanced frame by
// frame past its end, with and without looping, stopped and started again.
// Odd-sized inputs ask for a power-of-two texture, so frames go through the
// staging surface. Beyond memory errors, undefined behaviour and leaks, a
// fault is any allocation past libFuzzer's limit, or a source that answers
// for a size it does not have.
#include <unistd.h>

extern "C" {
#include <libavutil/log.h>
}

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "avi/avi_source_kind.h"
#include "host/lorvane_host.h"
#include "lv/source.h"
#include "platform/audio/sound_device.h"
#include "platform/gfx/device.h"
#include "platform/gfx/graphics_system.h"
#include "platform/media/clip_pacing.h"
#include "registry/plug_registry.h"

namespace {

struct Show {
  std::unique_ptr<gfx::GraphicsSystem> system;
  gfx::Device* device = nullptr;
  audio::NullSoundDevice sound{44100};
  lv::PlugRegistry registry;
  lv::LorvaneHost host;
};
Show* g_show = nullptr;

// FFmpeg's complaints about damaged files would drown libFuzzer's report.
void Quiet(void*, int, const char*, va_list) {}

void Hear(uint32_t milliseconds) {
  std::vector<float> out(2 * (44100 * milliseconds / 1000 + 1));
  g_show->sound.Render(out.data(), uint32_t(out.size() / 2));
}

// Note on, some frames, note off, as Display Source drives its source.
void PlayNote(lv::Source& source, uint8_t velocity, uint32_t frames) {
  source.Restart();
  source.SetVolume(velocity);
  source.SetPan(127 - velocity);
  source.Attach(velocity);
  bool wrapped = false, fresh = false;
  source.Advance(0, &wrapped, &fresh);
  Hear(1);
  for (uint32_t i = 0; i < frames; ++i) {
    source.Advance(40, &wrapped, &fresh);
    Hear(40);
  }
  source.Detach();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  av_log_set_callback(Quiet);
  g_show = new Show;
  g_show->system = gfx::CreateGraphicsSystem();
  if (!g_show->system) {
    std::fprintf(stderr, "no OpenGL 4.5 through EGL\n");
    std::abort();
  }
  gfx::PresentParameters pp;
  pp.backBufferWidth = 16;
  pp.backBufferHeight = 12;
  pp.backBufferFormat = gfx::Format::A8R8G8B8;
  pp.presentFallback = [](const gfx::PresentImage&) {};
  if (g_show->system->CreateDevice(0, gfx::DeviceType::Hal, gfx::NativeWindow{}, gfx::create::Multithreaded, &pp,
                                   &g_show->device) != gfx::Result::Ok) {
    std::fprintf(stderr, "no device\n");
    std::abort();
  }
  lv::LorvaneHost& host = g_show->host;
  host.device = g_show->device;
  host.registry = &g_show->registry;
  host.directSound = &g_show->sound;
  host.nonPow2Supported = true;
  host.roundToNearestPow2 = false;
  lv::RegisterAviSourceKind(g_show->registry);
  // Every step decodes its own frame, so every input takes the same paths.
  media::SetClipPacing(media::ClipPacing::Exact);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = "/tmp/lv_avi_fuzz_" + std::to_string(getpid()) + ".avi";
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return 0;
  std::fwrite(data, 1, size, file);
  std::fclose(file);

  const uint8_t powerOfTwo = size & 1;
  std::unique_ptr<lv::Source> source(g_show->host.CreateSource(path.c_str(), powerOfTwo));
  if (source) {
    lv::SourceInfo info{};
    if (source->GetInfo(&info) && (info.width == 0 || info.height == 0)) std::abort();
    source->SetOption0(1);
    PlayNote(*source, 100, 8);
    // Loop off: the last frame stays and the sound stops at the end.
    source->SetOption0(0);
    PlayNote(*source, 30, 3);
    source->Attach(64);
    bool wrapped = false, fresh = false;
    source->Advance(5000, &wrapped, &fresh);
    Hear(40);
    source->ReleaseDeviceObjects();
  }
  std::remove(path.c_str());
  return 0;
}
