#include "avi/avi_file_source.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "avi/avi_log.h"
#include "avi/clip_read_ahead.h"
#include "lv/lorvane_interface.h"
#include "platform/audio/sound_device.h"
#include "platform/gfx/device.h"
#include "platform/gfx/formats.h"
#include "platform/gfx/resources.h"
#include "platform/media/audio_stream_reader.h"
#include "platform/media/clip_pacing.h"
#include "platform/media/video_stream_reader.h"

namespace lv {

namespace {

// Both the direct texture and the staging surface hold the decoder's 32-bit
// pixels; a staging surface is only needed when the texture is larger.
constexpr gfx::Format kDecodedFormat = gfx::Format::A8R8G8B8;

// No camera writes frames faster than this; a header claiming more is
// damaged or made to stall players, and is said so in the log.
constexpr double kFastestCameraRate = 1000;

}  // namespace

AviFileSource::AviFileSource() = default;

AviFileSource::~AviFileSource() { Close(); }

int32_t AviFileSource::VolumeToHundredthsOfDb(int32_t volume) {
  const double v = std::clamp(volume, 0, 127);
  return -10000 - static_cast<int32_t>(std::sqrt(v * (1.0 / 127)) * -10000.0);
}

int32_t AviFileSource::PanToHundredthsOfDb(int32_t pan) {
  const int32_t v = std::clamp(pan, 0, 127);
  const double side = v < 64 ? -1.0 : 1.0;
  const double d = std::abs(64 - v) * 0.015625;
  return static_cast<int32_t>(side * (d * d) * 2000.0);
}

bool AviFileSource::Open(const char* name) {
  Close();
  const std::string path = name != nullptr ? name : "";
  if (host == nullptr) {
    AviLog("AVI source: \"%s\" opened without a host", path.c_str());
    return false;
  }
  path_ = path;
  std::string error;
  std::unique_ptr<media::VideoStreamReader> video = media::OpenVideoStream(path, &error);
  if (!video) {
    Tell("AVI source: can't play \"%s\": %s", path.c_str(), error.c_str());
    return false;
  }
  const media::VideoStreamInfo& info = video->Info();
  // A zero rate or scale would divide by zero; no frames leaves nothing to show.
  if (info.frameRate.num <= 0 || info.frameRate.den <= 0 || info.frameCount <= 0 || info.width <= 0 ||
      info.height <= 0) {
    Tell("AVI source: \"%s\" has no usable video (%d x %d, %lld frames at %d/%d)", path.c_str(), info.width,
         info.height, static_cast<long long>(info.frameCount), info.frameRate.num, info.frameRate.den);
    Close();
    return false;
  }
  framesPerSecond_ = info.frameRate.ToDouble();
  if (framesPerSecond_ > kFastestCameraRate)
    Tell("AVI source: \"%s\" claims %.0f frames a second, beyond what any camera writes: frames not "
         "decoded in time are passed over, and its picture may lag its time",
         path.c_str(), framesPerSecond_);
  frameCount_ = info.frameCount;
  frameWidth_ = static_cast<uint32_t>(info.width);
  frameHeight_ = static_cast<uint32_t>(std::abs(info.height));

  auto textureSide = [this](uint32_t n) {
    if (host->IsPowerOfTwo(n)) return n;
    if (host->NonPow2Supported() && powerOfTwo_ == 0) return n;
    return host->TextureSize(n);
  };
  textureWidth_ = textureSide(frameWidth_);
  textureHeight_ = textureSide(frameHeight_);
  texelOffset_[0] = 0.5f / textureWidth_;
  texelOffset_[1] = 0.5f / textureHeight_;
  texelOffset_[2] = 1.0f + 0.5f / textureWidth_;
  texelOffset_[3] = 1.0f + 0.5f / textureHeight_;
  if (!DeviceTakes(frameWidth_, frameHeight_) || !DeviceTakes(textureWidth_, textureHeight_)) {
    // Refused before any frame is decoded at a size no texture can hold.
    Tell("AVI source: the frames of \"%s\" (%u x %u) are larger than the device's textures", path.c_str(),
         frameWidth_, frameHeight_);
    Close();
    return false;
  }
  playTimeMs_ = 0;
  nextFrame_ = 0;
  textureFrame_ = -1;
  noSoundBufferTold_ = false;

  media::AudioOpenResult audioResult = media::AudioOpenResult::Failed;
  std::unique_ptr<media::AudioStreamReader> audio = media::OpenAudioStream(path, &audioResult, &error);
  if (audioResult == media::AudioOpenResult::NoAudioStream) return StartReading(std::move(video), nullptr);
  if (audioResult == media::AudioOpenResult::Unplayable) {
    Tell("AVI source: %s, playing silently", error.c_str());
    return StartReading(std::move(video), nullptr);
  }
  if (!audio) {
    Tell("AVI source: can't read the sound of \"%s\": %s", path.c_str(), error.c_str());
    Close();
    return false;
  }
  const media::AudioStreamInfo& sound = audio->Info();
  if (sound.sampleRate <= 0 || sound.blockAlign <= 0 || sound.length <= 0) {
    // Nothing to play: the picture still runs.
    Tell("AVI source: the sound of \"%s\" is empty, playing silently", path.c_str());
    return StartReading(std::move(video), nullptr);
  }
  // The buffers below are sized from the file's rate and channels: a format
  // the sound output can't play is refused before any of them is made.
  if (!SoundFormatOf(sound, &soundFormat_)) {
    Tell("AVI source: \"%s\": its sound (%d channels at %d Hz) is beyond what the sound output plays "
         "(mono or stereo, %u to %u Hz), playing silently",
         path.c_str(), sound.channels, sound.sampleRate, audio::kMinSampleRate, audio::kMaxSampleRate);
    return StartReading(std::move(video), nullptr);
  }
  audioClock_ = 0;
  audioClockRest_ = 0;
  readPosition_ = 0;
  writePosition_ = 0;
  audioLength_ = sound.length;
  sampleRate_ = soundFormat_.samplesPerSec;
  // Whole blocks of all channels, so every write stays aligned and the lead
  // of a quarter second holds for stereo as for mono.
  bytesPerSample_ = soundFormat_.blockAlign;
  chunkBytes_ = std::max<uint32_t>(1, sampleRate_ / 4) * bytesPerSample_;
  readBuffer_.assign(chunkBytes_, 0);
  return StartReading(std::move(video), std::move(audio));
}

bool AviFileSource::StartReading(std::unique_ptr<media::VideoStreamReader> video,
                                 std::unique_ptr<media::AudioStreamReader> audio) {
  hasSound_ = audio != nullptr;
  char damage[1024];
  std::snprintf(damage, sizeof damage,
                "AVI source: \"%s\": its index or key frames are damaged (decoding where they say gives no "
                "picture): it plays on decoded from its start, and its picture may lag its time",
                path_.c_str());
  reading_ = std::make_unique<ClipReadAhead>(path_, std::move(video), std::move(audio), damage);
  return true;
}

void AviFileSource::Tell(const char* format, ...) {
  char line[1024];
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(line, sizeof line, format, arguments);
  va_end(arguments);
  AviLogOncePerFile(path_, line);
}

bool AviFileSource::DeviceTakes(uint32_t width, uint32_t height) {
  gfx::Device* device = host->GetDevice();
  gfx::DeviceCaps caps;
  if (device == nullptr || gfx::Failed(device->GetDeviceCaps(&caps))) return true;  // Attach finds out
  return (caps.maxTextureWidth == 0 || width <= caps.maxTextureWidth) &&
         (caps.maxTextureHeight == 0 || height <= caps.maxTextureHeight);
}

bool AviFileSource::SoundFormatOf(const media::AudioStreamInfo& sound, audio::SoundFormat* format) {
  // Checked before narrowing: a count or rate past 16 or 32 bits would wrap
  // into one that looks playable.
  if (sound.channels < 1 || sound.channels > 2 || sound.bitsPerSample != 16 ||
      sound.sampleRate < static_cast<int>(audio::kMinSampleRate) ||
      sound.sampleRate > static_cast<int>(audio::kMaxSampleRate) || sound.blockAlign != 2 * sound.channels)
    return false;
  format->formatTag = 1;
  format->channels = static_cast<uint16_t>(sound.channels);
  format->samplesPerSec = static_cast<uint32_t>(sound.sampleRate);
  format->blockAlign = static_cast<uint16_t>(sound.blockAlign);
  format->bitsPerSample = static_cast<uint16_t>(sound.bitsPerSample);
  format->avgBytesPerSec = format->samplesPerSec * format->blockAlign;
  return audio::FormatSupported(*format);
}

bool AviFileSource::GetInfo(SourceInfo* info) {
  if (!reading_ || info == nullptr) return false;
  info->width = frameWidth_;
  info->height = frameHeight_;
  info->format = static_cast<uint32_t>(kDecodedFormat);
  return true;
}

void AviFileSource::SetVolume(int32_t volume) {
  volume_ = volume;
  if (sound_) sound_->SetVolume(VolumeToHundredthsOfDb(volume));
}

void AviFileSource::SetPan(int32_t pan) {
  pan_ = pan;
  if (sound_) sound_->SetPan(PanToHundredthsOfDb(pan));
}

bool AviFileSource::Attach(uint8_t) {
  if (!reading_) return false;
  // A second Attach without Detach starts over rather than leaking.
  ReleaseSound();
  ReleaseTextures();
  if (hasSound_) StartSound();

  if (textureWidth_ == frameWidth_ && textureHeight_ == frameHeight_) {
    texture_ = host->CreateTexture(textureWidth_, textureHeight_, kDecodedFormat, gfx::usage::Dynamic,
                                   gfx::Pool::Default);
  } else {
    staging_ = host->CreateOffscreenSurface(frameWidth_, frameHeight_, kDecodedFormat, gfx::Pool::Default);
    if (staging_ != nullptr) {
      texture_ = host->CreateTexture(textureWidth_, textureHeight_, kDecodedFormat, gfx::usage::RenderTarget,
                                     gfx::Pool::Default);
    }
  }
  if (texture_ == nullptr) {
    Detach();
    return false;
  }
  return true;
}

bool AviFileSource::StartSound() {
  audio::SoundDevice* device = host->GetDirectSound();
  if (device == nullptr) return false;
  audio::SoundBufferDesc desc;
  desc.bufferBytes = 2 * chunkBytes_;
  desc.format = soundFormat_;
  audio::SoundResult result;
  sound_ = device->CreateSoundBuffer(desc, &result);
  if (!sound_) {
    // Attach runs on the render thread: told without asking the file
    // system about the file (its share may stall), once per opening.
    if (!noSoundBufferTold_)
      AviLog("AVI source: \"%s\": no sound buffer (%d channels at %u Hz), playing silently", path_.c_str(),
             desc.format.channels, sampleRate_);
    noSoundBufferTold_ = true;
    return false;
  }
  soundActive_ = 1;
  writePosition_ = 0;
  silenceWritten_ = 0;
  StreamAudio(chunkBytes_ / bytesPerSample_);
  SetVolume(volume_);
  SetPan(pan_);
  sound_->SetCurrentPosition(0);
  sound_->Play(true);
  return true;
}

void AviFileSource::StreamAudio(int64_t samples) {
  samples = std::clamp<int64_t>(samples, 0, chunkBytes_ / bytesPerSample_);
  uint8_t* out = readBuffer_.data();
  int64_t got = 0;
  const bool exact = media::GetClipPacing() == media::ClipPacing::Exact;
  if (readPosition_ < audioLength_ || loop_ != 0) {
    const int64_t start = readPosition_ % audioLength_;
    const int64_t first = std::min(samples, audioLength_ - start);
    got = reading_->TakeSound(start, first, out, exact);
    readPosition_ += got;
    if (loop_ != 0 && got == first && got < samples) {
      const int64_t more = reading_->TakeSound(0, samples - got, out + got * bytesPerSample_, exact);
      readPosition_ += more;
      got += more;
    }
  }
  // A short read (the end, or sound not decoded in time) is padded with
  // silence, so the writer keeps its lead.
  std::memset(out + got * bytesPerSample_, 0, static_cast<size_t>((samples - got) * bytesPerSample_));
  WriteSound(out, static_cast<uint32_t>(samples * bytesPerSample_));
}

void AviFileSource::WriteSound(const uint8_t* bytes, uint32_t count) {
  if (!sound_ || count == 0) return;
  void* first = nullptr;
  void* second = nullptr;
  uint32_t firstBytes = 0, secondBytes = 0;
  audio::SoundResult r = sound_->Lock(writePosition_, count, &first, &firstBytes, &second, &secondBytes);
  if (r == audio::SoundResult::BufferLost) {
    if (sound_->Restore() != audio::SoundResult::Ok) return;
    r = sound_->Lock(writePosition_, count, &first, &firstBytes, &second, &secondBytes);
  }
  if (r != audio::SoundResult::Ok) return;
  std::memcpy(first, bytes, firstBytes);
  if (second != nullptr) std::memcpy(second, bytes + firstBytes, secondBytes);
  writePosition_ += count;
  if (writePosition_ >= sound_->Size()) writePosition_ -= sound_->Size();
  sound_->Unlock(first, firstBytes, second, secondBytes);
}

void AviFileSource::StepAudio(uint32_t milliseconds) {
  if (soundActive_ == 0 || !sound_ || !reading_) return;
  // The remainder is carried, or the clock would fall behind the picture by
  // a fraction of a sample every frame.
  const uint64_t elapsed = audioClockRest_ + uint64_t{sampleRate_} * milliseconds;
  audioClock_ += static_cast<int64_t>(elapsed / 1000);
  audioClockRest_ = elapsed % 1000;

  // Sound that came too late (its file stalled) is passed over, as frames
  // are, so the sound goes on in step with the picture.
  if (readPosition_ < audioClock_ && media::GetClipPacing() == media::ClipPacing::Live) readPosition_ = audioClock_;
  const int64_t lead = audioClock_ + chunkBytes_ / bytesPerSample_;
  if (readPosition_ < audioLength_ || loop_ != 0) {
    if (readPosition_ < lead) StreamAudio(lead - readPosition_);
  } else if (silenceWritten_ < sound_->Size()) {
    // The sound has ended: clear the ring so its last chunks don't repeat.
    StreamAudio(chunkBytes_ / bytesPerSample_);
    silenceWritten_ += chunkBytes_;
  }
  if (audioClock_ > audioLength_) {
    if (loop_ != 0) {
      audioClock_ -= audioLength_;
      readPosition_ = std::max<int64_t>(0, readPosition_ - audioLength_);
    } else {
      audioClock_ = readPosition_ = audioLength_;
    }
  }
}

bool AviFileSource::Show(int64_t index, ClipReadAhead::Wait wait) {
  if (index == textureFrame_) return false;  // up already
  ClipReadAhead::Picture picture;
  if (!reading_->TakeFrame(index, wait, &picture)) return false;
  gfx::LockedRect rect;
  const gfx::Result r = staging_ != nullptr ? staging_->LockRect(&rect, nullptr, gfx::lock::Discard)
                                            : texture_->LockRect(0, &rect, nullptr, gfx::lock::Discard);
  if (gfx::Failed(r)) {
    reading_->GiveBack(std::move(picture));
    return false;
  }
  const size_t rowBytes = size_t{frameWidth_} * 4;
  for (uint32_t y = 0; y < frameHeight_; ++y)
    std::memcpy(static_cast<uint8_t*>(rect.bits) + static_cast<ptrdiff_t>(y) * rect.pitch,
                picture.pixels.data() + y * rowBytes, rowBytes);
  if (staging_ != nullptr)
    staging_->UnlockRect();
  else
    texture_->UnlockRect(0);
  textureFrame_ = picture.index;
  reading_->GiveBack(std::move(picture));
  return true;
}

bool AviFileSource::Advance(uint32_t milliseconds, bool* wrapped, bool* newFrame) {
  bool wrappedNow = false, shown = false;
  if (wrapped) *wrapped = false;
  if (newFrame) *newFrame = false;
  if (texture_ == nullptr || !reading_) return false;

  // Live, a frame not decoded yet leaves the one before up, and the next
  // steps go on from the newest decoded; exact, each step waits for its own.
  const bool exact = media::GetClipPacing() == media::ClipPacing::Exact;
  const ClipReadAhead::Wait wait = exact ? ClipReadAhead::Wait::kForIt : ClipReadAhead::Wait::kNever;
  int64_t target = 0;
  if (milliseconds == 0) {
    // The frame a note starts on, which a healthy file has ready or gives
    // within a pass. Past the end (loop off, retriggered without a restart)
    // the last frame stays.
    shown |= Show(std::min(nextFrame_, frameCount_ - 1), exact ? wait : ClipReadAhead::Wait::kBriefly);
  } else {
    playTimeMs_ += milliseconds;
    target = static_cast<int64_t>(static_cast<double>(playTimeMs_) * framesPerSecond_ * 0.001 + 0.5);
    if (target >= frameCount_) {
      wrappedNow = true;
      if (loop_ != 0) {
        target = 0;
        playTimeMs_ = 0;
      } else if (soundActive_ != 0 && sound_) {
        sound_->Stop();
      }
    }
    if (target < nextFrame_) {
      nextFrame_ = 0;
      shown |= Show(0, wait);
    }
    StepAudio(milliseconds);
  }
  // The frame of the play time is the one before the target: every frame
  // up to it is decoded in order by the reader (or, far ahead, it goes
  // straight there), and the newest decoded by now shows.
  const int64_t end = std::min(target, frameCount_);
  if (end > nextFrame_ && Show(end - 1, wait)) {
    shown = true;
    nextFrame_ = std::max(nextFrame_, textureFrame_ + 1);
  }
  framesDecoded_ = reading_->PacketsDecoded();
  if (wrapped) *wrapped = wrappedNow;
  if (newFrame) *newFrame = shown;
  if (shown && staging_ != nullptr) {
    gfx::Surface* level = nullptr;
    if (gfx::Failed(texture_->GetSurfaceLevel(0, &level)) || level == nullptr) return false;
    texture_->GetDevice()->StretchRect(staging_, nullptr, level, nullptr, gfx::Filter::Linear);
    level->Release();
  }
  return true;
}

void AviFileSource::Restart() {
  playTimeMs_ = 0;
  nextFrame_ = 0;
  audioClock_ = 0;
  audioClockRest_ = 0;
  readPosition_ = 0;
  writePosition_ = 0;
  silenceWritten_ = 0;
  // A playing buffer starts over from the new data; left running, it would
  // play stale sound and then the clip at whatever lag the cursor had.
  if (sound_ && hasSound_) {
    sound_->Stop();
    StreamAudio(chunkBytes_ / bytesPerSample_);
    sound_->SetCurrentPosition(0);
    if (soundActive_ != 0) sound_->Play(true);
  }
}

void AviFileSource::Detach() {
  ReleaseSound();
  ReleaseTextures();
}

void AviFileSource::ReleaseSound() {
  if (sound_) {
    sound_->Stop();
    sound_.reset();
    soundActive_ = 0;
  }
}

void AviFileSource::ReleaseTextures() {
  if (texture_ != nullptr) texture_->Release();
  if (staging_ != nullptr) staging_->Release();
  texture_ = nullptr;
  staging_ = nullptr;
  textureFrame_ = -1;
}

void AviFileSource::Close() {
  ReleaseTextures();
  ReleaseSound();
  reading_.reset();
  hasSound_ = false;
  readBuffer_.clear();
  audioLength_ = 0;
  frameCount_ = 0;
}

}  // namespace lv
