#pragma once
// The source that plays an AVI file: its video stream decoded frame by frame
// into a texture in step with the consumer's clock, and its first audio
// stream streamed through a looping sound buffer with volume and pan. The
// file is read and decoded ahead on a thread of the source's own (started by
// Open, stopped by the close), so no step waits on the file: under the live
// clip pacing a frame not decoded in time leaves the one before up, and a
// file that stalls or fails holds the picture (media/clip_pacing.h).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "avi/clip_read_ahead.h"
#include "lv/source.h"
#include "platform/audio/sound_device.h"

namespace gfx {
class Surface;
}
namespace media {
struct AudioStreamInfo;
class AudioStreamReader;
class VideoStreamReader;
}  // namespace media

namespace lv {

// {2BE548AA-3C7F-4BD0-8B11-1C25D206DAE3}
inline constexpr ClassId kAviFileSourceClassId = {0x2BE548AA, 0x3C7F, 0x4BD0,
                                                  {0x8B, 0x11, 0x1C, 0x25, 0xD2, 0x06, 0xDA, 0xE3}};
inline constexpr int32_t kAviFileSourceKind = 3;

class AviFileSource final : public Source {
 public:
  AviFileSource();
  ~AviFileSource() override;

  int32_t GetKind() override { return kAviFileSourceKind; }
  const ClassId* GetClassId() override { return &kAviFileSourceClassId; }
  bool CanHoldNote() override { return true; }

  uint8_t SetOption0(uint8_t value) override { return loop_ = value; }
  uint8_t SetOption1(uint8_t value) override { return soundActive_ = value; }
  // Takes effect at the next Open.
  uint8_t SetOption2(uint8_t value) override { return powerOfTwo_ = value; }

  bool Open(const char* name) override;
  bool GetInfo(SourceInfo* info) override;
  uint8_t GetOption() override { return option_; }
  // 0-127; stored, and applied to the sound when it plays.
  void SetVolume(int32_t volume) override;
  void SetPan(int32_t pan) override;

  bool Attach(uint8_t velocity) override;
  gfx::Texture* GetTexture() override { return texture_; }
  const float* GetTexelOffset() override { return texelOffset_; }
  void Detach() override;
  // Closes everything: the source must be opened again afterwards.
  void ReleaseDeviceObjects() override { Close(); }
  void Restart() override;
  bool Advance(uint32_t milliseconds, bool* wrapped, bool* newFrame) override;

  // The sound units the 0-127 controls map to.
  static int32_t VolumeToHundredthsOfDb(int32_t volume);
  static int32_t PanToHundredthsOfDb(int32_t pan);

  // For tests and diagnostics.
  uint32_t TextureWidth() const { return textureWidth_; }
  uint32_t TextureHeight() const { return textureHeight_; }
  bool UsesStagingSurface() const { return staging_ != nullptr; }
  audio::SoundBuffer* GetSoundBuffer() const { return sound_.get(); }
  // Packets of video decoded since the source was opened: its decode work.
  int64_t FramesDecoded() const { return framesDecoded_; }

 private:
  void Close();
  // Hands the opened readers to the read-ahead; true.
  bool StartReading(std::unique_ptr<media::VideoStreamReader> video, std::unique_ptr<media::AudioStreamReader> audio);
  // Puts the newest frame decoded at or before `index` (waiting for that
  // frame itself as `wait` says) into the texture; false when the texture
  // holds it already or none newer is ready.
  bool Show(int64_t index, ClipReadAhead::Wait wait);
  // Whether the device makes textures of this size.
  bool DeviceTakes(uint32_t width, uint32_t height);
  // The file's sound as the sound output takes it; false when its channels,
  // rate or sample size lie beyond what the output plays.
  static bool SoundFormatOf(const media::AudioStreamInfo& sound, audio::SoundFormat* format);
  void ReleaseTextures();
  void ReleaseSound();
  // Makes, fills from sample 0 and starts the sound buffer; false leaves the
  // source silent.
  bool StartSound();
  void StepAudio(uint32_t milliseconds);
  // Reads `samples` from P onwards (round to the start when looping) into the
  // read buffer and writes them to the sound buffer, padded with silence.
  void StreamAudio(int64_t samples);
  void WriteSound(const uint8_t* bytes, uint32_t count);
  // Logs a line about the open file, once until the file changes. It asks
  // the file system about the file: never from a step or a note.
  void Tell(const char* format, ...) __attribute__((format(printf, 2, 3)));

  uint8_t loop_ = 1;
  uint8_t soundActive_ = 0;
  uint8_t powerOfTwo_ = 0;
  uint8_t option_ = 0;

  std::string path_;

  // Reads and decodes the file ahead; null while closed.
  std::unique_ptr<ClipReadAhead> reading_;

  // Video.
  double framesPerSecond_ = 0;
  int64_t frameCount_ = 0;
  uint32_t frameWidth_ = 0;
  uint32_t frameHeight_ = 0;
  uint32_t textureWidth_ = 0;
  uint32_t textureHeight_ = 0;
  float texelOffset_[4] = {0, 0, 1, 1};
  int64_t playTimeMs_ = 0;
  int64_t nextFrame_ = 0;
  int64_t framesDecoded_ = 0;
  int64_t textureFrame_ = -1;  // the frame the texture holds

  // Audio, positions in sample frames (one sample of every channel).
  bool hasSound_ = false;  // the file's sound is read ahead
  int64_t audioLength_ = 0;
  audio::SoundFormat soundFormat_;
  uint32_t sampleRate_ = 0;
  uint32_t bytesPerSample_ = 0;
  uint32_t chunkBytes_ = 0;  // a quarter second
  std::vector<uint8_t> readBuffer_;
  int64_t audioClock_ = 0;        // T: samples the picture's time has reached
  uint64_t audioClockRest_ = 0;   // the part of a sample below T, in 1/1000 samples
  int64_t readPosition_ = 0;      // P
  uint32_t writePosition_ = 0;    // W, bytes in the sound buffer
  uint32_t silenceWritten_ = 0;   // bytes of silence written since the sound ran out
  bool noSoundBufferTold_ = false;
  std::unique_ptr<audio::SoundBuffer> sound_;

  int32_t volume_ = 127;
  int32_t pan_ = 64;

  gfx::Texture* texture_ = nullptr;
  gfx::Surface* staging_ = nullptr;
};

}  // namespace lv
