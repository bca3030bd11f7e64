// Delete Bank against program changes: a MIDI thread sends one every
// millisecond on every channel, naming the banks being deleted among others,
// while the user interface deletes banks and makes them again. No pass may
// reach a freed bank (the sanitizer passes catch one that does), and no
// channel is left on one.
#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "performer_fixture.h"
#include "wait_until.h"

namespace lvtest {
namespace {

constexpr int kBanks = 6;
constexpr int kNote = 60;

class BankDeleteRaceTest : public PerformerTest {
 protected:
  // A bank with a patch, so that each switch makes and releases device objects.
  void Fill(lv::Bank* into) { AddPatch(kNote, "bank" + std::to_string(into->programNumber), 0, -1, into); }
};

TEST_F(BankDeleteRaceTest, ProgramChangesEveryMillisecondWhileBanksAreDeleted) {
  performance->channelMask = 0xFFFF;
  Fill(bank);
  for (int number = 1; number < kBanks; ++number) Fill(performance->CreateBank(static_cast<uint8_t>(number)));
  Play();
  performer.SetUserInterfaceThread(std::this_thread::get_id());
  ASSERT_TRUE(performer.Start());

  std::atomic<bool> stop{false};
  std::atomic<int> sent{0};
  std::thread midi([&] {
    for (uint32_t i = 0; !stop.load(); ++i) {
      const int channel = static_cast<int>(i % 16);
      performer.PushMidi({Message(0xC0 | channel, static_cast<int>(i * 7 % kBanks)), 0});
      performer.PushMidi({NoteOnMessage(channel, kNote, 100), 0});
      performer.PushMidi({NoteOffMessage(channel, kNote), 0});
      ++sent;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });

  // Rounds go on until many changes have been sent meanwhile: a round is
  // quicker than a millisecond when the machine lets it be.
  const auto deadline = std::chrono::steady_clock::now() + kGenerousDeadline;
  for (int round = 0; round < 300 || sent.load() < 1000; ++round) {
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << sent.load() << " changes sent in " << round << " rounds";
    const auto number = static_cast<uint8_t>(round % kBanks);
    lv::Bank* doomed = performance->FindBank(number);
    ASSERT_NE(doomed, nullptr);
    const int32_t index = performance->IndexOfBank(doomed);
    lv::Bank* neighbour = performance->BankAt(index + 1);
    if (neighbour == nullptr) neighbour = performance->BankAt(index - 1);
    ASSERT_TRUE(performer.DeleteBank(*performance, doomed, neighbour)) << "round " << round;
    EXPECT_EQ(performance->FindBank(number), nullptr);
    for (uint8_t channel = 0; channel < lv::Performer::kChannels; ++channel)
      ASSERT_NE(performer.ChannelBank(channel), doomed) << "channel " << int(channel) << ", round " << round;
    // Made again as Create New makes one: into the list under the frame lock.
    const lv::Performer::FrameHold frame = performer.HoldFrame();
    ASSERT_TRUE(frame.owns_lock());
    Fill(performance->CreateBank(number));
  }
  stop = true;
  midi.join();
  EXPECT_EQ(performance->banks.Count(), kBanks);
}

}  // namespace
}  // namespace lvtest
