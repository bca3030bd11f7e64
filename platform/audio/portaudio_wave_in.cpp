// Wave input on PortAudio. The device runs at its own rate (a JACK or
// PipeWire server's, often 48 kHz) and hands float samples; the caller gets
// 16-bit PCM at the rate it asked for, as a sound card's mixer would give.
//
// PortAudio's real-time callback only copies the device's samples into a
// lock-free ring. A converter thread of the input's own takes them from
// there, resamples them to the asked rate, rounds them to 16 bits (no
// dither), fills the queued buffers in order and hands each full one back.
//
// Locks: deliverLock_ is held by the converter for one round of filling and
// handing back, and by Reset; the caller's callback runs under it.
// queueLock_ (the queued buffers) is taken under it, or alone by AddBuffer,
// and never across a callback.
#include <portaudio.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "platform/audio/audio_log.h"
#include "platform/audio/resampler.h"
#include "platform/audio/wave_in.h"
#include "portaudio_use.h"
#include "sample_ring.h"

namespace audio {
namespace {

// Keeps PortAudio initialised while the device list or any open device
// still needs it.
using PortAudioSession = PortAudioUse;

// Rates a device may run at, after the one asked for and its own default.
constexpr double kDeviceRates[] = {48000, 44100, 88200, 96000};

// Device frames the converter takes from the ring at a time.
constexpr uint32_t kConvertFrames = 1024;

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

// Buffers waiting to be filled, oldest first. Grows only when more buffers
// are queued at once than ever before, so the steady cycle allocates nothing.
class HeaderQueue {
 public:
  bool empty() const { return count_ == 0; }
  WaveHeader* front() const { return slots_[head_]; }
  void push(WaveHeader* header) {
    if (count_ == slots_.size()) Grow();
    slots_[(head_ + count_) % slots_.size()] = header;
    ++count_;
  }
  WaveHeader* pop() {
    WaveHeader* header = slots_[head_];
    head_ = (head_ + 1) % slots_.size();
    --count_;
    return header;
  }

 private:
  void Grow() {
    std::vector<WaveHeader*> bigger(std::max<size_t>(8, slots_.size() * 2));
    for (size_t i = 0; i < count_; ++i) bigger[i] = slots_[(head_ + i) % slots_.size()];
    slots_ = std::move(bigger);
    head_ = 0;
  }
  std::vector<WaveHeader*> slots_;
  size_t head_ = 0;
  size_t count_ = 0;
};

class PortAudioWaveIn : public WaveIn {
 public:
  PortAudioWaveIn(std::shared_ptr<PortAudioSession> session, PaDeviceIndex device, const WaveFormat& format,
                  WaveInCallback callback)
      : session_(std::move(session)), device_(device), format_(format), callback_(std::move(callback)) {}

  ~PortAudioWaveIn() override {
    StopConverter();
    if (lostTicket_ != 0) jack::ServerWatch::Instance().Forget(lostTicket_);
    if (!stream_) return;
    if (PortAudioUse::Lost(device_)) {
      // The stream's JACK client died with its server: its process thread
      // has ended, and stopping or closing it would call into the dead
      // client. It is left open; nothing fills the buffers any more.
      Log("Audio: the input's JACK server has gone; its stream is left open");
      return;
    }
    Pa_AbortStream(stream_);
    Pa_CloseStream(stream_);
  }

  void OnLost(std::function<void()> lost) override {
    const jack::ServerLife life = PortAudioUse::JackLife(device_);
    if (life != 0 && lostTicket_ == 0) lostTicket_ = jack::ServerWatch::Instance().OnLost(life, std::move(lost));
  }

  // Opens the device as `input` says (one channel, or as many as asked for)
  // at `deviceRate`, and starts the converter.
  bool OpenStream(const PaStreamParameters& input, double deviceRate) {
    deviceChannels_ = input.channelCount;
    resampler_ = std::make_unique<Resampler>(static_cast<uint32_t>(deviceRate), format_.samplesPerSec,
                                             deviceChannels_, SampleType::Int16, kConvertFrames);
    if (!resampler_->ok()) return false;
    // A second of the device's sound: the converter is never that late.
    ring_ = std::make_unique<SampleRing>(static_cast<size_t>(deviceRate) * deviceChannels_);
    raw_.resize(size_t{kConvertFrames} * deviceChannels_);
    converted_.resize(size_t{resampler_->MaxOutputFrames()} * format_.channels);

    PaError error = Pa_OpenStream(&stream_, &input, nullptr, deviceRate, paFramesPerBufferUnspecified,
                                  paClipOff | paDitherOff, &PortAudioWaveIn::StreamCallback, this);
    if (error != paNoError) {
      stream_ = nullptr;
      Log("Audio: PortAudio could not open the input stream: %s", Pa_GetErrorText(error));
      return false;
    }
    if (static_cast<uint32_t>(deviceRate) != format_.samplesPerSec)
      Log("Audio: the input device runs at %.0f Hz; its sound is converted to %u Hz", deviceRate,
          format_.samplesPerSec);
    running_ = true;
    converter_ = std::thread([this] { ConvertLoop(); });
    return true;
  }

