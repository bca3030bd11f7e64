// The program's sound output: the mixer, run at 44.1 kHz, converted to the
// output device's own rate (a JACK or PipeWire server's, often 48 kHz) and
// played by a PortAudio output stream, or, where the output is a JACK
// server's, by a JACK client of the output's own, which opens again on the
// server started after its own has gone. Where a JACK server runs, ALSA's
// plug-ins onto a sound server are not played through (a stream on one
// never learns that its server went); the JACK client plays instead.
//
// PortAudio's real-time callback only takes finished samples from a
// lock-free ring (silence when it runs dry). A feeder thread of the output's
// own mixes the buffers (under the mixer's lock), resamples the mix and
// keeps the ring filled a little ahead of the callback.
//
// A period the callback had to fill with silence, because the feeder fell
// behind, is counted, and the count logged when it changes, as performers
// read a server's xrun count.
#include <portaudio.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/audio/audio_log.h"
#include "platform/audio/resampler.h"
#include "platform/audio/sound_device.h"
#include "jack_output_client.h"
#include "portaudio_use.h"
#include "sample_ring.h"

namespace audio {
namespace {

constexpr uint32_t kMixRate = 44100;
// Mixer frames per feeding step (5.8 ms).
constexpr uint32_t kMixFrames = 256;
// Rates an output device may run at, after its own default.
constexpr double kDeviceRates[] = {44100, 48000, 88200, 96000};
constexpr const char* kJackClientName = "Lorvan GPU sound output";

class PortAudioSoundOutput final : public SoundDevice {
 public:
  explicit PortAudioSoundOutput(std::unique_ptr<PortAudioUse> use) : SoundDevice(kMixRate), use_(std::move(use)) {}

  ~PortAudioSoundOutput() override {
    // A stream whose JACK server has gone is left open (see PortAudioUse).
    stopping_ = true;
    if (stream_ && !PortAudioUse::Lost(device_)) {
      Pa_StopStream(stream_);
      Pa_CloseStream(stream_);
    }
    jack_.reset();  // its process callback reads the ring
    StopFeeder();
    LogSilencedPeriods();
  }

  uint64_t SilencedPeriods() const override { return silencedPeriods_.load(std::memory_order_relaxed); }

  // False with the reason in `error`.
  bool Start(PaDeviceIndex device, std::string* error) {
    device_ = device;
    const PaDeviceInfo* info = Pa_GetDeviceInfo(device);
    PaStreamParameters output{};
    output.device = device;
    output.channelCount = 2;
    output.sampleFormat = paFloat32;
    output.suggestedLatency = info->defaultLowOutputLatency;
    const double rate = DeviceRate(output, info->defaultSampleRate);
    if (rate == 0) {
      *error = "the output device plays at none of the usual rates";
      return false;
    }
    if (!PrepareFeeding(rate, error)) return false;
    PaError e = Pa_OpenStream(&stream_, nullptr, &output, rate, paFramesPerBufferUnspecified, paClipOff | paDitherOff,
                              &PortAudioSoundOutput::Callback, this);
    if (e != paNoError) {
      stream_ = nullptr;
      *error = Pa_GetErrorText(e);
      return false;
    }
    Pa_SetStreamFinishedCallback(stream_, &PortAudioSoundOutput::StreamFinished);
    StartFeeder(rate);
    e = Pa_StartStream(stream_);
    if (e != paNoError) {
      *error = Pa_GetErrorText(e);
      return false;
    }
    return true;
  }

  // On the JACK server running now, through a client of the output's own.
  bool StartOnJack(std::string* error) {
    jack_ = JackOutputClient::Open(kJackClientName, &PortAudioSoundOutput::FillFromJack, this, error);
    if (!jack_ || !PrepareFeeding(jack_->Rate(), error)) {
      jack_.reset();
      return false;
    }
    if (lost_) jack_->OnLost(lost_);
    StartFeeder(jack_->Rate());
    if (!jack_->Start(error)) {
      jack_.reset();
      StopFeeder();
      return false;
    }
    onJack_ = true;
    return true;
  }

  void OnLost(std::function<void()> lost) override {
    std::lock_guard lock(lostMutex_);
    lost_ = std::move(lost);
    if (jack_) jack_->OnLost(lost_);
    if (ended_ && lost_) lost_();
  }

