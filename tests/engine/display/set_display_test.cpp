// The display switch against a real device: which channels get their bank
// back, what the host object learns, a mode the screen does not list, a
// start without any device, and a program change in the middle of a switch.
#include "display/set_display.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "display/display_frame_device.h"
#include "display/display_host_state.h"
#include "performer/performer.h"
#include "recording_display_environment.h"
#include "scripted_graphics_system.h"
#include "test_plug.h"
#include "workbuffers/source_kind_list.h"
#include "workbuffers/work_buffer.h"
#include "workbuffers/work_buffer_kind.h"

namespace {

using lvtest::Journal;

// The source kinds registered, by name.
class NamedKinds final : public lv::SourceKindList {
 public:
  // Kinds are kept in registration order; unregistering removes every pointer equal to the one
  // given.
  void RegisterSourceKind(lv::SourceDesc* kind) override { kinds.push_back(kind); }
  void UnregisterSourceKind(lv::SourceDesc* kind) override { std::erase(kinds, kind); }
  bool Has(const std::string& name) const {
    // Matches on the kind's prefix, so a buffer kind is asked for by its registered name, such as
    // "Work 2".
    return std::any_of(kinds.begin(), kinds.end(), [&](lv::SourceDesc* kind) { return kind->GetPrefix() == name; });
  }
  std::vector<lv::SourceDesc*> kinds;
};

// A patch reading a source: its objects are made only when the source's kind
// is registered then.
class SourceReader final : public lvtest::TestPlug {
 public:
  // Holds a reference to the list, which CreateDeviceObjects reads each time device objects are
  // made.
  SourceReader(Journal* journal, const NamedKinds& kinds, std::string source)
      : TestPlug(journal, "reader"), kinds_(kinds), source_(std::move(source)) {}
  bool CreateDeviceObjects() override {
    TestPlug::CreateDeviceObjects();
    // The base step runs whether or not the source is there; the result is false unless the kind
    // is registered at this moment, which the work-buffer test observes through channelMask.
    return kinds_.Has(source_);
  }

 private:
  const NamedKinds& kinds_;
  std::string source_;
};

class SetDisplayTest : public testing::Test {
 protected:
  SetDisplayTest() {
    // Mask 0x0005 sets bits 0 and 2, so full screen gives the bank to channels 0 and 2 only: two
    // channels, against sixteen when windowed.
    performance->channelMask = 0x0005;
    performance->width = 1024;
    performance->height = 768;
    performance->bitsPerPixel = 32;
    performance->refreshRate = 60;
    // Bank A takes program 1 and bank B program 2; each has one patch at note 60, whose name shows
    // up in journal entries such as "create:A".
    bankA = performance->CreateBank(1);
    bankB = performance->CreateBank(2);
    AddPatch(bankA, 60, "A");
    AddPatch(bankB, 60, "B");
    performance->SelectBank(1);
    // Connected here with no kind list and no factory; the work-buffer test connects again with
    // both.
    workBuffers.Connect(&host, nullptr, nullptr);
    performer.SetDevice(&frameDevice);
  }
  // The destructor body runs before any member is destroyed, so the performer stops while the
  // frame device it was given still exists.
  ~SetDisplayTest() override { performer.Stop(); }

  void AddPatch(lv::Bank* bank, int note, const char* name) {
    bank->slots[note].patch = std::make_unique<lvtest::TestPlug>(&journal, name);
  }
  // The start-up display, then the performance is handed over.
  void StartWindowed() {
    // The first switch has no performance, as at program start; the journal is cleared after the
    // handover so each test sees only what its own calls record.
    ASSERT_TRUE(display.SetDisplay(false));
    ASSERT_EQ(d3d.GetDriverInfo(), gfx::Result::Ok);
    performer.SetPerformance(performance);
    performer.SetChannelMask(performance->channelMask);
    journal.Clear();
  }
  // Scans all 16 channels; asking for nullptr counts the channels left without a bank.
  int ChannelsWith(const lv::Bank* bank) {
    int count = 0;
    for (uint8_t c = 0; c < 16; ++c) count += performer.ChannelBank(c) == bank;
    return count;
  }

