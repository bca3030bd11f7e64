// Wave input on PortAudio for the devices it offers outside JACK (ALSA,
// PulseAudio), and the list of the system's input devices: the JACK
// server's, listed afresh on each scan, then PortAudio's others.
#include <portaudio.h>

#include <algorithm>
#include <optional>
#include <vector>

#include "converting_wave_in.h"
#include "jack_wave_in.h"
#include "platform/audio/audio_log.h"
#include "platform/audio/wave_in.h"
#include "portaudio_use.h"

namespace audio {
namespace {

// Keeps PortAudio initialised while the device list or any open device
// still needs it.
using PortAudioSession = PortAudioUse;

// Rates a device may run at, after the one asked for and its own default.
constexpr double kDeviceRates[] = {48000, 44100, 88200, 96000};

// The device's stream: float samples, no clipping and no dither from
// PortAudio (a conversion to 16 bits is ours, exact and rounded).
PaStreamParameters InputParameters(PaDeviceIndex index, const PaDeviceInfo& info, int channels) {
  PaStreamParameters p{};
  p.device = index;
  p.channelCount = channels;
  p.sampleFormat = paFloat32;
  p.suggestedLatency = info.defaultLowInputLatency;
  return p;
}

// The rate the device opens at with `channels`: `wanted` when it can, else
// its own default or another usual rate; 0 when it opens at none.
double DeviceRate(PaDeviceIndex index, const PaDeviceInfo& info, int channels, double wanted) {
  const PaStreamParameters p = InputParameters(index, info, channels);
  auto opens = [&](double rate) { return rate > 0 && Pa_IsFormatSupported(&p, nullptr, rate) == paFormatIsSupported; };
  if (opens(wanted)) return wanted;
  if (opens(info.defaultSampleRate)) return info.defaultSampleRate;
  for (double rate : kDeviceRates)
    if (opens(rate)) return rate;
  return 0;
}

class PortAudioWaveIn final : public ConvertingWaveIn {
 public:
  PortAudioWaveIn(std::shared_ptr<PortAudioSession> session, PaDeviceIndex device, const WaveFormat& format,
                  WaveInCallback callback)
      : ConvertingWaveIn(format, std::move(callback)), session_(std::move(session)), device_(device) {}

  ~PortAudioWaveIn() override {
    StopConverter();
    if (!stream_) return;
    Pa_AbortStream(stream_);
    Pa_CloseStream(stream_);
  }

  // Opens the device as `input` says (one channel, or as many as asked for)
  // at `deviceRate`, and starts the converter.
  bool OpenStream(const PaStreamParameters& input, double deviceRate) {
    if (!Prepare(deviceRate, input.channelCount)) return false;
    PaError error = Pa_OpenStream(&stream_, &input, nullptr, deviceRate, paFramesPerBufferUnspecified,
                                  paClipOff | paDitherOff, &PortAudioWaveIn::StreamCallback, this);
    if (error != paNoError) {
      stream_ = nullptr;
      Log("Audio: PortAudio could not open the input stream: %s", Pa_GetErrorText(error));
      return false;
    }
    StartConverter();
    return true;
  }

  bool Start() override {
    if (Pa_IsStreamActive(stream_) == 1) return true;
    PaError error = Pa_StartStream(stream_);
    if (error != paNoError) {
      Log("Audio: PortAudio could not start the input stream: %s", Pa_GetErrorText(error));
      return false;
    }
    return true;
  }

  void Reset() override {
    // Aborting waits for a running stream callback, so nothing reaches the
    // ring once it returns.
    if (Pa_IsStreamStopped(stream_) == 0) Pa_AbortStream(stream_);
    ReturnBuffers();
  }

 private:
  // Real-time: copies whole frames into the ring and wakes the converter.
  static int StreamCallback(const void* input, void*, unsigned long frames, const PaStreamCallbackTimeInfo*,
                            PaStreamCallbackFlags, void* self) {
    auto* in = static_cast<PortAudioWaveIn*>(self);
    in->WriteFromDevice(static_cast<const float*>(input), frames);
    in->NotifyConverter();
    return paContinue;
  }

