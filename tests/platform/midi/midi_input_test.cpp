#include <gtest/gtest.h>

#include <RtMidi.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "platform/midi/midi_input.h"
#include "support/dummy_jack_server.h"
#include "support/pipewire_test_server.h"

// JACK's ring buffer is lock-free with barriers the thread checker can't see
// inside the uninstrumented library.
extern "C" const char* __tsan_default_suppressions() { return "race:libjack.so\n"; }

namespace midi {
namespace {

bool SequencerPresent() { return access("/dev/snd/seq", R_OK | W_OK) == 0; }

using lvtest::DummyJackServer;
bool JackServerListening() { return lvtest::JackTestServerListening(); }

// Without a MIDI system the list is simply empty; opening a device that is
// not listed fails cleanly.
TEST(MidiInputSystem, ListsDevicesAndRefusesUnknownOnes) {
  auto system = CreateInputSystem();
  ASSERT_TRUE(system);
  std::vector<std::string> names = system->DeviceNames();
  if (!SequencerPresent() && !JackServerListening()) {
    EXPECT_TRUE(names.empty());
  }
  std::string error;
  EXPECT_FALSE(system->Open(static_cast<int>(names.size()), [](uint32_t, uint32_t) {}, &error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(system->Open(-1, [](uint32_t, uint32_t) {}, &error));
  EXPECT_FALSE(CreateInputSystem()->OpenByName("No Such Keys", [](uint32_t, uint32_t) {}, &error));
  EXPECT_NE(error.find("No Such Keys"), std::string::npos);
}

struct Received {
  std::mutex mutex;
  std::condition_variable arrived;
  std::vector<std::pair<uint32_t, uint32_t>> messages;

  void Add(uint32_t message, uint32_t time) {
    std::lock_guard lock(mutex);
    messages.emplace_back(message, time);
    arrived.notify_all();
  }
  // Whether `message` has arrived, waiting for it.
  bool WaitForMessage(uint32_t message) {
    std::unique_lock lock(mutex);
    return arrived.wait_for(lock, std::chrono::seconds(30), [&] {
      return std::any_of(messages.begin(), messages.end(), [&](const auto& entry) { return entry.first == message; });
    });
  }
  size_t Count() {
    std::lock_guard lock(mutex);
    return messages.size();
  }
  void Clear() {
    std::lock_guard lock(mutex);
    messages.clear();
  }
};

// A virtual output port of this test (on the ALSA sequencer, else on JACK)
// is listed as an input device; what it
// sends arrives packed, stamped and in order, and only between Start and Stop.
// A second input on the same port, started throughout, tells when what was
// sent while the first was stopped has gone by.
TEST(MidiInputSystem, DeliversShortMessagesFromAVirtualPort) {
  std::unique_ptr<DummyJackServer> jack;
  if (!SequencerPresent()) jack = std::make_unique<DummyJackServer>();
  if (!SequencerPresent() && !JackServerListening()) GTEST_SKIP() << "no ALSA sequencer and no JACK server";
  RtMidiOut keys(SequencerPresent() ? RtMidi::LINUX_ALSA : RtMidi::UNIX_JACK, "lv test keys");
  keys.openVirtualPort("lv virtual keys");

  auto system = CreateInputSystem();
  std::vector<std::string> names = system->DeviceNames();
  EXPECT_NE(std::find(names.begin(), names.end(), "lv test keys:lv virtual keys"), names.end())
      << "the virtual port is not listed under its stable name";

  Received received;
  std::string error;
  auto port = system->OpenByName("lv test keys:lv virtual keys",
                                 [&](uint32_t m, uint32_t t) { received.Add(m, t); }, &error);
  ASSERT_TRUE(port) << error;
  auto send = [&](std::vector<unsigned char> bytes) { keys.sendMessage(&bytes); };
  Received watched;
  auto watch = system->OpenByName("lv test keys:lv virtual keys",
                                  [&](uint32_t m, uint32_t t) { watched.Add(m, t); }, &error);
  ASSERT_TRUE(watch) << error;
  watch->Start();

  // A new connection goes live within a few driver cycles (many, on a busy
  // machine): ping with active sensing until one comes through both.
  port->Start();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while ((received.Count() == 0 || watched.Count() == 0) && std::chrono::steady_clock::now() < deadline) {
    send({0xFE});
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
  }
  ASSERT_GT(received.Count(), 0u) << "the virtual port never reached the input";
  ASSERT_GT(watched.Count(), 0u) << "the virtual port never reached the second input";
  port->Stop();
  received.Clear();
  // What is sent while the input is stopped is gone by once the second input
  // has it and then active sensing sent only after that: on JACK, a later
  // cycle, which the server (synchronous) begins once every client is done
  // with the one before. That sensing may reach the input once started, and
  // is left out.
  auto goneBy = [&](std::vector<unsigned char> bytes, uint32_t packed) {
    send(bytes);
    if (!watched.WaitForMessage(packed)) return false;
    watched.Clear();
    send({0xFE});
    return watched.WaitForMessage(0xFE);
  };

  ASSERT_TRUE(goneBy({0x90, 1, 1}, 0x010190u)) << "the second input did not get what was sent";  // not delivered
  watched.Clear();
  const auto beforeStart = std::chrono::steady_clock::now();
  port->Start();
  send({0x90, 60, 100});
  send({0xF0, 0x7E, 0x7F, 0xF7});  // long data: not delivered
  send({0xC2, 5});
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  send({0x80, 60, 0});
  ASSERT_TRUE(received.WaitForMessage(0x003C80u));
  port->Stop();
  ASSERT_TRUE(goneBy({0x90, 2, 2}, 0x020290u)) << "the second input did not get what was sent";  // not delivered
  const auto sinceStart =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - beforeStart).count();

  std::vector<std::pair<uint32_t, uint32_t>> messages;
  {
    std::lock_guard lock(received.mutex);
    for (const auto& entry : received.messages)
      if (entry.first != 0xFE) messages.push_back(entry);
  }
  ASSERT_EQ(messages.size(), 3u);
  EXPECT_EQ(messages[0].first, 0x643C90u);
  EXPECT_EQ(messages[1].first, 0x05C2u);
  EXPECT_EQ(messages[2].first, 0x003C80u);
  // Stamps count from Start and never run backwards.
  EXPECT_LE(messages[0].second, messages[1].second);
  EXPECT_LE(messages[1].second, messages[2].second);
  EXPECT_LE(messages[2].second, sinceStart);
}

// PipeWire standing in for JACK, as on most performers' machines (run with
// its libjack loaded): a JACK port of another client is listed, opened and
// delivers what it sends at the server's 48 kHz.
TEST(MidiInputSystem, DeliversFromAJackPortOfPipeWire) {
  if (!lvtest::ProcessUsesPipeWireJack()) GTEST_SKIP() << "run with PipeWire's libjack loaded";
  if (!lvtest::PipeWireTestServer::Available()) GTEST_SKIP() << "no PipeWire";
  lvtest::PipeWireTestServer server(48000);
  ASSERT_TRUE(server.Running());
  RtMidiOut keys(RtMidi::UNIX_JACK, "Player");
  keys.openVirtualPort("out");

  auto system = CreateInputSystem();
  std::vector<std::string> names = system->DeviceNames();
  ASSERT_NE(std::find(names.begin(), names.end(), "Player:out"), names.end()) << "PipeWire's port is not listed";
  Received received;
  std::string error;
  auto port = system->OpenByName("Player:out", [&](uint32_t m, uint32_t t) { received.Add(m, t); }, &error);
  ASSERT_TRUE(port) << error;
  port->Start();
  auto send = [&](std::vector<unsigned char> bytes) { keys.sendMessage(&bytes); };
  const auto live = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (received.Count() == 0 && std::chrono::steady_clock::now() < live) {
    send({0xFE});
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
  }
  ASSERT_GT(received.Count(), 0u) << "the port never reached the input";
  received.Clear();
  // PipeWire, too, may skip a late client's cycle: the pair is sent again
  // until a note-on and its note-off arrive one after the other; whatever
  // arrives is one of the two (active sensing still on its way is left out).
  const std::vector<uint32_t> pair{0x643C90u, 0x003C80u};
  std::vector<uint32_t> notes;
  auto pairArrived = [&] {
    notes.clear();
    for (const auto& [message, time] : received.messages)
      if (message != 0xFE) notes.push_back(message);
    return std::search(notes.begin(), notes.end(), pair.begin(), pair.end()) != notes.end();
  };
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  bool arrived = false;
  while (!arrived && std::chrono::steady_clock::now() < deadline) {
    send({0x90, 60, 100});
    send({0x80, 60, 0});
    std::unique_lock lock(received.mutex);
    arrived = received.arrived.wait_for(lock, std::chrono::seconds(2), pairArrived);
  }
  port->Stop();
  EXPECT_TRUE(arrived) << "no note-on and its note-off arrived one after the other";
  for (uint32_t note : notes) EXPECT_TRUE(note == pair[0] || note == pair[1]) << std::hex << note;
}

}  // namespace
}  // namespace midi