  Journal journal;
  lvtest::SystemScript script;
  // Each device comes from a scripted system reading script, so fields set on script before a
  // switch shape the next device; script is declared earlier, so it exists when this is built.
  lv::D3D d3d{[this] { return std::make_unique<lvtest::ScriptedGraphicsSystem>(&script); }};
  lv::Performer performer;
  // Members are built in declaration order and destroyed in reverse, so host and kinds outlive the
  // buffer table that refers to them.
  lv::DisplayHostState host;  // before the buffers, which use it until they go
  NamedKinds kinds;           // likewise
  lv::WorkBufferTable workBuffers;
  lvtest::RecordingDisplayEnvironment environment{&journal};
  lv::DisplayFrameDevice frameDevice{d3d, workBuffers, host};
  lv::DisplaySwitch display{d3d, performer, workBuffers, host, environment};
  // Tests that never hand the performance over delete it themselves.
  lv::Performance* performance = new lv::Performance;  // the Performer deletes it
  lv::Bank* bankA = nullptr;
  lv::Bank* bankB = nullptr;
};

// No performance means the 640 by 480 default, no channel given a bank, and the host handed the
// new device and its back buffer.
TEST_F(SetDisplayTest, StartWithoutAPerformanceMakesA640By480DeviceAndGivesNoBanks) {
  ASSERT_TRUE(display.SetDisplay(false));
  EXPECT_EQ(d3d.BackBufferDesc().width, 640u);
  EXPECT_EQ(d3d.BackBufferDesc().height, 480u);
  EXPECT_EQ(ChannelsWith(nullptr), 16);
  EXPECT_EQ(performer.State(), lv::Live);
  EXPECT_EQ(host.Device(), d3d.Device());
  EXPECT_EQ(host.CurrentTarget(), d3d.BackBuffer());
  EXPECT_EQ(host.TargetDesc().width, 640u);
  EXPECT_TRUE(host.RoundToNearestPow2());
  delete performance;
}

TEST_F(SetDisplayTest, APerformancesWorkBuffersMadeBeforeItIsHandedOverAreThereForItsPatches) {
  // With a kind list and factory connected, each work buffer registers a source kind named "Work
  // N".
  workBuffers.Connect(&host, &kinds, lv::MakeWorkBufferKind);
  ASSERT_TRUE(display.SetDisplay(false));  // the program's start: no performance, no buffers
  EXPECT_FALSE(kinds.Has("Work 1"));
  performance->workBuffers = 2;
  bankA->slots[61].patch = std::make_unique<SourceReader>(&journal, kinds, "Work 2");
  lv::Plug* reader = bankA->slots[61].patch.get();

  // As a project opens: the buffers, then the performance, then its display.
  display.PrepareWorkBuffers(performance->workBuffers);
  EXPECT_TRUE(kinds.Has("Work 1"));
  EXPECT_TRUE(kinds.Has("Work 2"));
  performer.SetPerformance(performance);
  EXPECT_NE(reader->channelMask, 0) << "the patch could not open its work buffer";
  ASSERT_TRUE(display.SetDisplay(false));
  EXPECT_EQ(workBuffers.Count(), 2);
  // 0xFFFF is all sixteen channels, as a windowed display gives.
  EXPECT_EQ(reader->channelMask, 0xFFFF);

  // With a performance handed over, whose patches may read the buffers in
  // use, nothing changes.
  display.PrepareWorkBuffers(0);
  EXPECT_EQ(workBuffers.Count(), 2);
  EXPECT_TRUE(kinds.Has("Work 2"));
}

TEST_F(SetDisplayTest, WindowedGivesEveryChannelTheBankAndFullScreenOnlyTheMasked) {
  StartWindowed();
  ASSERT_TRUE(display.SetDisplay(false));
  // Windowed gives the selected bank to all sixteen channels whatever the mask says.
  EXPECT_EQ(ChannelsWith(bankA), 16);
  EXPECT_EQ(d3d.BackBufferDesc().width, 1024u);  // the performance's size
  EXPECT_EQ(performer.State(), lv::Live);
  // The old device's objects went before the new device's were made.
  EXPECT_EQ(journal.Matching("release:A").size(), 1u);
  EXPECT_EQ(journal.Matching("create:A").size(), 1u);

  // Full screen applies mask 0x0005, so only channels 0 and 2 keep bank A.
  ASSERT_TRUE(display.SetDisplay(true));
  EXPECT_EQ(ChannelsWith(bankA), 2);
  EXPECT_EQ(performer.ChannelBank(0), bankA);
  EXPECT_EQ(performer.ChannelBank(2), bankA);
  EXPECT_EQ(performer.State(), lv::FullScreen);
  EXPECT_TRUE(display.IsFullScreen());
  EXPECT_FALSE(d3d.LastPresentParameters().windowed);
  const auto entries = journal.Entries();
  EXPECT_NE(std::find(entries.begin(), entries.end(), "show fullscreen"), entries.end());
  EXPECT_NE(std::find(entries.begin(), entries.end(), "cursor off"), entries.end());
}

TEST_F(SetDisplayTest, ASizeTheScreenDoesNotListIsShownFullScreenAtThatSize) {
  StartWindowed();
  // 800 by 600 is set after start-up; the switch does not refuse it as unlisted and builds the
  // back buffer at that size.
  performance->width = 800;
  performance->height = 600;
  ASSERT_TRUE(display.SetDisplay(true));
  EXPECT_TRUE(journal.Matching("mode unavailable").empty());
  EXPECT_TRUE(display.IsFullScreen());
  EXPECT_EQ(performer.State(), lv::FullScreen);
  EXPECT_FALSE(d3d.LastPresentParameters().windowed);
  EXPECT_EQ(d3d.BackBufferDesc().width, 800u);
  EXPECT_EQ(d3d.BackBufferDesc().height, 600u);
  EXPECT_EQ(host.TargetDesc().width, 800u);
  EXPECT_EQ(ChannelsWith(bankA), 2);
}

TEST_F(SetDisplayTest, ARequestTheScreenCannotShowKeepsTheWindowedDisplay) {
  StartWindowed();
  ASSERT_TRUE(display.SetDisplay(false));
  gfx::Device* before = d3d.Device();
  journal.Clear();
  performance->bitsPerPixel = 24;  // no format of the screen has 24 bits

  // The call still returns true; the refusal is the only journal entry, and the unchanged device
  // pointer shows no new device was made.
  EXPECT_TRUE(display.SetDisplay(true));
  EXPECT_EQ(journal.Entries(), (std::vector<std::string>{"mode unavailable 1024x768"}));
  EXPECT_EQ(d3d.Device(), before);
  EXPECT_EQ(performer.State(), lv::Live);
  EXPECT_EQ(ChannelsWith(bankA), 16);
}

TEST_F(SetDisplayTest, ARequestTheScreenCannotShowWhileInFullScreenGoesBackToWindowed) {
  StartWindowed();
  ASSERT_TRUE(display.SetDisplay(true));
  journal.Clear();
  performance->bitsPerPixel = 24;
  // From full screen a refused mode does not stay full screen: the output goes back to a windowed
  // device and the performer to Live.
  EXPECT_TRUE(display.SetDisplay(true));
  EXPECT_EQ(journal.Matching("mode unavailable").size(), 1u);
  EXPECT_FALSE(display.IsFullScreen());
  EXPECT_TRUE(d3d.LastPresentParameters().windowed);
  EXPECT_EQ(performer.State(), lv::Live);
}

TEST_F(SetDisplayTest, FullScreenOnADisplayThatIsNotConnectedKeepsTheWindowAndIsTold) {
  StartWindowed();
  ASSERT_TRUE(display.SetDisplay(false));
  gfx::Device* before = d3d.Device();
  journal.Clear();
  // With the display reported disconnected, the switch records one entry and keeps the current
  // device and all sixteen channels.
  environment.connected = false;
  EXPECT_TRUE(display.SetDisplay(true));
  EXPECT_EQ(journal.Entries(), (std::vector<std::string>{"display not connected 0"}));
  EXPECT_EQ(d3d.Device(), before);
  EXPECT_EQ(performer.State(), lv::Live);
  EXPECT_EQ(ChannelsWith(bankA), 16);

  // Gone while the output is on it: back to the window.
  environment.connected = true;
  ASSERT_TRUE(display.SetDisplay(true));
  environment.connected = false;
  EXPECT_TRUE(display.SetDisplay(true));
  EXPECT_FALSE(display.IsFullScreen());
  EXPECT_TRUE(d3d.LastPresentParameters().windowed);
  EXPECT_EQ(performer.State(), lv::Live);
}

TEST_F(SetDisplayTest, AnAdapterThatIsNotPresentMeansAdapterZero) {
  StartWindowed();
  // Adapter 3 is not present, so the request falls back to adapter 0 and full screen still
  // succeeds.
  performance->displayAdapter = 3;
  EXPECT_EQ(display.FullScreenRequest().adapter, 0u);
  ASSERT_TRUE(display.SetDisplay(true));
  EXPECT_EQ(performer.State(), lv::FullScreen);
}

TEST_F(SetDisplayTest, NoDeviceAtAllEndsTheProgramAfterItsMessage) {
  // With both hardware and software devices failing there is nothing to show on, so SetDisplay
  // returns false after recording error 3, whose text names the missing accelerated card.
  script.failHardware = script.failSoftware = true;
  EXPECT_FALSE(display.SetDisplay(false));
  EXPECT_EQ(journal.Matching("fatal"), (std::vector<std::string>{"fatal 3"}));
  EXPECT_EQ(d3d.Device(), nullptr);
  EXPECT_NE(std::string(lv::DisplayErrorText(3)).find("3D accelerated video card"), std::string::npos);
  delete performance;
}

TEST_F(SetDisplayTest, ASizeNoDeviceCanBeMadeForGoesBackToTheWorkingDisplay) {
  // A limit of 4096 per side makes an 8192-wide back buffer impossible; the switch reports that
  // size, rebuilds the previous 1024-wide device and returns true.
  script.maxBackBufferSide = 4096;
  StartWindowed();
  ASSERT_TRUE(display.SetDisplay(false));
  journal.Clear();
  performance->width = 8192;
  EXPECT_TRUE(display.SetDisplay(false));
  EXPECT_EQ(journal.Matching("mode unavailable"), (std::vector<std::string>{"mode unavailable 8192x768"}));
  EXPECT_TRUE(journal.Matching("fatal").empty());
  ASSERT_NE(d3d.Device(), nullptr);
  EXPECT_EQ(d3d.BackBufferDesc().width, 1024u);
  EXPECT_EQ(host.Device(), d3d.Device());
  EXPECT_EQ(performer.State(), lv::Live);
  EXPECT_EQ(ChannelsWith(bankA), 16);

  // Only when the way back fails too is there nothing left to show on.
  journal.Clear();
  // Only when rebuilding the previous device fails too does the switch return false with fatal 3.
  script.failHardware = script.failSoftware = true;
  EXPECT_FALSE(display.SetDisplay(false));
  EXPECT_EQ(journal.Matching("fatal"), (std::vector<std::string>{"fatal 3"}));
}

TEST_F(SetDisplayTest, TextureRulesFollowTheCapsAndThePerformance) {
  struct Case {
    uint32_t caps;
    uint8_t npw2;
    bool nonPow2;
    bool round;
  } cases[] = {
      {gfx::texturecaps::Pow2, 1, false, true},
      {gfx::texturecaps::Pow2 | gfx::texturecaps::NonPow2Conditional, 2, true, false},
      {0, 0, true, false},
  };
  StartWindowed();
  // Caps are set before each switch so the new device carries them: Pow2 alone with npw2 1 gives
  // no non-power-of-two support and rounding on; Pow2 plus NonPow2Conditional with npw2 2, or no
  // caps with npw2 0, give support and no rounding.
  for (const Case& c : cases) {
    script.textureCaps = c.caps;
    performance->npw2 = c.npw2;
    ASSERT_TRUE(display.SetDisplay(false));
    EXPECT_EQ(host.NonPow2Supported(), c.nonPow2) << c.caps;
    EXPECT_EQ(host.RoundToNearestPow2(), c.round) << int(c.npw2);
  }
}

TEST_F(SetDisplayTest, AProgramChangeDuringTheSwitchWaitsForTheNewDevice) {
  StartWindowed();
  ASSERT_TRUE(display.SetDisplay(false));
  journal.Clear();
  environment.duringSwitch = [this] {
    // MIDI arrives and the render thread runs while the old device goes.
    performer.PushMidi({0xC0 | 2u << 8, 0});
    performer.RunPass();
  };
  ASSERT_TRUE(display.SetDisplay(false));
  const auto entries = journal.Entries();
  const auto restored = std::find(entries.begin(), entries.end(), "restore capture");
  // No "create:B" may come before the capture is restored, since bank B's objects must be made on
  // the new device, not the old one.
  EXPECT_EQ(std::find(entries.begin(), restored, "create:B"), restored) << "bank B bound to the old device";
  EXPECT_EQ(performer.ChannelBank(0), bankA);

  // The pending change is applied by the first pass after the switch, making bank B's objects
  // exactly once.
  performer.RunPass();
  EXPECT_EQ(performer.ChannelBank(0), bankB);
  EXPECT_EQ(journal.Matching("create:B").size(), 1u);
}

// Full asked while the switch to the window waits (a posted request, a
// focus lost): made once that switch is done, not inside it.
TEST_F(SetDisplayTest, ASwitchAskedDuringASwitchFollowsIt) {
  StartWindowed();
  journal.Clear();
  environment.duringSwitch = [this] {
    // Cleared first so the nested request does not run this hook again during its own switch.
    environment.duringSwitch = nullptr;
    EXPECT_TRUE(display.SetDisplay(true));
  };
  ASSERT_TRUE(display.SetDisplay(false));
  EXPECT_TRUE(display.IsFullScreen());
  const auto entries = journal.Entries();
  const auto firstDone = std::find(entries.begin(), entries.end(), "restore capture");
  ASSERT_NE(firstDone, entries.end());
  // One "release capture" before the first "restore capture" shows no second switch began inside
  // the first; "show fullscreen" comes only after it.
  EXPECT_EQ(std::count(entries.begin(), firstDone, "release capture"), 1) << "a switch ran inside the switch";
  EXPECT_EQ(std::find(entries.begin(), firstDone, "show fullscreen"), firstDone);
  EXPECT_NE(std::find(firstDone, entries.end(), "show fullscreen"), entries.end());
}

}  // namespace
