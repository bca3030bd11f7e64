// A FreeFrame patch whose bank leaves the channel and comes back gets a new
// FreeFrame instance, which starts at the plug-in's defaults: the values the
// host set, loaded or turned during the show must reach it again, so the
// knob, the picture and the next save keep them.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "chunk_list.h"
#include "fake_frame_device.h"
#include "files/param_bindings_record.h"
#include "freeframe_render_fixture.h"
#include "journal.h"
#include "performer/performer.h"

namespace {

std::atomic<uint32_t> now{1000};
uint32_t TestClock() { return now.load(); }

class FreeFrameBankSwitch : public ff::test::FreeFrameRender {
 protected:
  void SetUp() override {
    FreeFrameRender::SetUp();
    ASSERT_FALSE(HasFatalFailure());
    freeFrame_.LoadPlugins(LV_FREEFRAME_C_TEST_DIR, registry_);
    library_ = dlopen(LV_FREEFRAME_C_TEST_DIR "/knob_keeper.so", RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library_, nullptr);
    instances_ = reinterpret_cast<int (*)()>(dlsym(library_, "knobKeeperInstances"));
    sentCount_ = reinterpret_cast<int (*)()>(dlsym(library_, "knobKeeperSentCount"));
    sentIndex_ = reinterpret_cast<uint32_t (*)(int)>(dlsym(library_, "knobKeeperSentIndex"));
    sentValue_ = reinterpret_cast<float (*)(int)>(dlsym(library_, "knobKeeperSentValue"));
    ASSERT_TRUE(instances_ && sentCount_ && sentIndex_ && sentValue_);
  }
  void TearDown() override {
    FreeFrameRender::TearDown();
    if (library_ != nullptr) dlclose(library_);
  }

  // What the latest instance was sent, as "index=value" in order.
  std::vector<std::string> Sent() const {
    std::vector<std::string> sent;
    for (int i = 0; i < sentCount_(); ++i) sent.push_back(std::to_string(sentIndex_(i)) + "=" + std::to_string(sentValue_(i)));
    return sent;
  }

  void* library_ = nullptr;
  int (*instances_)() = nullptr;
  int (*sentCount_)() = nullptr;
  uint32_t (*sentIndex_)(int) = nullptr;
  float (*sentValue_)(int) = nullptr;
};

uint32_t ProgramChange(int program) { return 0xC0u | uint32_t(program) << 8; }

TEST_F(FreeFrameBankSwitch, KnobValuesHoldWhenTheBankLeavesAndComesBack) {
  ASSERT_NO_FATAL_FAILURE(Make("TKNB"));
  ASSERT_EQ(plug_->GetParamInfo(0)->defaultValue, 56);
  lv::Plug* patch = plug_.get();
  // "Radius" as a loaded project sets it, before there is an instance.
  patch->SetParam(1, 128);

  lvtest::Journal journal;
  lvtest::FakeFrameDevice frames{&journal};
  {
    lv::Performer performer{TestClock};
    auto* performance = new lv::Performance;  // the Performer deletes it
    performance->channelMask = 0x0001;
    lv::Bank* first = performance->CreateBank(0);
    performance->CreateBank(1);
    performance->SelectBank(0);
    lv::NoteSlot& slot = first->slots[60];
    slot.patch.reset(plug_.release());
    slot.bindings.Attach(patch);
    performer.SetDevice(&frames);
    performer.SetPerformance(performance);
    performer.SetChannelMask(performance->channelMask);
    performer.SetState(lv::Live);
    auto pass = [&](std::vector<uint32_t> messages) {
      for (uint32_t message : messages) performer.PushMidi({message, 0});
      now += 16;
      performer.RunPass();
    };
    pass({});
    ASSERT_EQ(instances_(), 1);
    EXPECT_EQ(patch->GetParam(1), 128);

    // The knob is turned during the show, through the hand-over to the
    // render thread.
    lv::KnobWrite write;
    write.patch = patch;
    write.bindings = &slot.bindings;
    write.index = 0;
    write.fields = lv::KnobWrite::kValue;
    write.value = 256;
    ASSERT_TRUE(performer.WriteKnob(write));
    pass({});
    ASSERT_EQ(patch->GetParam(0), 256);

    pass({ProgramChange(1)});
    pass({ProgramChange(0)});
    ASSERT_EQ(instances_(), 2);
    // The new instance was sent both values; the knob reads them from it.
    EXPECT_EQ(Sent(), (std::vector<std::string>{"0=" + std::to_string(0.25f), "1=" + std::to_string(0.125f)}));
    EXPECT_EQ(patch->GetParam(0), 256);
    EXPECT_EQ(patch->GetParam(1), 128);

    // A save now stores the turned values, not the plug-in's defaults.
    lv::MemoryChunkStream saved;
    ASSERT_TRUE(lv::WriteParamBindings(saved, *first, 60));
    const auto chunks = ReadChunkList(WrittenBytes(saved));
    std::vector<std::string> values;
    for (const auto& [tag, payload] : chunks)
      if (tag == "PMVL") values.push_back(payload);
    EXPECT_EQ(values, (std::vector<std::string>{U32(256), U32(128)}));
  }
}

}  // namespace
