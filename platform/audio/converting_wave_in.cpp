/*
 * Carries sound from a device's real-time callback to the caller's buffers. WriteFromDevice puts
 * float samples into a SampleRing. A converter thread wakes on the ring, resamples blocks of up to
 * 1024 frames to 16-bit PCM at the asked rate and copies them into the buffers queued by
 * AddBuffer. Prepare must run before StartConverter, because it makes the ring, resampler and
 * scratch vectors that the thread uses. deliverLock_ keeps ReturnBuffers apart from a round of
 * conversion, and queueLock_ guards the HeaderQueue and the partly filled head, which AddBuffer
 * also touches.
 */
#include "converting_wave_in.h"

#include <algorithm>
#include <cstring>

#include "platform/audio/audio_log.h"

namespace audio {
namespace {

// Device frames the converter takes from the ring at a time.
constexpr uint32_t kConvertFrames = 1024;

}  // namespace

void HeaderQueue::push(WaveHeader* header) {
  // A full queue is rebuilt larger before the write, so a queued header is never overwritten. The
  // first push finds 0 slots and a count of 0, and grows to 8 before any modulo by the size.
  if (count_ == slots_.size()) Grow();
  slots_[(head_ + count_) % slots_.size()] = header;
  ++count_;
}

// No emptiness check here: every caller tests empty() under queueLock_ first.
WaveHeader* HeaderQueue::pop() {
  WaveHeader* header = slots_[head_];
  head_ = (head_ + 1) % slots_.size();
  --count_;
  return header;
}

void HeaderQueue::Grow() {
  std::vector<WaveHeader*> bigger(std::max<size_t>(8, slots_.size() * 2));
  // Unrolls the ring oldest first to index 0. For example, 8 slots with head_ 6 and count_ 8
  // become 16 slots holding old slots 6, 7, 0…5 at 0…7.
  for (size_t i = 0; i < count_; ++i) bigger[i] = slots_[(head_ + i) % slots_.size()];
  slots_ = std::move(bigger);
  head_ = 0;
}

ConvertingWaveIn::ConvertingWaveIn(const WaveFormat& format, WaveInCallback callback)
    : format_(format), callback_(std::move(callback)) {}

ConvertingWaveIn::~ConvertingWaveIn() { StopConverter(); }

bool ConvertingWaveIn::Prepare(double deviceRate, int deviceChannels) {
  deviceChannels_ = deviceChannels;
  resampler_ = std::make_unique<Resampler>(static_cast<uint32_t>(deviceRate), format_.samplesPerSec, deviceChannels_,
                                           SampleType::Int16, kConvertFrames);
  if (!resampler_->ok()) return false;
  // A second of the device's sound: the converter is never that late.
  ring_ = std::make_unique<SampleRing>(static_cast<size_t>(deviceRate) * deviceChannels_);
  // Sizes raw_ to one block of interleaved device samples, for example 1024 frames of 2 channels
  // is 2048 floats. converted_ is sized in the caller's channels, so a mono block widened to
  // stereo in place still fits.
  raw_.resize(size_t{kConvertFrames} * deviceChannels_);
  converted_.resize(size_t{resampler_->MaxOutputFrames()} * format_.channels);
  if (static_cast<uint32_t>(deviceRate) != format_.samplesPerSec)
    Log("Audio: the input device runs at %.0f Hz; its sound is converted to %u Hz", deviceRate,
        format_.samplesPerSec);
  return true;
}

void ConvertingWaveIn::StartConverter() {
  running_ = true;
  converter_ = std::thread([this] { ConvertLoop(); });
}

void ConvertingWaveIn::StopConverter() {
  if (!converter_.joinable()) return;
  // The release store pairs with ConvertLoop's acquire load, and Notify wakes the thread from its
  // wait so that the join does not sit out that wait.
  running_.store(false, std::memory_order_release);
  ring_->Notify();
  converter_.join();
}

void ConvertingWaveIn::AddBuffer(WaveHeader* header) {
  header->bytesRecorded = 0;
  std::lock_guard lock(queueLock_);
  queue_.push(header);
}

void ConvertingWaveIn::WriteFromDevice(const float* samples, size_t frames) {
  const size_t channels = static_cast<size_t>(deviceChannels_);
  const size_t count = frames * channels;
  // The room in the ring is rounded down to whole frames, so a frame is never split. With 2
  // channels and 7 samples writable, 6 samples are written and the rest of the frames are counted
  // as dropped.
  const size_t fits = std::min(count, ring_->Writable() / channels * channels);
  ring_->Write(samples, fits);
  if (fits < count) droppedFrames_.fetch_add((count - fits) / channels, std::memory_order_relaxed);
}

void ConvertingWaveIn::ReturnBuffers() {
  // The converter is kept out while the sound still waiting is dropped and
  // the buffers go back.
  std::lock_guard deliver(deliverLock_);
  ring_->Clear();
  resampler_->Reset();
  for (;;) {
    WaveHeader* header;
    {
      std::lock_guard lock(queueLock_);
      if (queue_.empty()) break;
      header = queue_.pop();
      // Only the head already being filled reports the bytes it holds; any other buffer goes back
      // empty.
      header->bytesRecorded = header == headFilling_ ? headFill_ : 0;
      if (header == headFilling_) {
        headFilling_ = nullptr;
        headFill_ = 0;
      }
    }
    // The callback runs outside queueLock_, so it may queue buffers again through AddBuffer.
    callback_(header);
  }
}

void ConvertingWaveIn::ConvertLoop() {
  uint64_t droppedReported = 0;
  while (running_.load(std::memory_order_acquire)) {
    ring_->WaitForNotify(50);
    {
      std::lock_guard deliver(deliverLock_);
      for (;;) {
        // Drains the ring block by block within one hold of deliverLock_. Writes are whole frames,
        // so the division by channels below is exact.
        const size_t samples = ring_->Read(raw_.data(), raw_.size());
        if (samples == 0) break;
        const uint32_t made =
            resampler_->Convert(raw_.data(), static_cast<uint32_t>(samples / deviceChannels_), converted_.data());
        if (deviceChannels_ == 1 && format_.channels == 2) WidenToStereo(made);
        Deliver(reinterpret_cast<const uint8_t*>(converted_.data()), size_t{made} * format_.BlockAlign());
      }
    }
    // Drops are counted by the real-time side and logged here, as the difference since the last
    // report.
    const uint64_t dropped = droppedFrames_.load(std::memory_order_relaxed);
    if (dropped != droppedReported) {
      Log("Audio: the input dropped %llu frames that found no room",
          static_cast<unsigned long long>(dropped - droppedReported));
      droppedReported = dropped;
    }
  }
}

// A mono device's frames, converted in the front of converted_, become
// stereo frames of two equal samples.
void ConvertingWaveIn::WidenToStereo(uint32_t frames) {
  // Walks backwards, because frame i writes slots 2i and 2i+1, which are at or above i. For 2
  // frames, i=1 fills slots 2 and 3 from slot 1 before i=0 fills 0 and 1 from slot 0.
  for (uint32_t i = frames; i-- > 0;) converted_[2 * i] = converted_[2 * i + 1] = converted_[i];
}

// Copies `bytes` of converted sound into the queued buffers, handing each
// full one back; sound that finds no buffer is dropped, as a sound card
// would. Under deliverLock_.
void ConvertingWaveIn::Deliver(const uint8_t* input, size_t bytes) {
  while (bytes > 0) {
    WaveHeader* full = nullptr;
    {
      std::lock_guard lock(queueLock_);
      if (queue_.empty()) return;
      WaveHeader* head = queue_.front();
      // A head not seen before starts empty. headFilling_ lets ReturnBuffers hand back a partial
      // buffer with its fill.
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
      // The full buffer is popped here but handed back only after queueLock_ is released.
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

}  // namespace audio
