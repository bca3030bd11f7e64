// The mixer behind every sound output. One lock guards the buffers' rings and
// settings, so the output thread never reads a ring while a caller writes it.
#include "platform/audio/sound_device.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <vector>

namespace audio {

// Per-buffer state, owned through a shared_ptr by its SoundBuffer and listed by raw pointer in
// MixerState; the setters, Lock, Unlock and Mix change it only under the mixer's mutex.
struct BufferState {
  SoundFormat format;
  std::vector<uint8_t> ring;
  std::vector<uint8_t> staging;  // what Lock hands out; copied in at Unlock
  uint32_t lockOffset = 0;
  bool locked = false;
  int32_t volume = kVolumeMax;
  int32_t pan = 0;
  double position = 0;  // in blocks, fractional between output samples
  bool playing = false;
  bool looping = false;
};

struct MixerState {
  std::mutex mutex;
  std::vector<BufferState*> buffers;
};

// Converts hundredths of a decibel to a linear factor, 10^(v/2000): -600 gives 10^-0.3 ≈ 0.50, and
// 0 gives 1. Values at or below kVolumeMin are exact silence, and values above kVolumeMax are held
// to it.
float VolumeGain(int32_t hundredthsOfDb) {
  if (hundredthsOfDb <= kVolumeMin) return 0.0f;
  return static_cast<float>(std::pow(10.0, std::min(hundredthsOfDb, kVolumeMax) / 2000.0));
}

// Only the side away from the pan is lowered, by the pan's size read as hundredths of a decibel. A
// pan of 600 leaves the right at 1 and sets the left to VolumeGain(-600) ≈ 0.50; a negative pan
// does the same to the right.
void PanGains(int32_t pan, float* left, float* right) {
  pan = std::clamp(pan, kPanLeft, kPanRight);
  *left = pan > 0 ? VolumeGain(-pan) : 1.0f;
  *right = pan < 0 ? VolumeGain(pan) : 1.0f;
}

namespace {

// One channel of one block as -1..1.
float SampleAt(const BufferState& b, uint32_t block, int channel) {
  const uint8_t* p = &b.ring[static_cast<size_t>(block) * b.format.blockAlign];
  // 8-bit PCM is unsigned around 128, so 0 maps to -1 and 255 to about 0.99. 16-bit is signed and
  // copied out with memcpy, as the ring's bytes need not be aligned for int16_t.
  if (b.format.bitsPerSample == 8) return (static_cast<int>(p[channel]) - 128) / 128.0f;
  int16_t s;
  std::memcpy(&s, p + 2 * channel, 2);
  return s / 32768.0f;
}

}  // namespace

// Accepts plain PCM (tag 1), mono or stereo, 8 or 16 bits, within the rate limits. blockAlign must
// equal one frame's bytes (4 for 16-bit stereo), which SampleAt and Mix rely on for indexing.
bool FormatSupported(const SoundFormat& f) {
  return f.formatTag == 1 && (f.channels == 1 || f.channels == 2) &&
         (f.bitsPerSample == 8 || f.bitsPerSample == 16) && f.samplesPerSec >= kMinSampleRate &&
         f.samplesPerSec <= kMaxSampleRate && f.blockAlign == f.channels * f.bitsPerSample / 8;
}

// Registers the state so that Mix plays it; the shared mixer pointer keeps the list alive even if
// the device is destroyed first.
SoundBuffer::SoundBuffer(std::shared_ptr<MixerState> mixer, std::shared_ptr<BufferState> state)
    : mixer_(std::move(mixer)), state_(std::move(state)) {
  std::lock_guard lock(mixer_->mutex);
  mixer_->buffers.push_back(state_.get());
}

// Removing the state under the lock means Mix never walks a state that is being destroyed.
SoundBuffer::~SoundBuffer() {
  std::lock_guard lock(mixer_->mutex);
  std::erase(mixer_->buffers, state_.get());
}

// Hands out a staging buffer, not the ring, so the output thread can keep mixing; the ring changes
// only at Unlock. A range past the end wraps: with a 1000-byte ring, offset 900 and 300 bytes give
// a first part of 100 bytes and a second of 200 that Unlock writes to the ring's start. Only one
// lock may be open at a time.
SoundResult SoundBuffer::Lock(uint32_t offset, uint32_t bytes, void** first, uint32_t* firstBytes, void** second,
                              uint32_t* secondBytes) {
  std::lock_guard lock(mixer_->mutex);
  BufferState& b = *state_;
  const uint32_t size = static_cast<uint32_t>(b.ring.size());
  if (b.locked || offset >= size || bytes == 0 || bytes > size || !first || !firstBytes) {
    return SoundResult::InvalidParam;
  }
  b.staging.resize(bytes);
  b.lockOffset = offset;
  b.locked = true;
  const uint32_t head = std::min(bytes, size - offset);
  *first = b.staging.data();
  *firstBytes = head;
  // Both parts point into the one staging buffer, the second just after the first; it is null when
  // nothing wraps.
  if (second) *second = head < bytes ? b.staging.data() + head : nullptr;
  if (secondBytes) *secondBytes = bytes - head;
  return SoundResult::Ok;
}

// The pointers passed back are not read. The bytes come from staging, as many as the two counts
// give but never more than were locked, and are written from the locked offset, wrapping at the
// ring's end.
SoundResult SoundBuffer::Unlock(void*, uint32_t firstBytes, void*, uint32_t secondBytes) {
  std::lock_guard lock(mixer_->mutex);
  BufferState& b = *state_;
  if (!b.locked) return SoundResult::InvalidParam;
  b.locked = false;
  const size_t size = b.ring.size();
  const size_t bytes = std::min<size_t>(b.staging.size(), size_t{firstBytes} + secondBytes);
  for (size_t i = 0; i < bytes; ++i) b.ring[(b.lockOffset + i) % size] = b.staging[i];
  return SoundResult::Ok;
}

SoundResult SoundBuffer::Restore() { return SoundResult::Ok; }

SoundResult SoundBuffer::SetVolume(int32_t hundredthsOfDb) {
  if (hundredthsOfDb < kVolumeMin || hundredthsOfDb > kVolumeMax) return SoundResult::InvalidParam;
  std::lock_guard lock(mixer_->mutex);
  state_->volume = hundredthsOfDb;
  return SoundResult::Ok;
}

SoundResult SoundBuffer::SetPan(int32_t pan) {
  if (pan < kPanLeft || pan > kPanRight) return SoundResult::InvalidParam;
  std::lock_guard lock(mixer_->mutex);
  state_->pan = pan;
  return SoundResult::Ok;
}

int32_t SoundBuffer::GetVolume() const {
  std::lock_guard lock(mixer_->mutex);
  return state_->volume;
}

int32_t SoundBuffer::GetPan() const {
  std::lock_guard lock(mixer_->mutex);
  return state_->pan;
}

SoundResult SoundBuffer::SetCurrentPosition(uint32_t offset) {
  std::lock_guard lock(mixer_->mutex);
  if (offset >= state_->ring.size()) return SoundResult::InvalidParam;
  // The byte offset is rounded down to its block and any fraction of a block is dropped: with
  // 4-byte blocks, offset 10 starts at block 2.
  state_->position = offset / state_->format.blockAlign;
  return SoundResult::Ok;
}

// Reports the start of the block now playing, in bytes; the fraction within it is not shown.
uint32_t SoundBuffer::GetCurrentPosition() const {
  std::lock_guard lock(mixer_->mutex);
  return static_cast<uint32_t>(state_->position) * state_->format.blockAlign;
}

SoundResult SoundBuffer::Play(bool looping) {
  std::lock_guard lock(mixer_->mutex);
  state_->playing = true;
  state_->looping = looping;
  return SoundResult::Ok;
}

SoundResult SoundBuffer::Stop() {
  std::lock_guard lock(mixer_->mutex);
  state_->playing = false;
  return SoundResult::Ok;
}

bool SoundBuffer::IsPlaying() const {
  std::lock_guard lock(mixer_->mutex);
  return state_->playing;
}

uint32_t SoundBuffer::Size() const { return static_cast<uint32_t>(state_->ring.size()); }
const SoundFormat& SoundBuffer::Format() const { return state_->format; }

// An output rate of 0 falls back to 44100 Hz, so Mix's step never divides by zero.
SoundDevice::SoundDevice(uint32_t outputRate)
    : outputRate_(outputRate ? outputRate : 44100), mixer_(std::make_shared<MixerState>()) {}

SoundDevice::~SoundDevice() = default;

std::unique_ptr<SoundBuffer> SoundDevice::CreateSoundBuffer(const SoundBufferDesc& desc, SoundResult* result) {
  SoundResult ignored;
  // The result is optional; without one it goes to a local and is dropped.
  SoundResult& r = result ? *result : ignored;
  if (!FormatSupported(desc.format)) {
    r = SoundResult::BadFormat;
    return nullptr;
  }
  // A whole number of blocks keeps every block Mix reads inside the ring.
  if (desc.bufferBytes == 0 || desc.bufferBytes > kMaxBufferBytes || desc.bufferBytes % desc.format.blockAlign != 0) {
    r = SoundResult::InvalidParam;
    return nullptr;
  }
  auto state = std::make_shared<BufferState>();
  state->format = desc.format;
  // Silence until written: 8-bit PCM centres on 128.
  state->ring.assign(desc.bufferBytes, desc.format.bitsPerSample == 8 ? 128 : 0);
  r = SoundResult::Ok;
  return std::unique_ptr<SoundBuffer>(new SoundBuffer(mixer_, std::move(state)));
}

// Adds every playing buffer into `out`, which holds `frames` interleaved left/right pairs. Each
// buffer advances by its rate over the output rate and takes the block at or before its position,
// with no interpolation: a 22050 Hz buffer at 44100 Hz steps by 0.5 and plays each block twice.
// The sum is clamped to -1..1 at the end.
void SoundDevice::Mix(float* out, uint32_t frames) {
  // Clearing before the lock is taken keeps the time callers wait short.
  std::fill(out, out + size_t{frames} * 2, 0.0f);
  std::lock_guard lock(mixer_->mutex);
  for (BufferState* b : mixer_->buffers) {
    if (!b->playing) continue;
    const uint32_t blocks = static_cast<uint32_t>(b->ring.size() / b->format.blockAlign);
    const double step = static_cast<double>(b->format.samplesPerSec) / outputRate_;
    float panLeft, panRight;
    PanGains(b->pan, &panLeft, &panRight);
    const float gain = VolumeGain(b->volume);
    // A mono buffer reads channel 0 for both sides.
    const int rightChannel = b->format.channels == 2 ? 1 : 0;
    for (uint32_t i = 0; i < frames; ++i) {
      const uint32_t block = static_cast<uint32_t>(b->position);
      out[2 * i] += SampleAt(*b, block, 0) * gain * panLeft;
      out[2 * i + 1] += SampleAt(*b, block, rightChannel) * gain * panRight;
      b->position += step;
      // A one-shot buffer that reaches its end stops and rewinds to 0, adding nothing to the rest
      // of this call's frames. A looping one wraps and keeps the fraction, so 1000.25 in a
      // 1000-block ring resumes at 0.25.
      if (b->position >= blocks) {
        if (!b->looping) {
          b->playing = false;
          b->position = 0;
          break;
        }
        b->position -= blocks;
      }
    }
  }
  for (size_t i = 0; i < size_t{frames} * 2; ++i) out[i] = std::clamp(out[i], -1.0f, 1.0f);
}

}  // namespace audio
