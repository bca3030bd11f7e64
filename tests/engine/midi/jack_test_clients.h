#pragma once
// JACK clients of the test's own on the test's server: one that sends
// numbered messages from its output port, a burst each period, and one that
// listens on the same port and keeps what the server delivered to it.
// Their names carry the test's process id: jackd names a client's socket
// after the client alone, so two test processes opening clients of the same
// name at the same moment take each other's sockets, even on servers of
// their own.
#include <jack/jack.h>
#include <jack/midiport.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace lvtest {

// Packs three MIDI bytes as the program's short messages are packed.
inline uint32_t PackedMessage(const unsigned char* bytes) {
  return bytes[0] | static_cast<uint32_t>(bytes[1]) << 8 | static_cast<uint32_t>(bytes[2]) << 16;
}

// Sends active sensing every period until told to go, then the messages in
// order, a burst of `perPeriod` each period, then `end` every period.
class JackKeys {
 public:
  JackKeys(std::vector<std::array<unsigned char, 3>> messages, size_t perPeriod, std::array<unsigned char, 3> end)
      : messages_(std::move(messages)), perPeriod_(perPeriod), end_(end), burstStarts_(messages_.size()) {
    client_ = jack_client_open(Name().c_str(), JackNoStartServer, nullptr);
    if (client_ == nullptr) return;
    port_ = jack_port_register(client_, "out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
    jack_set_process_callback(client_, &JackKeys::Process, this);
    if (port_ == nullptr || jack_activate(client_) != 0) {
      jack_client_close(client_);
      client_ = nullptr;
    }
  }
  ~JackKeys() {
    if (client_ == nullptr) return;
    jack_deactivate(client_);
    jack_client_close(client_);
  }
  JackKeys(const JackKeys&) = delete;
  JackKeys& operator=(const JackKeys&) = delete;

  static std::string Name() { return "lv rate keys " + std::to_string(getpid()); }
  static std::string Port() { return Name() + ":out"; }

  bool ok() const { return client_ != nullptr; }
  void Go() { sending_.store(true); }
  bool Sent() const { return sent_.load() == messages_.size(); }
  // The index of the first message of each burst sent so far.
  std::vector<size_t> BurstStarts() const {
    return {burstStarts_.begin(), burstStarts_.begin() + static_cast<std::ptrdiff_t>(bursts_.load())};
  }
  // The ports the server connected ours to.
  std::vector<std::string> Connections() const {
    std::vector<std::string> names;
    if (const char** ports = jack_port_get_connections(port_)) {
      for (const char** port = ports; *port != nullptr; ++port) names.emplace_back(*port);
      jack_free(ports);
    }
    return names;
  }

 private:
  static int Process(jack_nframes_t frames, void* self) {
    static_cast<JackKeys*>(self)->Fill(frames);
    return 0;
  }

  void Fill(jack_nframes_t frames) {
    void* buffer = jack_port_get_buffer(port_, frames);
    jack_midi_clear_buffer(buffer);
    size_t next = sent_.load(std::memory_order_relaxed);
    if (!sending_.load()) {
      const jack_midi_data_t sensing = 0xFE;
      jack_midi_event_write(buffer, 0, &sensing, 1);
      return;
    }
    if (next == messages_.size()) {
      jack_midi_event_write(buffer, 0, end_.data(), 3);
      return;
    }
    const size_t bursts = bursts_.load(std::memory_order_relaxed);
    burstStarts_[bursts] = next;
    for (size_t k = 0; k < perPeriod_ && next < messages_.size(); ++k, ++next) {
      const auto at = static_cast<jack_nframes_t>(k * frames / perPeriod_);
      if (jack_midi_event_write(buffer, at, messages_[next].data(), 3) != 0) break;  // the buffer is full
    }
    bursts_.store(bursts + 1);
    sent_.store(next);
  }

  const std::vector<std::array<unsigned char, 3>> messages_;
  const size_t perPeriod_;
  const std::array<unsigned char, 3> end_;
  std::vector<size_t> burstStarts_;  // written by the process thread up to bursts_
  jack_client_t* client_ = nullptr;
  jack_port_t* port_ = nullptr;
  std::atomic<bool> sending_{false};
  std::atomic<size_t> sent_{0};
  std::atomic<size_t> bursts_{0};
};

// Listens to `source` and keeps every three-byte message the server
// delivered to its port, up to `capacity` (kept without allocating on the
// server's thread).
class JackListener {
 public:
  JackListener(const std::string& source, size_t capacity) : heard_(capacity) {
    client_ = jack_client_open(Name().c_str(), JackNoStartServer, nullptr);
    if (client_ == nullptr) return;
    port_ = jack_port_register(client_, "in", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
    jack_set_process_callback(client_, &JackListener::Process, this);
    if (port_ == nullptr || jack_activate(client_) != 0 ||
        jack_connect(client_, source.c_str(), jack_port_name(port_)) != 0) {
      jack_client_close(client_);
      client_ = nullptr;
    }
  }
  ~JackListener() {
    if (client_ == nullptr) return;
    jack_deactivate(client_);
    jack_client_close(client_);
  }
  JackListener(const JackListener&) = delete;
  JackListener& operator=(const JackListener&) = delete;

  static std::string Name() { return "lv rate listener " + std::to_string(getpid()); }

  bool ok() const { return client_ != nullptr; }
  std::vector<uint32_t> Heard() const {
    return {heard_.begin(), heard_.begin() + static_cast<std::ptrdiff_t>(count_.load())};
  }

 private:
  static int Process(jack_nframes_t frames, void* self) {
    static_cast<JackListener*>(self)->Keep(frames);
    return 0;
  }

  void Keep(jack_nframes_t frames) {
    void* buffer = jack_port_get_buffer(port_, frames);
    size_t count = count_.load(std::memory_order_relaxed);
    const uint32_t events = jack_midi_get_event_count(buffer);
    for (uint32_t i = 0; i < events && count < heard_.size(); ++i) {
      jack_midi_event_t event;
      if (jack_midi_event_get(&event, buffer, i) == 0 && event.size == 3) heard_[count++] = PackedMessage(event.buffer);
    }
    count_.store(count);
  }

  std::vector<uint32_t> heard_;  // written by the process thread up to count_
  std::atomic<size_t> count_{0};
  jack_client_t* client_ = nullptr;
  jack_port_t* port_ = nullptr;
};

}  // namespace lvtest
