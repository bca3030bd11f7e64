// Writes the capture fuzzer's seed corpus the way users make capture files:
// short performances recorded by the Performer into the program's capture
// writer, spectrum records after every frame between the events.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "capture/capture_writer.h"
#include "modulation/audio_input.h"
#include "performer/performer.h"

namespace {

// Fake clock shared by Clock and Record: each event adds 7 and each pass 33, so one frame with two
// events reads 5007, 5014, then 5047 at its pass, and every run writes the same timestamps.
uint32_t g_now = 5000;
uint32_t Clock() { return g_now; }

class RampAudio : public lv::AudioInput {
 public:
  RampAudio() {
    // Each bin gets (i % 64) * 0.01, a ramp from 0 to 0.63 that repeats every 64 bins; bin 65, for
    // example, holds 0.01.
    for (int i = 0; i < kSpectrumLength; ++i) spectrum_[i] = float(i % 64) * 0.01f;
  }
  void ProcessPass() override {}
  const float* Spectrum() const override { return spectrum_; }
  float BandLevel(int) const override { return 0.0f; }
  float Level() const override { return 0.0f; }
  float Beat() const override { return 0.0f; }

 private:
  float spectrum_[kSpectrumLength];
};

// Packs status into the low byte, data1 into the next and data2 into the third: Msg(0x90, 60, 100)
// is 0x643C90.
uint32_t Msg(int status, int data1 = 0, int data2 = 0) { return uint32_t(status | data1 << 8 | data2 << 16); }

// Each frame: the events played in it, then the pass that records its spectrum.
using Frames = std::vector<std::vector<uint32_t>>;

bool Record(const std::string& path, const Frames& frames) {
  RampAudio audio;
  lv::Performer performer(Clock);
  performer.SetAudioInput(&audio);
  performer.SetPerformance(new lv::Performance);
  performer.SetChannelMask(0xFFFF);
  performer.SetState(lv::Live);
  std::string error;
  // On failure the writer's error message is printed and no frame is played.
  if (!performer.StartRecording(lv::CaptureWriter::Create(path, &error, Clock))) {
    std::fprintf(stderr, "%s: %s\n", path.c_str(), error.c_str());
    return false;
  }
  for (const std::vector<uint32_t>& frame : frames) {
    for (uint32_t message : frame) {
      g_now += 7;
      performer.PushMidi({message, 0});
    }
    // The pass runs after the frame's events, so each spectrum record follows them in the capture.
    g_now += 33;
    performer.RunPass();
  }
  performer.SetState(lv::Halted);
  return performer.CloseCaptureFile();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
    return 2;
  }
  const std::string folder = argv[1];
  const struct {
    const char* name;
    Frames frames;
  } shows[] = {
      {"note.midicap", {{Msg(0x90, 60, 100)}, {Msg(0x80, 60)}}},
      {"controllers.midicap",
       {{Msg(0x90, 61, 64), Msg(0xB0, 7, 90), Msg(0xE0, 0x12, 0x50), Msg(0xB0, 1, 3), Msg(0xB0, 33, 127)},
        {Msg(0xB0, 123), Msg(0x90, 62, 0)}}},
      {"two_channels_program.midicap",
       {{Msg(0x91, 60, 30), Msg(0xC0, 1), Msg(0x90, 60, 127)}, {Msg(0xF8), Msg(0xFA), Msg(0x81, 60), Msg(0x80, 60)}}},
      {"events_only.midicap", {{Msg(0x90, 64, 1), Msg(0xF8), Msg(0xF8), Msg(0x80, 64), Msg(0xC0, 0)}}},
  };
  bool ok = true;
  // The call comes before && ok so every show is still written after an earlier one fails.
  for (const auto& show : shows) ok = Record(folder + "/" + show.name, show.frames) && ok;
  return ok ? 0 : 1;
}
