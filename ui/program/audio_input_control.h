#pragma once
// The main dialog brings back the audio input lost with its sound server.
#include "audio/audio_input.h"
#include "main_dialog/main_dialog_services.h"
#include "platform/sys/log.h"

namespace app {

class AudioInputControl final : public ui::AudioInputControl {
 public:
  explicit AudioInputControl(::AudioInput& input) : input_(input) {}
  void Restore() override {
    if (!input_.Restore()) sys::Log("No audio input device opened");
  }

 private:
  ::AudioInput& input_;
};

}  // namespace app
