#pragma once
// A stereo output on a JACK server (jackd, or PipeWire standing in for it)
// through a client of its own, made when it opens, that joins whichever
// server runs then. PortAudio's JACK host keeps the one client it made when
// PortAudio started and never sees a server started after that one has gone
// (see PortAudioUse); an output of this kind opens again on the next server.
#include <jack/types.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/jack/server_watch.h"

namespace audio {

class JackOutputClient {
 public:
  // Real-time: writes `frames` interleaved stereo float frames into `out`.
  using Fill = void (*)(float* out, size_t frames, void* arg);

  // Joins the server running now and registers the two ports; null, with
  // the reason in `error`, when no server answers or the client cannot be
  // set up. Nothing plays until Start.
  static std::unique_ptr<JackOutputClient> Open(const char* name, Fill fill, void* arg, std::string* error);
  // Closes the client, unless its server has gone (a call into a client of
  // a dead server may crash inside libjack; it is left as it is).
  ~JackOutputClient();
  JackOutputClient(const JackOutputClient&) = delete;
  JackOutputClient& operator=(const JackOutputClient&) = delete;

  uint32_t Rate() const { return rate_; }
  // Activates the client and connects its ports to the server's playback
  // ports (the sound card's), as a performer hears them.
  bool Start(std::string* error);
  // Whether the client's server has gone: nothing plays any more.
  bool Lost() const;
  // Calls `lost` once, on the server watch's thread, when the server goes
  // (at once when it already has).
  void OnLost(std::function<void()> lost);

 private:
  JackOutputClient(Fill fill, void* arg) : fill_(fill), arg_(arg) {}
  static int Process(jack_nframes_t frames, void* self);
  void ConnectToPlayback();

  // Joined before the client opens, so that a loss after it is seen.
  jack::JoinedServer joined_;
  Fill fill_;
  void* arg_;
  jack_client_t* client_ = nullptr;
  std::array<jack_port_t*, 2> ports_{};
  uint32_t rate_ = 0;
  std::vector<float> interleaved_;  // the process callback's
  uint64_t lostTicket_ = 0;
};

}  // namespace audio
