// The MIDI input's hand-over from the driver's thread to the program's own
// delivery thread, into a recording Performer whose ring lock is held by a
// slow capture write on another thread: the driver's side never waits, and
// every message arrives, in order; a full queue is counted and logged. Then
// the same through a real JACK port fed at a high rate.
#include "platform/midi/message_handover.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "jack_test_clients.h"
#include "midi/midi_class.h"
#include "performance/performance.h"
#include "performer/capture_file.h"
#include "performer/performer.h"
#include "platform/midi/midi_input.h"
#include "platform/midi/midi_log.h"
#include "support/dummy_jack_server.h"

// JACK's ring buffer is lock-free with barriers the thread checker can't see
// inside the uninstrumented library.
extern "C" const char* __tsan_default_suppressions() { return "race:libjack.so\n"; }

namespace {

// A capture file whose first write of a held event waits for the test: the
// writer keeps the Performer's ring lock meanwhile, as a slow disk would.
class GatedCapture final : public lv::CaptureFile {
 public:
  void WriteEvent(const lv::MidiEvent& event) override {
    std::unique_lock lock(mutex);
    if (event.message == kHeld) {
      holding = true;
      changed.notify_all();
      if (holdFor.count() > 0) {
        changed.wait_for(lock, holdFor, [&] { return released; });
      } else {
        changed.wait(lock, [&] { return released; });
      }
      return;
    }
    written.push_back(event.message);
    changed.notify_all();
  }
  void WriteSpectrum(const float*) override {}
  bool Feed(lv::Performer&, uint32_t) override { return false; }

