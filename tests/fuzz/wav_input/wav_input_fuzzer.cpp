// Any bytes as the sound file of the file-backed audio input: the device
// list and its capabilities, an open device of the file's own rate handing
// out every buffer, and the program's audio input analysing what the file
// delivers. No crash, no read or write outside a buffer, a buffer never
// claimed fuller than it is, and analysis results that stay finite.
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "audio/audio_input.h"
#include "platform/audio/file_wave_in.h"

namespace {

// The rate of each 16-bit stereo format flag.
uint32_t RateOf(uint32_t formats) {
  if (formats & audio::kFormat1S16) return 11025;
  if (formats & audio::kFormat2S16) return 22050;
  if (formats & audio::kFormat4S16) return 44100;
  return 0;
}

// The device on its own, at the rate it offers, in buffers of an odd size.
void PlayDevice(audio::FileWaveInDevices& devices) {
  audio::WaveInCaps caps;
  if (devices.GetNumDevs() != 1 || !devices.GetDevCaps(0, &caps)) return;
  if (caps.productName.size() > audio::kMaxProductName) std::abort();
  audio::WaveFormat format;
  format.samplesPerSec = RateOf(caps.formats);
  if (format.samplesPerSec == 0) return;
  constexpr uint32_t kBytes = 1030;  // not a whole number of frames
  std::vector<std::vector<uint8_t>> data(3, std::vector<uint8_t>(kBytes));
  std::vector<audio::WaveHeader> headers(3);
  int returned = 0;
  std::unique_ptr<audio::WaveIn> waveIn = devices.Open(0, format, [&](audio::WaveHeader* header) {
    if (header->bytesRecorded > header->bufferLength || header->bytesRecorded % 4 != 0) std::abort();
    ++returned;
  });
  if (!waveIn) return;
  for (size_t i = 0; i < headers.size(); ++i) {
    headers[i].data = data[i].data();
    headers[i].bufferLength = kBytes;
    waveIn->AddBuffer(&headers[i]);
  }
  if (!waveIn->Start()) return;
  for (int round = 0; round < 64 && devices.DeliverNextBuffer(); ++round) {
    // Each buffer goes back to the device, as the audio input requeues it.
    waveIn->AddBuffer(&headers[size_t(round) % headers.size()]);
  }
  waveIn->Reset();
}

// The program's audio input on the file, as start-up opens it.
void Analyse(audio::FileWaveInDevices& devices) {
  AudioInput input(devices);
  input.FindDevices();
  input.Open(input.FirstDevice());
  for (int pass = 0; pass < 64 && devices.DeliverNextBuffer(); ++pass) input.Process();
  for (int band = 0; band < input.GetNumBands(); ++band)
    if (!std::isfinite(input.GetBandLevel(band))) std::abort();
  const float* spectrum = input.GetSpectrum();
  for (int i = 0; i < input.GetSpectrumLength(); ++i)
    if (!std::isfinite(spectrum[i])) std::abort();
  input.Shutdown();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = "/tmp/lv_wav_fuzz_" + std::to_string(getpid()) + ".wav";
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return 0;
  std::fwrite(data, 1, size, file);
  std::fclose(file);

  audio::FileWaveInDevices devices(path, audio::FilePacing::OnDemand);
  PlayDevice(devices);
  Analyse(devices);
  std::remove(path.c_str());
  return 0;
}