  bool IsLost() const override {
    if (onJack_) return !jack_ || jack_->Lost();
    std::lock_guard lock(lostMutex_);
    return ended_;
  }

  // The buffers stay with the mixer, so those playing go on through the new
  // client, or the device's new stream.
  bool Restore() override {
    if (!IsLost()) return true;
    StopFeeder();
    std::string error;
    if (onJack_) {
      jack_.reset();
      if (!StartOnJack(&error)) {
        Log("Audio: the sound output did not open again: %s", error.c_str());
        return false;
      }
      Log("Audio: the sound output plays again on the JACK server");
      return true;
    }
    // The stream ended by itself; closing it calls on no server any more.
    Pa_CloseStream(stream_);
    stream_ = nullptr;
    {
      std::lock_guard lock(lostMutex_);
      ended_ = false;
    }
    stopping_ = false;
    if (!Start(device_, &error)) {
      {
        std::lock_guard lock(lostMutex_);
        ended_ = true;  // still lost: Restore tries again
      }
      Log("Audio: the sound output did not open again: %s", error.c_str());
      return false;
    }
    Log("Audio: the sound output plays again");
    return true;
  }

 private:
  // The converter and the ring for a device playing at `rate`.
  bool PrepareFeeding(double rate, std::string* error) {
    resampler_ = std::make_unique<Resampler>(kMixRate, static_cast<uint32_t>(rate), 2, SampleType::Float, kMixFrames);
    if (!resampler_->ok()) {
      *error = "the sound cannot be converted to the output's rate";
      return false;
    }
    // Half a second of the device's sound; the feeder keeps far less in it.
    ring_ = std::make_unique<SampleRing>(static_cast<size_t>(rate));
    mixed_.resize(size_t{kMixFrames} * 2);
    converted_.resize(size_t{resampler_->MaxOutputFrames()} * 2);
    callbackFrames_.store(0, std::memory_order_relaxed);
    return true;
  }

  void StartFeeder(double rate) {
    if (static_cast<uint32_t>(rate) != kMixRate)
      Log("Audio: the sound output runs at %.0f Hz; the mix is converted from %u Hz", rate, kMixRate);
    running_ = true;
    Feed();  // the first callback finds sound waiting
    feeder_ = std::thread([this] { FeedLoop(); });
  }

  static double DeviceRate(const PaStreamParameters& output, double ownRate) {
    auto plays = [&](double rate) { return rate > 0 && Pa_IsFormatSupported(nullptr, &output, rate) == paFormatIsSupported; };
    if (plays(ownRate)) return ownRate;
    for (double rate : kDeviceRates)
      if (plays(rate)) return rate;
    return 0;
  }

  // Real-time: takes what the feeder made; silence where it fell behind.
  static int Callback(const void*, void* out, unsigned long frames, const PaStreamCallbackTimeInfo*,
                      PaStreamCallbackFlags, void* self) {
    auto* output = static_cast<PortAudioSoundOutput*>(self);
    float* samples = static_cast<float*>(out);
    const size_t wanted = size_t{frames} * 2;
    const size_t got = output->ring_->Read(samples, wanted);
    std::fill(samples + got, samples + wanted, 0.0f);
    if (got < wanted) output->silencedPeriods_.fetch_add(1, std::memory_order_relaxed);
    if (frames > output->callbackFrames_.load(std::memory_order_relaxed))
      output->callbackFrames_.store(static_cast<uint32_t>(frames), std::memory_order_relaxed);
    output->ring_->Notify();
    return paContinue;
  }

  // On PortAudio's thread, when the stream stops: by itself, its device or
  // server is gone.
  static void StreamFinished(void* self) {
    auto* output = static_cast<PortAudioSoundOutput*>(self);
    if (output->stopping_) return;
    std::lock_guard lock(output->lostMutex_);
    if (output->ended_) return;
    output->ended_ = true;
    Log("Audio: the sound output stopped by itself");
    if (output->lost_) output->lost_();
  }

  // The JACK client's process callback plays through the same reader.
  static void FillFromJack(float* out, size_t frames, void* self) {
    Callback(nullptr, out, static_cast<unsigned long>(frames), nullptr, 0, self);
  }

