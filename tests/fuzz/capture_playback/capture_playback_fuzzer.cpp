// Any bytes as a MIDI capture file played through the Performer, as an
// offline render plays it: two channels' banks with modulated patches, a
// program change's second bank, and the recorded spectra. No crash, no
// undefined behaviour; every spectrum value a patch reads is one the
// analyser could give, and every modulated parameter stays between its
// binding's ends. Ten seconds of the show are played at most.
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "capture/capture_audio.h"
#include "capture/capture_record.h"
#include "modulation/audio_input.h"
#include "performer/frame_device.h"
#include "performer/message_window.h"
#include "performer/performer.h"

namespace {

// One array serves as both the capture sink and the analyser: playback writes recorded spectra
// through SpectrumBlock(), and patches read the same values through Spectrum(). Level, band level
// and beat are always zero.
class SpectrumAudio : public lv::AudioInput, public lv::CaptureAudio {
 public:
  void ProcessPass() override {}
  const float* Spectrum() const override { return spectrum.data(); }
  float BandLevel(int) const override { return 0.0f; }
  float Level() const override { return 0.0f; }
  float Beat() const override { return 0.0f; }
  void CloseInput() override {}
  void ReopenInput() override {}
  float* SpectrumBlock() override { return spectrum.data(); }

  std::array<float, lv::kCaptureSpectrumValues> spectrum{};
};

class Device : public lv::FrameDevice {
 public:
  void BeginFrame() override {}
  void EndScene() override {}
  void Present() override {}
  void SetRenderTarget(int target) override {
    // Aborts for a target below kBackBuffer or at or past 2, the work buffer count, so a render to
    // a buffer that does not exist is reported as a fault.
    if (target < kBackBuffer || target >= WorkBufferCount()) std::abort();
  }
  int WorkBufferCount() const override { return 2; }
  sys::CriticalSection& DeviceLock() override { return lock_; }

 private:
  sys::CriticalSection lock_;
};

class Window : public lv::MessageWindow {
 public:
  void Post(uint32_t message, uintptr_t, intptr_t) override {
    // Only the end-of-playback message is noted; the loop below stops once the main dialog gets
    // it.
    if (message == lv::kPlaybackEndMessage) ended = true;
  }
  bool ended = false;
};

// Ranges that SetParam enforces, for example b accepts -100 to 100, so 101 aborts.
const lv::ParamInfo kParams[] = {
    {0, 127, 0, 0, 0, "a", nullptr},
    {-100, 100, 0, 0, 0, "b", nullptr},
    {0, 1000, 0, 0, 0, "c", nullptr},
};

// A patch whose three parameters follow a controller, the pitch bend and a
// 14-bit pair; it reads the spectrum as a spectrum display would.
class ModulatedPlug : public lv::Plug {
 public:
  explicit ModulatedPlug(const float* spectrum) : spectrum_(spectrum) {}
  int32_t GetKind() override { return 1; }
  const lv::ClassId* GetClassId() override { return &kId; }
  int32_t GetNumInputs() override { return 0; }
  const char* GetInputName(int32_t) override { return nullptr; }
  void SetInputName(int32_t, const char*) override {}
  bool CreateDeviceObjects() override { return true; }
  void ReleaseDeviceObjects() override {}
  bool Configure(lv::WindowHandle) override { return true; }
  void NoteOn() override {
    // velocity is the value the Performer set before calling NoteOn; anything above 127 counts as
    // a fault.
    if (velocity > 127) std::abort();
  }
  void NoteOff() override {}
  void Render(uint32_t) override {
    for (int i = 0; i < lv::kCaptureSpectrumValues; ++i)
      if (!(spectrum_[i] >= 0.0f && spectrum_[i] <= lv::kCaptureSpectrumMax)) std::abort();
  }
  bool KeepAfterNoteOff() override { return false; }
  bool Load(lv::ChunkStream*) override { return true; }
  bool Save(lv::ChunkStream*) override { return true; }
  int32_t GetNumParams() override { return 3; }
  bool IsParamEnabled(int32_t) override { return true; }
  const lv::ParamInfo* GetParamInfo(int32_t i) override { return i >= 0 && i < 3 ? &kParams[i] : nullptr; }
  // Unlike SetParam, this does no bounds check; callers are expected to stay within
  // GetNumParams().
  int32_t GetParam(int32_t i) override { return values_[size_t(i)]; }
  void SetParam(int32_t i, int32_t value) override {
    if (i < 0 || i >= 3 || value < kParams[i].min || value > kParams[i].max) std::abort();
    values_[size_t(i)] = value;
  }

