#include "jack_wave_in.h"

#include <jack/jack.h>

#include <algorithm>
#include <array>
#include <cstring>

#include "converting_wave_in.h"
#include "platform/audio/audio_log.h"
#include "platform/jack/server_probe.h"
#include "platform/jack/server_watch.h"

namespace audio {
namespace {

constexpr const char* kInputClientName = "Lorvan GPU audio input";
constexpr const char* kListerName = "Lorvan GPU audio devices";
constexpr int kMaxChannels = 2;
// Server frames interleaved at a time by the real-time callback.
constexpr size_t kInterleaveFrames = 1024;

// The server's audio output ports, or none; freed with jack_free.
struct PortNames {
  explicit PortNames(jack_client_t* client)
      : names(jack_get_ports(client, nullptr, JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput)) {}
  ~PortNames() {
    if (names != nullptr) jack_free(names);
  }
  PortNames(const PortNames&) = delete;
  PortNames& operator=(const PortNames&) = delete;
  const char** names;
};

std::string ClientOf(const char* port) {
  const char* colon = std::strchr(port, ':');
  return colon != nullptr ? std::string(port, colon) : std::string();
}

// Closes a client unless its server has gone (a call into a dead client may
// crash inside libjack; it is left as it is).
void CloseUnlessLost(jack_client_t* client, jack::ServerLife life) {
  if (jack::ServerWatch::Instance().Lost(life)) {
    Log("Audio: the input's JACK server has gone; its client is left open");
    return;
  }
  jack_client_close(client);
}

class JackWaveIn final : public ConvertingWaveIn {
 public:
  JackWaveIn(const WaveFormat& format, WaveInCallback callback) : ConvertingWaveIn(format, std::move(callback)) {}

  ~JackWaveIn() override {
    StopConverter();
    if (lostTicket_ != 0) jack::ServerWatch::Instance().Forget(lostTicket_);
    if (client_ != nullptr) CloseUnlessLost(client_, joined_.life());
  }

  bool Open(const JackInputDevice& device) {
    if (joined_.life() == 0) return false;  // no server answers
    client_ = jack::OpenClientQuietly(kInputClientName);
    if (client_ == nullptr) {
      Log("Audio: no JACK server answers the input");
      return false;
    }
    device_ = device.client;
    const int channels = std::clamp(std::min<int>(Format().channels, device.channels), 1, kMaxChannels);
    for (int i = 0; i < channels; ++i) {
      const std::string name = "in_" + std::to_string(i + 1);
      ports_[i] = jack_port_register(client_, name.c_str(), JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
      if (ports_[i] == nullptr) {
        Log("Audio: the input could not register its JACK port %s", name.c_str());
        return false;
      }
    }
    if (!Prepare(jack_get_sample_rate(client_), channels)) {
      Log("Audio: the JACK server's rate cannot be converted");
      return false;
    }
    interleaved_.resize(kInterleaveFrames * static_cast<size_t>(channels));
    if (jack_set_process_callback(client_, &JackWaveIn::ProcessCallback, this) != 0) return false;
    StartConverter();
    return true;
  }

  bool Start() override {
    if (Lost()) return false;
    if (active_) return true;
    if (jack_activate(client_) != 0) {
      Log("Audio: the input's JACK client could not be activated");
      return false;
    }
    active_ = true;
    ConnectToDevice();
    return true;
  }

  void Reset() override {
    // Deactivating waits for a running process callback, so nothing reaches
    // the ring once it returns.
    if (active_ && !Lost()) jack_deactivate(client_);
    active_ = false;
    ReturnBuffers();
  }

  void OnLost(std::function<void()> lost) override {
    if (joined_.life() != 0 && lostTicket_ == 0)
      lostTicket_ = jack::ServerWatch::Instance().OnLost(joined_.life(), std::move(lost));
  }

 private:
  bool Lost() const { return jack::ServerWatch::Instance().Lost(joined_.life()); }

  // The device's output ports, in the server's order, feed the input's.
  void ConnectToDevice() {
    PortNames ports(client_);
    if (ports.names == nullptr) return;
    int next = 0;
    for (const char** port = ports.names; *port != nullptr && next < DeviceChannels(); ++port) {
      if (ClientOf(*port) != device_) continue;
      if (jack_connect(client_, *port, jack_port_name(ports_[next])) != 0)
        Log("Audio: %s could not be connected to the input", *port);
      ++next;
    }
  }

  // Real-time: the ports' samples, interleaved, into the ring.
  static int ProcessCallback(jack_nframes_t frames, void* arg) {
    auto* in = static_cast<JackWaveIn*>(arg);
    const int channels = in->DeviceChannels();
    std::array<const float*, kMaxChannels> planes{};
    for (int c = 0; c < channels; ++c)
      planes[c] = static_cast<const float*>(jack_port_get_buffer(in->ports_[c], frames));
    for (size_t done = 0; done < frames;) {
      const size_t n = std::min<size_t>(frames - done, kInterleaveFrames);
      float* out = in->interleaved_.data();
      for (size_t i = 0; i < n; ++i)
        for (int c = 0; c < channels; ++c) *out++ = planes[c][done + i];
      in->WriteFromDevice(in->interleaved_.data(), n);
      done += n;
    }
    in->NotifyConverter();
    return 0;
  }

  // Joined before the client opens, so that a loss after it is seen.
  jack::JoinedServer joined_;
  jack_client_t* client_ = nullptr;
  std::string device_;
  std::array<jack_port_t*, kMaxChannels> ports_{};
  std::vector<float> interleaved_;  // the process callback's
  bool active_ = false;
  uint64_t lostTicket_ = 0;
};

}  // namespace

std::vector<JackInputDevice> ListJackInputDevices() {
  jack::JoinedServer joined;
  if (joined.life() == 0) return {};
  jack_client_t* client = jack::OpenClientQuietly(kListerName);
  if (client == nullptr) return {};
  std::vector<JackInputDevice> physical, others;
  {
    PortNames ports(client);
    for (const char** port = ports.names; port != nullptr && *port != nullptr; ++port) {
      const std::string owner = ClientOf(*port);
      if (owner.empty()) continue;
      jack_port_t* handle = jack_port_by_name(client, *port);
      const bool isPhysical = handle != nullptr && (jack_port_flags(handle) & JackPortIsPhysical) != 0;
      auto& list = isPhysical ? physical : others;
      auto found = std::find_if(list.begin(), list.end(), [&](const JackInputDevice& d) { return d.client == owner; });
      if (found != list.end()) {
        ++found->channels;
      } else {
        list.push_back({owner, 1});
      }
    }
  }
  CloseUnlessLost(client, joined.life());
  physical.insert(physical.end(), others.begin(), others.end());
  return physical;
}

std::unique_ptr<WaveIn> OpenJackWaveIn(const JackInputDevice& device, const WaveFormat& format,
                                       WaveInCallback callback) {
  auto in = std::make_unique<JackWaveIn>(format, std::move(callback));
  if (!in->Open(device)) return nullptr;
  return in;
}

}  // namespace audio