  // Mixes and converts until the ring holds two of the callback's periods
  // (at least a twentieth of a second), so it is never much ahead of what
  // plays.
  void Feed() {
    const size_t target =
        2 * std::max<size_t>(callbackFrames_.load(std::memory_order_relaxed), resampler_->OutputRate() / 40);
    while (ring_->Readable() / 2 < target && ring_->Writable() >= converted_.size()) {
      Mix(mixed_.data(), kMixFrames);
      const uint32_t made = resampler_->Convert(mixed_.data(), kMixFrames, converted_.data());
      ring_->Write(converted_.data(), size_t{made} * 2);
    }
  }

  void FeedLoop() {
    while (running_.load(std::memory_order_acquire)) {
      ring_->WaitForNotify(50);
      Feed();
      // At most a line a second, however often a starved machine runs dry.
      if (std::chrono::steady_clock::now() - silenceLoggedAt_ >= std::chrono::seconds(1)) LogSilencedPeriods();
    }
  }

  void LogSilencedPeriods() {
    const uint64_t silenced = SilencedPeriods();
    if (silenced == silencedLogged_) return;
    silencedLogged_ = silenced;
    silenceLoggedAt_ = std::chrono::steady_clock::now();
    Log("Audio: the sound output ran dry: %llu periods played as silence", static_cast<unsigned long long>(silenced));
  }

  void StopFeeder() {
    if (!feeder_.joinable()) return;
    running_.store(false, std::memory_order_release);
    ring_->Notify();
    feeder_.join();
  }

  std::unique_ptr<PortAudioUse> use_;  // terminates PortAudio after the stream
  PaDeviceIndex device_ = paNoDevice;
  PaStream* stream_ = nullptr;
  bool onJack_ = false;
  std::unique_ptr<JackOutputClient> jack_;  // a JACK output's
  std::atomic<bool> stopping_{false};  // a stop of ours, not the device's loss
  // Guards ended_ and lost_: PortAudio's thread tells a stream's loss under
  // it. Taken before the server watch's lock (OnLost hands lost_ on), and
  // the owner's call it makes takes only locks of the owner's own.
  mutable std::mutex lostMutex_;
  bool ended_ = false;  // a PortAudio stream's, stopped by itself
  std::function<void()> lost_;

  std::unique_ptr<SampleRing> ring_;
  std::atomic<uint32_t> callbackFrames_{0};  // the most frames one callback asked for
  std::atomic<uint64_t> silencedPeriods_{0};  // periods the callback found the ring short for

  // The feeder's.
  std::thread feeder_;
  std::atomic<bool> running_{false};
  std::unique_ptr<Resampler> resampler_;
  std::vector<float> mixed_;
  std::vector<float> converted_;
  uint64_t silencedLogged_ = 0;
  std::chrono::steady_clock::time_point silenceLoggedAt_;
};

}  // namespace

std::unique_ptr<SoundDevice> OpenSoundOutput(std::string* error) {
  std::string reason;
  std::unique_ptr<SoundDevice> result;
  auto use = std::make_unique<PortAudioUse>();
  const PaDeviceIndex device = use->ok() ? Pa_GetDefaultOutputDevice() : paNoDevice;
  reason = !use->ok() ? use->ErrorText() : "no sound output device";
  const AlsaServer server = device != paNoDevice ? PortAudioUse::ServerBehind(device) : AlsaServer::None;
  // The device object ends its use of PortAudio when it goes, also on failure.
  auto output = std::make_unique<PortAudioSoundOutput>(std::move(use));
  if (device == paNoDevice || PortAudioUse::OnJackHost(device) || server != AlsaServer::None) {
    // A JACK server's output, one of ALSA's plug-ins onto a sound server (or
    // a server running where PortAudio offers no output) is played through
    // the output's own client; a plug-in onto another server only where no
    // JACK server answers.
    std::string jackReason;
    if (output->StartOnJack(&jackReason)) {
      if (server != AlsaServer::None)
        Log("Audio: the sound output plays on the JACK server, not through ALSA's %s", Pa_GetDeviceInfo(device)->name);
      result = std::move(output);
    } else if (server == AlsaServer::Other) {
      if (output->Start(device, &reason)) result = std::move(output);
    } else if (device != paNoDevice) {
      reason = jackReason;
    }
  } else if (output->Start(device, &reason)) {
    result = std::move(output);
  }
  if (!result) {
    Log("Sound output unavailable, playing silently: %s", reason.c_str());
    if (error) *error = reason;
  }
  return result;
}

}  // namespace audio