  static constexpr lv::ClassId kId{0xF022, 1, 2, {3, 4, 5, 6, 7, 8, 9, 10}};

 private:
  const float* spectrum_;
  std::array<int32_t, 3> values_{};
};

void AddPatch(lv::Bank& bank, int note, int target, const float* spectrum) {
  // Attaches the bindings to the new patch, then binds its three parameters to controller 7, the
  // pitch bend and the second 14-bit pair. Priorities cycle by note: 60 gets 0, 61 gets 1, 62 gets
  // 2 and 64 gets 1.
  lv::NoteSlot& slot = bank.slots[note];
  slot.patch = std::make_unique<ModulatedPlug>(spectrum);
  slot.target = target;
  slot.priority = int8_t(note % 3);
  slot.bindings.Attach(slot.patch.get());
  const int32_t controllers[] = {7, lv::ParamBinding::kPitchBend, lv::ParamBinding::kFirstPair + 1};
  for (int i = 0; i < 3; ++i) {
    slot.bindings.records[size_t(i)].source = lv::ParamBinding::Controller;
    slot.bindings.records[size_t(i)].controller = controllers[i];
  }
}

uint32_t g_frames = 0;
bool CountFrame(void*) {
  // Returns true on every frame, so the callback itself never ends playback.
  ++g_frames;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The process id in the name keeps parallel fuzzing processes from writing over each other's
  // input; the path is built only once.
  static const std::string path = "/tmp/lv_capture_fuzz_" + std::to_string(getpid()) + ".midicap";
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return 0;
  std::fwrite(data, 1, size, file);
  std::fclose(file);

  SpectrumAudio audio;
  Device device;
  Window notes, dialog;
  {
    lv::Performer performer;
    auto* performance = new lv::Performance;
    // Bits 0 and 1 set: two channels, matching the two banks created below.
    performance->channelMask = 0x0003;
    lv::Bank* first = performance->CreateBank(0);
    lv::Bank* second = performance->CreateBank(1);
    // In the first bank only note 61 has target 0 and the rest have -1; the second bank's note 60
    // has target 1.
    for (int note : {60, 61, 62, 64}) AddPatch(*first, note, note == 61 ? 0 : -1, audio.spectrum.data());
    AddPatch(*second, 60, 1, audio.spectrum.data());
    performance->SelectBank(0);
    performer.SetDevice(&device);
    performer.SetNoteWindow(&notes);
    performer.SetMainDialog(&dialog);
    performer.SetAudioInput(&audio);
    performer.SetCaptureAudio(&audio);
    performer.SetPerformance(performance);
    performer.SetChannelMask(performance->channelMask);
    // Device, windows and audio are all set before the performance and the Live state, so the
    // first pass already has them.
    performer.SetState(lv::Live);

    g_frames = 0;
    if (performer.StartPlayback(path, 29.97f, CountFrame, nullptr)) {
      // At most 300 passes; at 29.97 frames a second that is about ten seconds of the show. Passes
      // stop early once the end message arrives.
      for (int pass = 0; pass < 300 && !dialog.ended; ++pass) performer.RunPass();
      performer.CloseCaptureFile();
    }
    // Halting and stopping every note happens while the performer still exists, inside this scope.
    performer.SetState(lv::Halted);
    performer.StopAllNotes();
  }
  // The input file is removed on every run, whether playback started or not.
  std::remove(path.c_str());
  return 0;
}
