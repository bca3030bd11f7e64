#pragma once
// ALSA's plug-ins that play through a sound server (libasound2-plugins'
// "jack" and "pulse", PipeWire's "pipewire", and "default" where a desktop
// routes it to one of them). PortAudio lists them as ALSA devices, before
// its own JACK devices; a stream on one knows nothing of its server's loss,
// and closing one whose JACK server went away may crash inside libjack.
#include <string>

namespace audio {

enum class AlsaServer {
  None,   // a sound card, or no PCM of that name
  Jack,   // a JACK server, through a JACK client of the plug-in's
  Other,  // another sound server (PulseAudio, PipeWire)
};

// The server the ALSA PCM `name` plays through, read from ALSA's
// configuration: its type, or that of the PCM it passes its sound to.
AlsaServer AlsaPcmServer(const std::string& name);

}  // namespace audio
