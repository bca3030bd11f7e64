/*
 * Plays stereo sound on a JACK server through a client of its own, with two output ports fed from
 * the caller's Fill function in the server's process callback. Open joins the server watch before
 * it opens the client, so a server lost afterwards shows in Lost and OnLost. Start activates the
 * client and connects its ports to the physical playback ports. The destructor closes the client
 * only while its server still lives.
 */
#include "jack_output_client.h"

#include <jack/jack.h>

#include <algorithm>

#include "platform/audio/audio_log.h"
#include "platform/jack/server_probe.h"

namespace audio {
namespace {

// Frames interleaved at a time: a server period longer than this is filled
// in several steps.
constexpr size_t kInterleaveFrames = 8192;

}  // namespace

std::unique_ptr<JackOutputClient> JackOutputClient::Open(const char* name, Fill fill, void* arg,
                                                         std::string* error) {
  std::unique_ptr<JackOutputClient> out(new JackOutputClient(fill, arg));
  // A life of 0 means no server was joined; client_ stays null and the same error is reported.
  if (out->joined_.life() != 0) out->client_ = jack::OpenClientQuietly(name);
  if (out->client_ == nullptr) {
    *error = "no JACK server answers";
    return nullptr;
  }
  for (size_t i = 0; i < out->ports_.size(); ++i) {
    const std::string port = "out_" + std::to_string(i + 1);
    out->ports_[i] = jack_port_register(out->client_, port.c_str(), JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
    if (out->ports_[i] == nullptr) {
      *error = "the JACK port " + port + " could not be registered";
      // Returning null drops `out`, and its destructor closes the client opened so far.
      return nullptr;
    }
  }
  out->rate_ = jack_get_sample_rate(out->client_);
  // Sized before the callback is installed, so Process never allocates.
  out->interleaved_.resize(kInterleaveFrames * 2);
  if (jack_set_process_callback(out->client_, &JackOutputClient::Process, out.get()) != 0) {
    *error = "the JACK client takes no process callback";
    return nullptr;
  }
  return out;
}

JackOutputClient::~JackOutputClient() {
  // The lost-callback ticket is forgotten first, whatever becomes of the client.
  if (lostTicket_ != 0) jack::ServerWatch::Instance().Forget(lostTicket_);
  if (client_ == nullptr) return;
  if (Lost()) {
    Log("Audio: the sound output's JACK server has gone; its client is left open");
    return;
  }
  // Closing deactivates first, which waits for a running process callback.
  jack_client_close(client_);
}

bool JackOutputClient::Start(std::string* error) {
  if (jack_activate(client_) != 0) {
    *error = "the JACK client could not be activated";
    return false;
  }
  ConnectToPlayback();
  return true;
}

bool JackOutputClient::Lost() const { return jack::ServerWatch::Instance().Lost(joined_.life()); }

void JackOutputClient::OnLost(std::function<void()> lost) {
  // Registers at most once; later calls, or calls with no server joined, do nothing.
  if (joined_.life() != 0 && lostTicket_ == 0)
    lostTicket_ = jack::ServerWatch::Instance().OnLost(joined_.life(), std::move(lost));
}

void JackOutputClient::ConnectToPlayback() {
  const char** playback =
      jack_get_ports(client_, nullptr, JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput | JackPortIsPhysical);
  if (playback == nullptr) return;
  // Output port i goes to the i-th physical playback port. When there are fewer playback ports,
  // some outputs stay unconnected, and a failed connect is only logged.
  for (size_t i = 0; i < ports_.size() && playback[i] != nullptr; ++i)
    if (jack_connect(client_, jack_port_name(ports_[i]), playback[i]) != 0)
      Log("Audio: the sound output could not be connected to %s", playback[i]);
  jack_free(playback);
}

// Real-time: what `fill` made, spread over the two ports.
int JackOutputClient::Process(jack_nframes_t frames, void* self) {
  auto* out = static_cast<JackOutputClient*>(self);
  auto* left = static_cast<float*>(jack_port_get_buffer(out->ports_[0], frames));
  auto* right = static_cast<float*>(jack_port_get_buffer(out->ports_[1], frames));
  for (size_t done = 0; done < frames;) {
    // A period longer than the buffer is filled in steps: 10000 frames become 8192, then 1808.
    const size_t n = std::min<size_t>(frames - done, kInterleaveFrames);
    const float* in = out->interleaved_.data();
    out->fill_(out->interleaved_.data(), n, out->arg_);
    for (size_t i = 0; i < n; ++i) {
      left[done + i] = in[2 * i];
      right[done + i] = in[2 * i + 1];
    }
    done += n;
  }
  return 0;
}

}  // namespace audio
