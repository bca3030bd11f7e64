#pragma once
// Wave input from a JACK server (jackd, or PipeWire standing in for it)
// through a client of the input's own. PortAudio's JACK host keeps the one
// client it made when PortAudio started, and once that server has gone
// PortAudio can neither be terminated nor see another server (closing a
// stream of the dead client waits for ever). A client of each open input,
// made when it opens, joins whichever server runs then: an input lost with
// its server opens again on the server started after it.
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/wave_in.h"

namespace audio {

// A JACK client with audio output ports: a device to take sound from.
struct JackInputDevice {
  std::string client;  // its ports are "client:..."
  int channels = 0;    // its audio output ports
};

// The devices of the server running now, those with physical ports (the
// sound card's capture) first; none without a server.
std::vector<JackInputDevice> ListJackInputDevices();

// Opens an input of min(format.channels, device.channels) channels whose
// ports are connected to the device's when it starts; null when no server
// answers or the client cannot be set up.
std::unique_ptr<WaveIn> OpenJackWaveIn(const JackInputDevice& device, const WaveFormat& format,
                                       WaveInCallback callback);

}  // namespace audio
