#pragma once
// The part of a wave input between a device's real-time callback and the
// caller's buffers. The device runs at its own rate (a JACK or PipeWire
// server's, often 48 kHz) and hands float samples; the caller gets 16-bit
// PCM at the rate it asked for, as a sound card's mixer would give.
//
// The device's real-time callback only copies its samples into a lock-free
// ring (WriteFromDevice). A converter thread of the input's own takes them
// from there, resamples them to the asked rate, rounds them to 16 bits (no
// dither), fills the queued buffers in order and hands each full one back.
//
// Locks: deliverLock_ is held by the converter for one round of filling and
// handing back, and by ReturnBuffers; the caller's callback runs under it.
// queueLock_ (the queued buffers) is taken under it, or alone by AddBuffer,
// and never across a callback.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/audio/resampler.h"
#include "platform/audio/wave_in.h"
#include "sample_ring.h"

namespace audio {

// Buffers waiting to be filled, oldest first. Grows only when more buffers
// are queued at once than ever before, so the steady cycle allocates nothing.
class HeaderQueue {
 public:
  bool empty() const { return count_ == 0; }
  WaveHeader* front() const { return slots_[head_]; }
  void push(WaveHeader* header);
  WaveHeader* pop();

 private:
  void Grow();
  std::vector<WaveHeader*> slots_;
  size_t head_ = 0;
  size_t count_ = 0;
};

class ConvertingWaveIn : public WaveIn {
 public:
  void AddBuffer(WaveHeader* header) override;

 protected:
  ConvertingWaveIn(const WaveFormat& format, WaveInCallback callback);
  // A device's destructor stops the converter first (StopConverter), before
  // it ends the device's stream.
  ~ConvertingWaveIn() override;

  // Sets up the conversion of `deviceChannels` channels (1, or as many as
  // asked for) at `deviceRate`; false when that rate cannot be converted.
  bool Prepare(double deviceRate, int deviceChannels);
  void StartConverter();
  void StopConverter();

  // Real-time: copies `frames` interleaved frames of the device's channels
  // into the ring. Sound that finds no room is dropped and counted. The
  // caller wakes the converter with NotifyConverter after its turn.
  void WriteFromDevice(const float* samples, size_t frames);
  void NotifyConverter() { ring_->Notify(); }

  // With the device's stream stopped (no more WriteFromDevice): drops the
  // sound still waiting and hands every queued buffer back, the one being
  // filled with what it holds.
  void ReturnBuffers();

  int DeviceChannels() const { return deviceChannels_; }
  const WaveFormat& Format() const { return format_; }

 private:
  void ConvertLoop();
  void WidenToStereo(uint32_t frames);
  void Deliver(const uint8_t* input, size_t bytes);

  WaveFormat format_;  // what the caller gets
  WaveInCallback callback_;
  int deviceChannels_ = 0;

  // Between the device's callback and the converter.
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

}  // namespace audio