  std::shared_ptr<PortAudioSession> session_;
  PaDeviceIndex device_;
  PaStream* stream_ = nullptr;
};

// 16-bit sound at every rate listed, mono or stereo: what a device that
// opens at any usual rate gives through the conversion.
constexpr uint32_t kEveryFormat = kFormat1M16 | kFormat1S16 | kFormat2M16 | kFormat2S16 | kFormat4M16 | kFormat4S16;

class SystemWaveInDevices : public WaveInDevices {
 public:
  SystemWaveInDevices() : session_(std::make_shared<PortAudioSession>()) {
    if (!session_->ok()) {
      Log("Audio: PortAudio is not available (%s); only JACK inputs are offered.", session_->ErrorText());
    } else {
      // PortAudio's devices are those it found when it started; its JACK
      // host's are left to the JACK inputs, which reach the server of the
      // moment. The default input comes first, so "the first device" is the
      // one the user set up in the sound system.
      const PaDeviceIndex defaultInput = Pa_GetDefaultInputDevice();
      defaultOnJack_ = defaultInput == paNoDevice || PortAudioUse::OnJackHost(defaultInput);
      if (!defaultOnJack_) portAudio_.push_back({defaultInput, {}});
      const PaDeviceIndex count = Pa_GetDeviceCount();
      for (PaDeviceIndex i = 0; i < count; ++i) {
        const PaDeviceInfo* info = Pa_GetDeviceInfo(i);
        if (i != defaultInput && info && info->maxInputChannels > 0 && !PortAudioUse::OnJackHost(i))
          portAudio_.push_back({i, {}});
      }
    }
    Rescan();
  }

  void Rescan() override {
    jack_ = ListJackInputDevices();
    devices_.clear();
    // The JACK server's inputs come first when PortAudio's default input is
    // on JACK (or there is none); else they follow that default.
    size_t portAudioFirst = defaultOnJack_ || portAudio_.empty() ? 0 : 1;
    for (size_t i = 0; i < portAudioFirst; ++i) devices_.push_back({Kind::PortAudio, i});
    for (size_t i = 0; i < jack_.size(); ++i) devices_.push_back({Kind::Jack, i});
    for (size_t i = portAudioFirst; i < portAudio_.size(); ++i) devices_.push_back({Kind::PortAudio, i});
    if (devices_.empty()) Log("Audio: no audio input device found.");
  }

  uint32_t GetNumDevs() override { return static_cast<uint32_t>(devices_.size()); }

  bool GetDevCaps(uint32_t id, WaveInCaps* caps) override {
    if (id >= devices_.size()) return false;
    if (devices_[id].kind == Kind::Jack) {
      caps->productName = jack_[devices_[id].at].client.substr(0, kMaxProductName);
      caps->formats = kEveryFormat;
      return true;
    }
    PortAudioDevice& device = portAudio_[devices_[id].at];
    const PaDeviceInfo* info = Pa_GetDeviceInfo(device.index);
    if (!info) return false;
    if (!device.formats) device.formats = ProbeFormats(device.index, *info);
    caps->productName = std::string(info->name).substr(0, kMaxProductName);
    caps->formats = *device.formats;
    return true;
  }

  std::unique_ptr<WaveIn> Open(uint32_t id, const WaveFormat& format,
                               WaveInCallback callback) override {
    if (id >= devices_.size() || format.bitsPerSample != 16 || format.channels == 0 || format.channels > 2 ||
        format.samplesPerSec == 0)
      return nullptr;
    if (devices_[id].kind == Kind::Jack) return OpenJackWaveIn(jack_[devices_[id].at], format, std::move(callback));
    const PaDeviceIndex index = portAudio_[devices_[id].at].index;
    const PaDeviceInfo* info = Pa_GetDeviceInfo(index);
    if (!info || info->maxInputChannels < 1) return nullptr;
    // A device with fewer channels than asked for (a mono microphone) gives
    // each of its samples to every channel.
    const int channels = std::min<int>(format.channels, info->maxInputChannels);
    const double rate = DeviceRate(index, *info, channels, format.samplesPerSec);
    if (rate == 0) {
      Log("Audio: the input device opens at none of the usual rates");
      return nullptr;
    }
    auto waveIn = std::make_unique<PortAudioWaveIn>(session_, index, format, std::move(callback));
    if (!waveIn->OpenStream(InputParameters(index, *info, channels), rate)) return nullptr;
    return waveIn;
  }

 private:
  struct PortAudioDevice {
    PaDeviceIndex index;
    std::optional<uint32_t> formats;  // probed on first query: probing opens the device
  };
  enum class Kind { PortAudio, Jack };
  struct Listed {
    Kind kind;
    size_t at;  // in portAudio_ or jack_
  };

  // Sound from a device that opens at any usual rate is converted to every
  // format listed, mono or stereo.
  static uint32_t ProbeFormats(PaDeviceIndex index, const PaDeviceInfo& info) {
    if (info.maxInputChannels < 1 || DeviceRate(index, info, 1, 44100) == 0) return 0;
    return kEveryFormat;
  }

  std::shared_ptr<PortAudioSession> session_;
  std::vector<PortAudioDevice> portAudio_;
  bool defaultOnJack_ = true;
  std::vector<JackInputDevice> jack_;
  std::vector<Listed> devices_;
};

}  // namespace

std::unique_ptr<WaveInDevices> CreateSystemWaveInDevices() {
  return std::make_unique<SystemWaveInDevices>();
}

}  // namespace audio