  static constexpr uint32_t kHeld = 0x7F7FB0;
  // Each held write keeps the ring lock this long; unbounded when zero,
  // until `released`.
  std::chrono::milliseconds holdFor{0};
  std::mutex mutex;
  std::condition_variable changed;
  bool holding = false;
  bool released = false;
  std::vector<uint32_t> written;
};

std::vector<std::string> logged;
std::mutex loggedMutex;
void KeepLine(const char* line) {
  std::lock_guard lock(loggedMutex);
  logged.emplace_back(line);
}

TEST(MidiHandover, TheDriverNeverWaitsForTheRingLockAndNothingIsLostOrReordered) {
  lv::Performer performer;
  auto* performance = new lv::Performance;
  performance->CreateBank(0);
  performance->SelectBank(0);
  performer.SetPerformance(performance);
  performer.SetState(lv::Live);
  auto owned = std::make_unique<GatedCapture>();
  GatedCapture& capture = *owned;
  ASSERT_TRUE(performer.StartRecording(std::move(owned)));
  performer.Start();  // the render thread drains the ring
  {
    std::lock_guard lock(loggedMutex);
    logged.clear();  // a repeated run tells its own loss
  }
  midi::Log.SetSink(&KeepLine);

  midi::MessageHandover handover([&](uint32_t message, uint32_t) { performer.PushMidi({message, 0}); });
  handover.Start();

  // The computer keyboard plays while recording: its write holds the ring lock.
  auto keyboard = std::async(std::launch::async, [&] { performer.PushMidi({GatedCapture::kHeld, 0}); });
  {
    std::unique_lock lock(capture.mutex);
    ASSERT_TRUE(capture.changed.wait_for(lock, std::chrono::seconds(10), [&] { return capture.holding; }));
  }

  // The driver's thread: a dense burst, then more than the queue holds.
  constexpr int kSent = 1000;
  constexpr int kOverflow = 5;
  auto driver = std::async(std::launch::async, [&] {
    for (int i = 0; i < kSent + static_cast<int>(midi::MessageHandover::kCapacity) + kOverflow; ++i) {
      const unsigned char bytes[3] = {0xB0, static_cast<unsigned char>(i >> 7 & 0x7F),
                                      static_cast<unsigned char>(i & 0x7F)};
      handover.Receive(bytes, 3);
    }
  });
  ASSERT_EQ(driver.wait_for(std::chrono::seconds(30)), std::future_status::ready)
      << "the driver's side waited for the ring lock";
  const midi::InputPort::Counts counts = handover.Counted();
  // The delivery thread took at most one message before it met the lock.
  EXPECT_GE(counts.received, midi::MessageHandover::kCapacity);
  EXPECT_GE(counts.lost, static_cast<uint64_t>(kSent + kOverflow - 1));
  EXPECT_EQ(counts.received + counts.lost, kSent + midi::MessageHandover::kCapacity + kOverflow);

  {
    std::lock_guard lock(capture.mutex);
    capture.released = true;
    capture.changed.notify_all();
  }
  keyboard.get();
  {
    std::unique_lock lock(capture.mutex);
    ASSERT_TRUE(capture.changed.wait_for(lock, std::chrono::seconds(30),
                                         [&] { return capture.written.size() == counts.received; }));
    // What arrived is the first messages sent, in order, none twice. The
    // delivery thread's one message may leave the queue only once it is
    // full (a busy machine wakes the thread late): a later message then
    // takes its place, and arrives last.
    auto number = [](uint32_t message) { return static_cast<int>((message >> 8 & 0x7F) << 7 | (message >> 16 & 0x7F)); };
    for (size_t i = 0; i < capture.written.size(); ++i) {
      if (i < midi::MessageHandover::kCapacity) {
        ASSERT_EQ(number(capture.written[i]), static_cast<int>(i)) << "message " << i;
      } else {
        ASSERT_EQ(i, midi::MessageHandover::kCapacity) << "more than one message past a full queue";
        ASSERT_GT(number(capture.written[i]), static_cast<int>(i - 1)) << "a later message arrived out of order";
      }
      ASSERT_EQ(capture.written[i] & 0xFF, 0xB0u);
    }
  }
  handover.Stop();
  performer.Stop();
  midi::Log.SetSink(nullptr);
  std::lock_guard lock(loggedMutex);
  bool told = false;
  for (const std::string& line : logged) told = told || line.find(std::to_string(counts.lost) + " messages lost") != std::string::npos;
  EXPECT_TRUE(told) << "the loss was not logged";
}

// Thousands of pitch bends a second from another JACK client's port into a
// recording Performer while the computer keyboard's writes keep its ring lock
// most of the time, as a slow disk would: what the server delivered is
// recorded, in the order sent, none twice, nothing lost in the hand-over.
// What the server delivered is told by a listening port of the test's own on
// the same sender. Closed, the input leaves no client of the program's behind
// on the server.
TEST(MidiHandover, MessagesAtAHighRateThroughAJackPortAllArriveInOrderWhileTheRingLockIsHeld) {
  lvtest::DummyJackServer server;
  if (!lvtest::JackTestServerListening()) GTEST_SKIP() << "no JACK server";
  constexpr size_t kSent = 8192;  // twice what the hand-over's queue holds
  std::vector<std::array<unsigned char, 3>> messages;
  std::vector<uint32_t> expected;
  for (size_t i = 0; i < kSent; ++i) {
    messages.push_back({static_cast<unsigned char>(0xE0 | (i >> 14 & 0x0F)), static_cast<unsigned char>(i & 0x7F),
                        static_cast<unsigned char>(i >> 7 & 0x7F)});
    expected.push_back(lvtest::PackedMessage(messages.back().data()));
  }
  // Each message's number, or kSent for anything not sent.
  auto number = [&](uint32_t message) {
    const size_t n = (message >> 8 & 0x7F) | (message >> 16 & 0x7F) << 7 | (message & 0x0F) << 14;
    return n < kSent && expected[n] == message ? n : kSent;
  };
  // All notes off, every period once all is sent: whoever records it has
  // been handed everything before it.
  constexpr std::array<unsigned char, 3> kEnd{0xB0, 0x7B, 0x00};
  const uint32_t end = lvtest::PackedMessage(kEnd.data());
  // 128 a period of 1024 frames at 48 kHz: 6,000 a second.
  // A client that cannot join is told with what the server said (another
  // process's client of the same name at the same moment, see
  // jack_test_clients.h).
  lvtest::JackKeys keys(std::move(messages), 128, kEnd);
  ASSERT_TRUE(keys.ok()) << server.Output();
  lvtest::JackListener listener(lvtest::JackKeys::Port(), 2 * kSent);
  ASSERT_TRUE(listener.ok()) << server.Output();

  lv::Performer performer;
  auto* performance = new lv::Performance;
  performance->CreateBank(0);
  performance->SelectBank(0);
  performer.SetPerformance(performance);
  performer.SetState(lv::Live);
  auto owned = std::make_unique<GatedCapture>();
  GatedCapture& capture = *owned;
  capture.holdFor = std::chrono::milliseconds(40);
  ASSERT_TRUE(performer.StartRecording(std::move(owned)));
  performer.Start();
  {
    std::lock_guard lock(loggedMutex);
    logged.clear();
  }
  midi::Log.SetSink(&KeepLine);

  lv::MidiClass midi(midi::CreateInputSystem());
  midi.Init();
  ASSERT_GE(midi.FindDevice(lvtest::JackKeys::Port().c_str()), 0) << "the test's port is not listed\n" << server.Output();
  ASSERT_TRUE(midi.Open(lvtest::JackKeys::Port().c_str(), &performer)) << server.Output();
  {
    // The connection is live once active sensing comes through.
    std::unique_lock lock(capture.mutex);
    ASSERT_TRUE(capture.changed.wait_for(lock, std::chrono::seconds(30), [&] { return !capture.written.empty(); }))
        << "nothing came through the port";
  }
  std::string programClient;
  for (const std::string& port : keys.Connections())
    if (port.rfind(lvtest::JackListener::Name() + ":", 0) != 0) programClient = port.substr(0, port.find(':'));

  std::atomic<bool> playing{true};
  std::thread keyboard([&] {
    while (playing.load()) {
      performer.PushMidi({GatedCapture::kHeld, 0});
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  });
  keys.Go();
  auto heardEnd = [&] {
    const std::vector<uint32_t> heard = listener.Heard();
    return std::find(heard.begin(), heard.end(), end) != heard.end();
  };
  bool ended = false;
  {
    std::unique_lock lock(capture.mutex);
    ended = capture.changed.wait_for(lock, std::chrono::seconds(120), [&] {
      return std::find(capture.written.begin(), capture.written.end(), end) != capture.written.end();
    });
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (ended && !heardEnd() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  playing.store(false);
  keyboard.join();
  midi.Close();
  performer.Stop();
  midi::Log.SetSink(nullptr);
  ASSERT_TRUE(ended) << "the program did not record the end of the messages";
  ASSERT_TRUE(heardEnd()) << "the listener did not hear the end of the messages";
  // With its last port closed the program keeps no client of the server
  // (libjack keeps a semaphore file for each client while it is open).
  const std::string watchFile = "_" + lvtest::JackTestServerName() + "_Lorvan GPU watch";
  std::error_code code;
  for (const auto& entry : std::filesystem::directory_iterator("/dev/shm", code))
    EXPECT_EQ(entry.path().filename().string().find(watchFile), std::string::npos) << entry.path();

  // What each side got, as message numbers; anything that was never sent is
  // a fault in itself.
  auto numbers = [&](const std::vector<uint32_t>& record, const char* side) {
    std::vector<size_t> found;
    for (uint32_t message : record) {
      if (message == 0xFE || message == end) continue;
      found.push_back(number(message));
      EXPECT_LT(found.back(), kSent) << side << " has a message never sent: " << std::hex << message;
    }
    return found;
  };
  std::vector<size_t> program;
  {
    std::lock_guard lock(capture.mutex);
    program = numbers(capture.written, "the program");
  }
  const std::vector<size_t> heard = numbers(listener.Heard(), "the listener");
  uint64_t lost = 0;
  {
    std::lock_guard lock(loggedMutex);
    for (const std::string& line : logged) {
      unsigned long long count = 0;
      if (std::sscanf(line.c_str(), "MIDI input: %llu messages lost", &count) == 1) lost += count;
    }
  }
  SCOPED_TRACE("the program (" + programClient + ") recorded " + std::to_string(program.size()) +
               ", the listener heard " + std::to_string(heard.size()) + " of " + std::to_string(kSent));

  EXPECT_EQ(lost, 0u) << "the hand-over lost messages the server delivered";
  // What the server delivered is whole bursts, in order: a burst it skipped,
  // for every listener, is not the program's to have.
  const std::vector<size_t> starts = keys.BurstStarts();
  bool wholeBursts = std::adjacent_find(heard.begin(), heard.end(), std::greater_equal<>()) == heard.end();
  for (size_t burst = 0; burst < starts.size() && wholeBursts; ++burst) {
    const size_t from = starts[burst];
    const size_t to = burst + 1 < starts.size() ? starts[burst + 1] : kSent;
    const auto count = std::count_if(heard.begin(), heard.end(), [&](size_t n) { return n >= from && n < to; });
    wholeBursts = count == 0 || static_cast<size_t>(count) == to - from;
  }
  EXPECT_TRUE(wholeBursts) << "the listener's record is no evidence of what the server delivered\n" << server.Output();
  // The program got exactly what the listener got: in order, none twice.
  const auto [programAt, heardAt] = std::mismatch(program.begin(), program.end(), heard.begin(), heard.end());
  EXPECT_TRUE(programAt == program.end() && heardAt == heard.end())
      << "the program lost, reordered or doubled what the server delivered: at place " << programAt - program.begin()
      << " it recorded " << (programAt == program.end() ? "nothing" : std::to_string(*programAt))
      << " where the server delivered " << (heardAt == heard.end() ? "nothing" : std::to_string(*heardAt));
}

}  // namespace
