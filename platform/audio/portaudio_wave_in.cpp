// Wave input on PortAudio for the devices it offers outside JACK (ALSA,
// PulseAudio), and the list of the system's input devices: the JACK
// server's, listed afresh on each scan, then PortAudio's others. ALSA's
// plug-ins onto a JACK server are never offered (the server's inputs are),
// nor, while a JACK server runs, those onto another sound server: such a
// device outlives its server unseen.
#include <portaudio.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "converting_wave_in.h"
#include "jack_wave_in.h"
#include "platform/audio/audio_log.h"
#include "platform/audio/wave_in.h"
#include "platform/jack/bounded_close.h"
#include "platform/jack/server_watch.h"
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

// A stream that ends by itself (its device or server gone) is told lost. Its
// stopping and closing may wait on a server that does not answer (stopped,
// or busy with a client that left), so each is bounded: a stream whose
// server does not answer in time is cut off from the input and left to it.
class PortAudioWaveIn final : public ConvertingWaveIn {
 public:
  PortAudioWaveIn(std::shared_ptr<PortAudioSession> session, PaDeviceIndex device, const WaveFormat& format,
                  WaveInCallback callback)
      : ConvertingWaveIn(format, std::move(callback)), session_(std::move(session)), device_(device) {}

  ~PortAudioWaveIn() override {
    StopConverter();
    if (stream_ == nullptr || left_) {
      // A stream left to its server keeps its feed, which its threads may
      // still reach, for the life of the process.
      if (!left_) delete feed_;
      return;
    }
    Detach();
    auto close = [stream = stream_, feed = feed_, session = session_]() mutable {
      Pa_AbortStream(stream);
      Pa_CloseStream(stream);
      delete feed;
      session.reset();
    };
    if (!jack::CloseWithin(jack::kCloseWait, std::move(close))) LogLeft("close");
  }

  // Opens the device as `input` says (one channel, or as many as asked for)
  // at `deviceRate`, and starts the converter.
  bool OpenStream(const PaStreamParameters& input, double deviceRate) {
    if (!Prepare(deviceRate, input.channelCount)) return false;
    PaError error = Pa_OpenStream(&stream_, &input, nullptr, deviceRate, paFramesPerBufferUnspecified,
                                  paClipOff | paDitherOff, &PortAudioWaveIn::StreamCallback, feed_);
    if (error != paNoError) {
      stream_ = nullptr;
      Log("Audio: PortAudio could not open the input stream: %s", Pa_GetErrorText(error));
      return false;
    }
    Pa_SetStreamFinishedCallback(stream_, &PortAudioWaveIn::StreamFinished);
    StartConverter();
    return true;
  }

  bool Start() override {
    if (left_ || Pa_IsStreamActive(stream_) == 1) return !left_;
    stopping_ = false;
    PaError error = Pa_StartStream(stream_);
    if (error != paNoError) {
      Log("Audio: PortAudio could not start the input stream: %s", Pa_GetErrorText(error));
      return false;
    }
    return true;
  }

  void Reset() override {
    // Aborting waits for a running stream callback, so nothing reaches the
    // ring once it returns; a stream whose server does not answer in time
    // is cut off from the input instead.
    stopping_ = true;
    if (!left_ && Pa_IsStreamStopped(stream_) == 0 &&
        !jack::CloseWithin(jack::kCloseWait, [stream = stream_, session = session_] { Pa_AbortStream(stream); })) {
      Detach();
      left_ = true;
      LogLeft("stop");
    }
    ReturnBuffers();
  }

  void OnLost(std::function<void()> lost) override {
    std::lock_guard lock(feed_->mutex);
    lost_ = std::move(lost);
    if (ended_ && lost_) lost_();
  }

 private:
  // What PortAudio's threads reach this input through. Its mutex is held by
  // the user-interface thread while it detaches or sets lost_, by the stream
  // callback (never waiting for it), and by the finished callback while it
  // tells the loss; the owner's call made under it takes only locks of the
  // owner's own.
  struct Feed {
    std::mutex mutex;
    PortAudioWaveIn* in;
  };

  // Cuts PortAudio's threads off from this input; a callback in progress
  // ends first.
  void Detach() {
    std::lock_guard lock(feed_->mutex);
    feed_->in = nullptr;
  }

  static void LogLeft(const char* what) {
    Log("Audio: the input device did not answer its %s within %lld ms; its stream is left to it", what,
        static_cast<long long>(jack::kCloseWait.count()));
  }

