#include "jack_wave_in.h"

#include <jack/jack.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <mutex>

#include "converting_wave_in.h"
#include "platform/audio/audio_log.h"
#include "platform/jack/bounded_close.h"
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
    if (left_) {
      // The deactivation left waiting on the server holds the client, which
      // may still call the feed; the join stays with them.
      (void)joined_.release();
      return;
    }
    if (client_ != nullptr && jack::ServerWatch::Instance().Lost(joined_->life())) {
      // Its process thread ended with the server.
      Log("Audio: the input's JACK server has gone; its client is left open");
      client_ = nullptr;
    }
    if (client_ == nullptr) {
      delete feed_;
      return;
    }
    // The client's process thread reaches nothing of this input from here
    // on; the feed goes, and the join is released, once the client has closed.
    Detach();
    auto close = [client = client_, feed = feed_,
                  joined = std::shared_ptr<jack::JoinedServer>(std::move(joined_))]() mutable {
      jack_client_close(client);
      delete feed;
      joined.reset();
    };
    if (!jack::CloseWithin(jack::kCloseWait, std::move(close))) LogLeft("close");
  }

  bool Open(const JackInputDevice& device) {
    if (joined_->life() == 0) return false;  // no server answers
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
    if (jack_set_process_callback(client_, &JackWaveIn::ProcessCallback, feed_) != 0) return false;
    StartConverter();
    return true;
  }

  bool Start() override {
    if (left_ || Lost()) return false;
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
    // the ring once it returns. A server that does not answer in time keeps
    // the client active: its process thread is cut off from this input, and
    // the client with the watch's join is left to the deactivation.
    if (active_ && !Lost() && !left_) {
      if (!jack::CloseWithin(jack::kCloseWait, [client = client_] { jack_deactivate(client); })) {
        Detach();
        left_ = true;
        LogLeft("deactivation");
      }
    }
    active_ = false;
    ReturnBuffers();
  }

  void OnLost(std::function<void()> lost) override {
    if (joined_->life() != 0 && lostTicket_ == 0)
      lostTicket_ = jack::ServerWatch::Instance().OnLost(joined_->life(), std::move(lost));
  }

 private:
  // What the client's process thread reaches this input through. It stays
  // as long as the client may call, which for a client left to its server
  // is the life of the process.
  struct Feed {
    std::mutex mutex;
    JackWaveIn* in;
  };

  bool Lost() const { return jack::ServerWatch::Instance().Lost(joined_->life()); }

  // Cuts the process thread off from this input; a callback in progress
  // ends first.
  void Detach() {
    std::lock_guard lock(feed_->mutex);
    feed_->in = nullptr;
  }

  static void LogLeft(const char* what) {
    Log("Audio: the input's JACK server did not answer its %s within %lld ms; its client is left to it", what,
        static_cast<long long>(jack::kCloseWait.count()));
  }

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
    auto* feed = static_cast<Feed*>(arg);
    // Never waits: held by the user-interface thread only while it detaches.
    std::unique_lock lock(feed->mutex, std::try_to_lock);
    if (!lock.owns_lock() || feed->in == nullptr) return 0;
    JackWaveIn* in = feed->in;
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
  std::unique_ptr<jack::JoinedServer> joined_ = std::make_unique<jack::JoinedServer>();
  // Freed once the client has closed: its process thread may call into it
  // until then (for a client left to its server, as long as the process lives).
  Feed* feed_ = new Feed{{}, this};
  jack_client_t* client_ = nullptr;
  bool left_ = false;  // the client went to a deactivation its server did not answer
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
