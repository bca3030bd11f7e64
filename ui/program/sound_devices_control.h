#pragma once
// The main dialog brings back the audio input and the sound output lost with
// their sound server.
#include <memory>

#include "audio/audio_input.h"
#include "main_dialog/main_dialog_services.h"
#include "platform/audio/sound_device.h"
#include "platform/sys/log.h"

namespace app {

class SoundDevicesControl final : public ui::SoundDevicesControl {
 public:
  // `output` is the program's, opened at start-up (none when no output could
  // be opened then).
  SoundDevicesControl(::AudioInput& input, const std::unique_ptr<audio::SoundDevice>& output)
      : input_(input), output_(output) {}
  void Restore() override {
    if (output_ && output_->IsLost() && !output_->Restore()) sys::Log("No sound output opened");
    if (input_.IsOpen() && !input_.IsLost()) return;
    if (!input_.Restore()) sys::Log("No audio input device opened");
  }

 private:
  ::AudioInput& input_;
  const std::unique_ptr<audio::SoundDevice>& output_;
};

}  // namespace app