  // Real-time: copies whole frames into the ring and wakes the converter.
  static int StreamCallback(const void* input, void*, unsigned long frames, const PaStreamCallbackTimeInfo*,
                            PaStreamCallbackFlags, void* arg) {
    auto* feed = static_cast<Feed*>(arg);
    // Never waits: held by the user-interface thread only while it detaches.
    std::unique_lock lock(feed->mutex, std::try_to_lock);
    if (!lock.owns_lock() || feed->in == nullptr) return paContinue;
    feed->in->WriteFromDevice(static_cast<const float*>(input), frames);
    feed->in->NotifyConverter();
    return paContinue;
  }

  // On PortAudio's thread, when the stream stops: by itself, the device is
  // gone. Told under the feed's lock, so nothing is told once the input is
  // cut off (the owner's call only takes note and returns).
  static void StreamFinished(void* arg) {
    auto* feed = static_cast<Feed*>(arg);
    std::lock_guard lock(feed->mutex);
    PortAudioWaveIn* in = feed->in;
    if (in == nullptr || in->stopping_ || in->ended_) return;
    in->ended_ = true;
    Log("Audio: the input device stopped by itself");
    if (in->lost_) in->lost_();
  }

  std::shared_ptr<PortAudioSession> session_;
  PaDeviceIndex device_;
  PaStream* stream_ = nullptr;
  Feed* feed_ = new Feed{{}, this};
  bool left_ = false;  // the stream went to a stop or close its server did not answer
  std::atomic<bool> stopping_{false};  // a stop of ours, not the device's loss
  // Under the feed's mutex.
  bool ended_ = false;
  std::function<void()> lost_;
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
      auto input = [](PaDeviceIndex i) {
        const PaDeviceInfo* info = Pa_GetDeviceInfo(i);
        return info != nullptr && info->maxInputChannels > 0 && !PortAudioUse::OnJackHost(i);
      };
      defaultFirst_ = defaultInput != paNoDevice && input(defaultInput);
      if (defaultFirst_) portAudio_.push_back({defaultInput, PortAudioUse::ServerBehind(defaultInput), {}});
      const PaDeviceIndex count = Pa_GetDeviceCount();
      for (PaDeviceIndex i = 0; i < count; ++i)
        if (i != defaultInput && input(i)) portAudio_.push_back({i, PortAudioUse::ServerBehind(i), {}});
    }
    Rescan();
  }

  void Rescan() override {
    bool jackRuns;
    {
      jack::JoinedServer joined;
      jackRuns = joined.life() != 0;
      jack_ = ListJackInputDevices();
    }
    devices_.clear();
    // ALSA's plug-ins onto JACK are never offered; those onto another server
    // only while no JACK server runs.
    std::vector<bool> offered(portAudio_.size());
    std::string leftOut;
    for (size_t i = 0; i < portAudio_.size(); ++i) {
      const AlsaServer server = portAudio_[i].server;
      offered[i] = server == AlsaServer::None || (server == AlsaServer::Other && !jackRuns);
      const PaDeviceInfo* info = Pa_GetDeviceInfo(portAudio_[i].index);
      if (!offered[i] && info != nullptr) leftOut += (leftOut.empty() ? "" : ", ") + std::string(info->name);
    }
    // The JACK server's inputs come first unless PortAudio's default input
    // is offered; then they follow it.
    const size_t portAudioFirst = defaultFirst_ && offered[0] ? 1 : 0;
    for (size_t i = 0; i < portAudioFirst; ++i) devices_.push_back({Kind::PortAudio, i});
    for (size_t i = 0; i < jack_.size(); ++i) devices_.push_back({Kind::Jack, i});
    for (size_t i = portAudioFirst; i < portAudio_.size(); ++i)
      if (offered[i]) devices_.push_back({Kind::PortAudio, i});
    if (!leftOut.empty())
      Log("Audio: ALSA's %s, which play through a sound server, are not offered as inputs", leftOut.c_str());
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
    AlsaServer server;  // behind one of ALSA's plug-ins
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
  bool defaultFirst_ = false;  // portAudio_[0] is PortAudio's default input
  std::vector<JackInputDevice> jack_;
  std::vector<Listed> devices_;
};

}  // namespace

std::unique_ptr<WaveInDevices> CreateSystemWaveInDevices() {
  return std::make_unique<SystemWaveInDevices>();
}

}  // namespace audio