  void AddBuffer(WaveHeader* header) override {
    header->bytesRecorded = 0;
    std::lock_guard lock(queueLock_);
    queue_.push(header);
  }

  bool Start() override {
    if (PortAudioUse::Lost(device_)) return false;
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
    // ring once it returns; the converter is then kept out while the sound
    // still waiting is dropped and the buffers go back.
    if (!PortAudioUse::Lost(device_) && Pa_IsStreamStopped(stream_) == 0) Pa_AbortStream(stream_);
    std::lock_guard deliver(deliverLock_);
    ring_->Clear();
    resampler_->Reset();
    for (;;) {
      WaveHeader* header;
      {
        std::lock_guard lock(queueLock_);
        if (queue_.empty()) break;
        header = queue_.pop();
        header->bytesRecorded = header == headFilling_ ? headFill_ : 0;
        if (header == headFilling_) {
          headFilling_ = nullptr;
          headFill_ = 0;
        }
      }
      callback_(header);
    }
  }

 private:
  // Real-time: copies whole frames into the ring and wakes the converter.
  // Sound that finds no room is dropped and counted.
  static int StreamCallback(const void* input, void*, unsigned long frames, const PaStreamCallbackTimeInfo*,
                            PaStreamCallbackFlags, void* self) {
    auto* in = static_cast<PortAudioWaveIn*>(self);
    const size_t channels = static_cast<size_t>(in->deviceChannels_);
    const size_t samples = frames * channels;
    const size_t fits = std::min(samples, in->ring_->Writable() / channels * channels);
    in->ring_->Write(static_cast<const float*>(input), fits);
    if (fits < samples) in->droppedFrames_.fetch_add((samples - fits) / channels, std::memory_order_relaxed);
    in->ring_->Notify();
    return paContinue;
  }

  void ConvertLoop() {
    uint64_t droppedReported = 0;
    while (running_.load(std::memory_order_acquire)) {
      ring_->WaitForNotify(50);
      {
        std::lock_guard deliver(deliverLock_);
        for (;;) {
          const size_t samples = ring_->Read(raw_.data(), raw_.size());
          if (samples == 0) break;
          const uint32_t made = resampler_->Convert(raw_.data(), static_cast<uint32_t>(samples / deviceChannels_),
                                                    converted_.data());
          if (deviceChannels_ == 1 && format_.channels == 2) WidenToStereo(made);
          Deliver(reinterpret_cast<const uint8_t*>(converted_.data()), size_t{made} * format_.BlockAlign());
        }
      }
      const uint64_t dropped = droppedFrames_.load(std::memory_order_relaxed);
      if (dropped != droppedReported) {
        Log("Audio: the input dropped %llu frames that found no room",
            static_cast<unsigned long long>(dropped - droppedReported));
        droppedReported = dropped;
      }
    }
  }

  void StopConverter() {
    if (!converter_.joinable()) return;
    running_.store(false, std::memory_order_release);
    ring_->Notify();
    converter_.join();
  }

  // A mono device's frames, converted in the front of converted_, become
  // stereo frames of two equal samples.
  void WidenToStereo(uint32_t frames) {
    for (uint32_t i = frames; i-- > 0;) converted_[2 * i] = converted_[2 * i + 1] = converted_[i];
  }

  // Copies `bytes` of converted sound into the queued buffers, handing each
  // full one back; sound that finds no buffer is dropped, as a sound card
  // would. Under deliverLock_.
  void Deliver(const uint8_t* input, size_t bytes) {
    while (bytes > 0) {
      WaveHeader* full = nullptr;
      {
        std::lock_guard lock(queueLock_);
        if (queue_.empty()) return;
        WaveHeader* head = queue_.front();
        if (head != headFilling_) {
          headFilling_ = head;
          headFill_ = 0;
        }
        size_t room = head->bufferLength - headFill_;
        size_t n = std::min(room, bytes);
        std::memcpy(head->data + headFill_, input, n);
        input += n;
        headFill_ += static_cast<uint32_t>(n);
        bytes -= n;
        if (headFill_ == head->bufferLength) {
          head->bytesRecorded = headFill_;
          full = queue_.pop();
          headFilling_ = nullptr;
          headFill_ = 0;
        }
      }
      if (full) callback_(full);
    }
  }

  std::shared_ptr<PortAudioSession> session_;
  PaDeviceIndex device_;
  uint64_t lostTicket_ = 0;
  WaveFormat format_;  // what the caller gets
  WaveInCallback callback_;
  PaStream* stream_ = nullptr;
  int deviceChannels_ = 0;

  // Between the stream callback and the converter.
  std::unique_ptr<SampleRing> ring_;
  std::atomic<uint64_t> droppedFrames_{0};

  // The converter's.
  std::thread converter_;
  std::atomic<bool> running_{false};
  std::unique_ptr<Resampler> resampler_;
  std::vector<float> raw_;
  std::vector<int16_t> converted_;

  std::mutex deliverLock_;
  std::mutex queueLock_;
  HeaderQueue queue_;
  WaveHeader* headFilling_ = nullptr;  // the queue head once filling has begun
  uint32_t headFill_ = 0;
};

class PortAudioWaveInDevices : public WaveInDevices {
 public:
  PortAudioWaveInDevices() : session_(std::make_shared<PortAudioSession>()) {
    if (!session_->ok()) {
      Log("Audio: the sound system is not available (%s); no audio input.", session_->ErrorText());
      return;
    }
    // The default input comes first, so "the first device" is the one the
    // user set up in the sound system.
    PaDeviceIndex defaultInput = Pa_GetDefaultInputDevice();
    PaDeviceIndex count = Pa_GetDeviceCount();
    if (defaultInput != paNoDevice) devices_.push_back({defaultInput, {}});
    for (PaDeviceIndex i = 0; i < count; ++i) {
      const PaDeviceInfo* info = Pa_GetDeviceInfo(i);
      if (i != defaultInput && info && info->maxInputChannels > 0) devices_.push_back({i, {}});
    }
    if (devices_.empty()) Log("Audio: no audio input device found.");
  }

  uint32_t GetNumDevs() override { return static_cast<uint32_t>(devices_.size()); }

  bool GetDevCaps(uint32_t id, WaveInCaps* caps) override {
    if (id >= devices_.size() || PortAudioUse::Lost(devices_[id].index)) return false;
    const PaDeviceInfo* info = Pa_GetDeviceInfo(devices_[id].index);
    if (!info) return false;
    if (!devices_[id].formats) devices_[id].formats = ProbeFormats(devices_[id].index, *info);
    caps->productName = std::string(info->name).substr(0, kMaxProductName);
    caps->formats = *devices_[id].formats;
    return true;
  }

  std::unique_ptr<WaveIn> Open(uint32_t id, const WaveFormat& format,
                               WaveInCallback callback) override {
    if (id >= devices_.size() || format.bitsPerSample != 16 || format.channels == 0 || format.channels > 2 ||
        format.samplesPerSec == 0)
      return nullptr;
    if (PortAudioUse::Lost(devices_[id].index)) {
      Log("Audio: the input device's JACK server has gone");
      return nullptr;
    }
    const PaDeviceInfo* info = Pa_GetDeviceInfo(devices_[id].index);
    if (!info || info->maxInputChannels < 1) return nullptr;
    // A device with fewer channels than asked for (a mono microphone) gives
    // each of its samples to every channel.
    const int channels = std::min<int>(format.channels, info->maxInputChannels);
    const double rate = DeviceRate(devices_[id].index, *info, channels, format.samplesPerSec);
    if (rate == 0) {
      Log("Audio: the input device opens at none of the usual rates");
      return nullptr;
    }
    auto waveIn = std::make_unique<PortAudioWaveIn>(session_, devices_[id].index, format, std::move(callback));
    if (!waveIn->OpenStream(InputParameters(devices_[id].index, *info, channels), rate)) return nullptr;
    return waveIn;
  }

 private:
  struct Device {
    PaDeviceIndex index;
    std::optional<uint32_t> formats;  // probed on first query: probing opens the device
  };

  // Sound from a device that opens at any usual rate is converted to every
  // format listed, mono or stereo.
  static uint32_t ProbeFormats(PaDeviceIndex index, const PaDeviceInfo& info) {
    if (info.maxInputChannels < 1 || DeviceRate(index, info, 1, 44100) == 0) return 0;
    return kFormat1M16 | kFormat1S16 | kFormat2M16 | kFormat2S16 | kFormat4M16 | kFormat4S16;
  }

  std::shared_ptr<PortAudioSession> session_;
  std::vector<Device> devices_;
};

}  // namespace

std::unique_ptr<WaveInDevices> CreateSystemWaveInDevices() {
  return std::make_unique<PortAudioWaveInDevices>();
}

}  // namespace audio
