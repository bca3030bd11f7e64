// The project file's bytes and round trips through save and load.
#include <cstring>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "file_bytes.h"
#include "files/file_progress.h"
#include "files/project_file.h"
#include "files/project_file_dialogs.h"
#include "project_file_fixture.h"

namespace lvtest {
namespace {

using lv::ParamBinding;

// Builds the chunk list expected in the PERF section of a default Performance, in the order the
// save writes it: channel mask 1, display adapter 0, 640 by 480 at 32 bits and 60 Hz, no work
// buffers, then the NPW2, HOLD and HIDE flags as single bytes. Since the file is compared byte for
// byte, any change to a default or to the chunk order must be made here too.
Bytes DefaultPerformanceBody() {
  return Bytes()
      .Chunk("CHAN", Bytes().U32(1))
      .Chunk("DRVR", I32s(0))
      .Chunk("XRES", I32s(640))
      .Chunk("YRES", I32s(480))
      .Chunk("BITS", I32s(32))
      .Chunk("RFRS", I32s(60))
      .Chunk("WORK", I32s(0))
      .Chunk("NPW2", U8s(1))
      .Chunk("HOLD", U8s(0))
      .Chunk("HIDE", U8s(1))
      .End();
}

// Builds one LFOI section per LFO, from index 0 up to kLfoCount, each with its INDX chunk and its
// six fields. It reads whatever the given array holds when called, so the expected bytes follow
// the fixture's LFO state at that moment.
Bytes LfoSections(const lv::LfoArray& lfos) {
  Bytes bytes;
  for (int i = 0; i < lv::kLfoCount; ++i) {
    const lv::Lfo& lfo = lfos[size_t(i)];
    bytes.Section("LFOI", Bytes()
                              .Chunk("INDX", I32s(i))
                              .Chunk("TYPE", I32s(lfo.type))
                              .Chunk("OFST", F32s(lfo.offset))
                              .Chunk("SCAL", F32s(lfo.scale))
                              .Chunk("RATE", F32s(lfo.rate))
                              .Chunk("PHAS", F32s(lfo.phase))
                              .Chunk("PARM", F32s(lfo.parm))
                              .End());
  }
  return bytes;
}

// Builds the five chunks of one parameter binding: the parameter tag packed into a 32-bit value by
// ChunkTag, then its value, source, controller number and LFO index. It ends no list, because the
// caller appends several bindings and closes them with a single End().
Bytes Binding(const char (&tag)[5], int32_t value, int32_t source, int32_t number, int32_t lfo) {
  return Bytes()
      .Chunk("PMID", Bytes().U32(lv::ChunkTag(tag)))
      .Chunk("PMVL", I32s(value))
      .Chunk("PMOD", I32s(source))
      .Chunk("CNUM", I32s(number))
      .Chunk("LFOI", I32s(lfo));
}

// Saving clears the modified flag, and an empty performance loads back with no bank chosen and
// with its name taken from the file path.
TEST_F(ProjectFileTest, DefaultPerformanceHasExactBytesAndLoadsWithoutACurrentBank) {
  lv::Performance performance;
  performance.modified = 1;
  ASSERT_TRUE(Save(performance));
  EXPECT_EQ(performance.modified, 0);

  const std::vector<uint8_t> file = ReadFileBytes(path);
  // The head spelled out: section letters in reading order, chunk letters reversed.
  const uint8_t head[] = {'P', 'E', 'R', 'F', 0x77, 0, 0, 0, 'N', 'A', 'H', 'C', 12, 0, 0, 0, 1, 0, 0, 0};
  // Checked first so that the memcmp below never reads past the end of a file that came out too
  // short.
  ASSERT_GE(file.size(), sizeof head);
  EXPECT_EQ(0, std::memcmp(file.data(), head, sizeof head));

  Bytes expected;
  // With no banks the file ends in a BNKS section that holds only a zero count byte, and no NOTE
  // or NEXT section follows it.
  expected.Section("PERF", DefaultPerformanceBody()).Append(LfoSections(lfos)).Section("BNKS", U8s(0));
  EXPECT_EQ(file, expected.data);

  lv::Performance loaded;
  ASSERT_TRUE(Load(loaded));
  EXPECT_EQ(loaded.banks.Count(), 0);
  EXPECT_EQ(loaded.currentBank, nullptr);
  EXPECT_EQ(loaded.currentBankNumber, -1);
  EXPECT_STREQ(loaded.name.CStr(), path.c_str());
}

// Each capture and sampler of the show gets its own section, in list order, between PERF and the
// LFO sections.
TEST_F(ProjectFileTest, CaptureAndSamplerSectionsFollowTheHeaderAndGoBackToTheShow) {
  FakeShow show;
  show.captures = {"cam A", "cam B"};
  show.samplers = {"loop"};
  context.show = &show;
  lv::Performance performance;
  ASSERT_TRUE(Save(performance));

  // A capture or sampler section holds nothing but its NAME chunk, ended.
  auto named = [](const char* name) { return Bytes().Chunk("NAME", Bytes().Text(name)).End(); };
  Bytes expected;
  expected.Section("PERF", DefaultPerformanceBody())
      .Section("CAPT", named("cam A"))
      .Section("CAPT", named("cam B"))
      .Section("SAMP", named("loop"))
      .Append(LfoSections(lfos))
      .Section("BNKS", U8s(0));
  EXPECT_EQ(ReadFileBytes(path), expected.data);

  lv::Performance loaded;
  ASSERT_TRUE(Load(loaded));
  // Loading first releases what the show holds, then recreates each capture and sampler in the
  // order it was saved.
  EXPECT_EQ(show.log, (std::vector<std::string>{"release", "capture cam A", "capture cam B", "sampler loop"}));

  // A section that cannot be written fails the save and keeps the file.
  const std::vector<uint8_t> before = ReadFileBytes(path);
  // FakeShow now refuses to write its sections; the save must report this and leave the bytes of
  // the earlier save on the disk.
  show.failWrite = true;
  EXPECT_FALSE(Save(performance));
  EXPECT_EQ(ReadFileBytes(path), before);
}

// One patched note writes a NOTE section, with its patch state and bindings, and a NEXT section
// that carries its target.
TEST_F(ProjectFileTest, NoteAndNextCarryThePatchStateBindingsAndSignedBytes) {
  lv::Performance performance;
  lv::Bank* bank = performance.CreateBank(3);
  bank->SetName("Hi");
  StatePlug* plug = AddPatch(*bank, 60, 0x1234);
  lv::NoteSlot& slot = bank->slots[60];
  // Priority -5 and target -1 check that these signed values are stored as single bytes, 0xFB and
  // 0xFF.
  slot.priority = -5;
  slot.target = -1;
  plug->SetParam(0, 55);
  slot.bindings.records[0].source = ParamBinding::Controller;
  slot.bindings.records[0].controller = 7;
  slot.bindings.records[1].source = ParamBinding::LfoOutput;
  slot.bindings.records[1].lfo = 42;
  slot.bindings.records[2].source = ParamBinding::AudioBand;
  slot.bindings.records[2].controller = 5;
  ASSERT_TRUE(Save(performance));

  Bytes note;
  // Note header: bank program 3, note 60, priority -5 as the byte 0xFB, then the 16 bytes of the
  // plug kind id.
  note.U8(3).U8(60).U8(0xFB).Raw(&kStateKindId, 16);
  // The plug's own chunk list, closed by End() before the bindings begin.
  note.Chunk("STAT", I32s(0x1234)).Chunk("XTRA", Bytes().U32(0xABCD)).End();
  // In these bytes the sources Controller, LfoOutput and AudioBand appear as 1, 2 and 3. Parameter
  // 0 holds the 55 that was set, and the other two hold 10. The controller number of the LFO
  // binding is written as -1, while the unused LFO field of the other two is 0.
  note.Append(Binding("PRMA", 55, 1, 7, 0)).Append(Binding("PRMB", 10, 2, -1, 42)).Append(Binding("PRMC", 10, 3, 5, 0)).End();
  Bytes expected;
  expected.Section("PERF", DefaultPerformanceBody())
      .Append(LfoSections(lfos))
      .Section("BNKS", Bytes().U8(1).U8(3).U32(3).Text("Hi"))
      .Section("NOTE", note)
      .Section("NEXT", Bytes().U8(3).U8(60).Chunk("BUFF", U8s(0xFF)).End());
  EXPECT_EQ(ReadFileBytes(path), expected.data);
}

TEST_F(ProjectFileTest, RoundTripKeepsSettingsBanksPatchesBindingsAndLfos) {
  lv::Performance performance;
  performance.channelMask = 0x8005;
  performance.displayAdapter = 1;
  performance.width = 800;
  performance.height = 600;
  performance.bitsPerPixel = 16;
  performance.refreshRate = 75;
  performance.workBuffers = 3;
  performance.npw2 = 0;
  performance.hold = 1;
  performance.hide = 0;
  performance.SetMidiDevice("USB MIDI 1");
  // A 300-character name, too long for a single byte to count, must come back whole.
  const std::string longName(300, 'n');
  performance.CreateBank(9)->SetName(longName.c_str());
  performance.CreateBank(2)->SetName("Intro");
  performance.CreateBank(5);
  // Bank 12 gets an empty name and bank 5 gets none at all; the load must keep the two apart,
  // giving "" and nullptr.
  performance.CreateBank(12)->SetName("");

  lv::Bank& intro = *performance.FindBank(2);
  AddPatch(intro, 10, 111)->SetParam(2, 99);
  intro.slots[10].priority = -5;
  intro.slots[10].target = 2;
  intro.slots[10].bindings.records[0].source = ParamBinding::Controller;
  // kLastPair is the controller value at the edge, and it must survive the trip.
  intro.slots[10].bindings.records[0].controller = ParamBinding::kLastPair;
  intro.slots[10].bindings.records[1].source = ParamBinding::LfoOutput;
  intro.slots[10].bindings.records[1].lfo = 99;
  intro.slots[10].bindings.records[2].source = ParamBinding::AudioBand;
  intro.slots[10].bindings.records[2].controller = 0;
  AddPatch(intro, 64, 222);
  intro.slots[64].priority = 127;
  AddPatch(*performance.FindBank(9), 127, 333);
  performance.FindBank(9)->slots[127].target = 3;

  // LFO 3 is reset first so that only the fields set below differ from the defaults.
  lfos[3] = lv::Lfo{};
  lfos[3].type = lv::Lfo::Square;
  lfos[3].offset = 0.1f;
  lfos[3].scale = 0.5f;
  lfos[3].rate = 2.5f;
  lfos[3].phase = 0.75f;
  lfos[3].parm = 0.25f;
  lfos[99].type = lv::Lfo::Brownian;
  // A copy to compare against, since the live array is cleared before loading.
  const lv::LfoArray saved = lfos;
  ASSERT_TRUE(Save(performance));

  // Cleared so that every LFO value checked below can only have come from the file.
  lfos = lv::LfoArray{};
  lv::Performance loaded;
  ASSERT_TRUE(Load(loaded));
  EXPECT_EQ(loaded.channelMask, 0x8005u);
  EXPECT_EQ(loaded.displayAdapter, 1);
  EXPECT_EQ(loaded.width, 800);
  EXPECT_EQ(loaded.height, 600);
  EXPECT_EQ(loaded.bitsPerPixel, 16);
  EXPECT_EQ(loaded.refreshRate, 75);
  EXPECT_EQ(loaded.workBuffers, 3);
  EXPECT_EQ(loaded.npw2, 0);
  EXPECT_EQ(loaded.hold, 1);
  EXPECT_EQ(loaded.hide, 0);
  EXPECT_STREQ(loaded.MidiDevice(), "USB MIDI 1");
  EXPECT_EQ(loaded.modified, 0);

  ASSERT_EQ(loaded.banks.Count(), 4);
  EXPECT_STREQ(loaded.FindBank(2)->Name(), "Intro");
  EXPECT_EQ(loaded.FindBank(5)->Name(), nullptr);
  EXPECT_STREQ(loaded.FindBank(9)->Name(), longName.c_str());
  EXPECT_STREQ(loaded.FindBank(12)->Name(), "");
  // The first bank of the list becomes current.
  EXPECT_EQ(loaded.currentBank, loaded.FindBank(2));
  EXPECT_EQ(loaded.currentBankNumber, 2);

  const lv::NoteSlot& a = loaded.FindBank(2)->slots[10];
  ASSERT_NE(PatchOf(loaded, 2, 10), nullptr);
  EXPECT_EQ(PatchOf(loaded, 2, 10)->state, 111);
  EXPECT_EQ(PatchOf(loaded, 2, 10)->GetParam(2), 99);
  // The loaded patch is given the host of the registry that created it.
  EXPECT_EQ(a.patch->host, registry.Host());
  EXPECT_EQ(a.priority, -5);
  EXPECT_EQ(a.target, 2);
  ASSERT_EQ(a.bindings.Count(), 3);
  // The loaded bindings point at the new patch instance, not at the one that was saved.
  EXPECT_EQ(a.bindings.instance, a.patch.get());
  EXPECT_EQ(a.bindings.records[0].source, ParamBinding::Controller);
  EXPECT_EQ(a.bindings.records[0].controller, ParamBinding::kLastPair);
  EXPECT_EQ(a.bindings.records[1].source, ParamBinding::LfoOutput);
  EXPECT_EQ(a.bindings.records[1].lfo, 99);
  EXPECT_EQ(a.bindings.records[2].source, ParamBinding::AudioBand);
  EXPECT_EQ(a.bindings.records[2].controller, 0);
  // Ranges come from the parameter table again.
  EXPECT_EQ(a.bindings.records[2].min, 0);
  EXPECT_EQ(a.bindings.records[2].max, 100);

  EXPECT_EQ(PatchOf(loaded, 2, 64)->state, 222);
  EXPECT_EQ(loaded.FindBank(2)->slots[64].priority, 127);
  // Slot 64 never had a target set, and it loads back with the default -1.
  EXPECT_EQ(loaded.FindBank(2)->slots[64].target, -1);
  EXPECT_EQ(loaded.FindBank(2)->slots[64].bindings.records[0].source, ParamBinding::None);
  EXPECT_EQ(PatchOf(loaded, 9, 127)->state, 333);
  EXPECT_EQ(loaded.FindBank(9)->slots[127].target, 3);
  EXPECT_EQ(loaded.FindBank(5)->PatchCount(), 0);

  for (int i = 0; i < lv::kLfoCount; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(lfos[size_t(i)].type, saved[size_t(i)].type);
    EXPECT_EQ(lfos[size_t(i)].offset, saved[size_t(i)].offset);
    EXPECT_EQ(lfos[size_t(i)].scale, saved[size_t(i)].scale);
    EXPECT_EQ(lfos[size_t(i)].rate, saved[size_t(i)].rate);
    EXPECT_EQ(lfos[size_t(i)].phase, saved[size_t(i)].phase);
    EXPECT_EQ(lfos[size_t(i)].parm, saved[size_t(i)].parm);
  }
}

TEST_F(ProjectFileTest, AllTwoHundredFiftySixBanksComeBack) {
  lv::Performance performance;
  // An int counter is used because a uint8_t would wrap from 0 to 255 and the loop would never
  // end. The banks are created from program 255 down to 0.
  for (int program = 255; program >= 0; --program) performance.CreateBank(uint8_t(program));
  AddPatch(*performance.FindBank(255), 1, 7);
  ASSERT_TRUE(Save(performance));
  // The count byte wraps to 0 as it always has.
  const std::vector<uint8_t> file = ReadFileBytes(path);
  Bytes head;
  head.Section("PERF", DefaultPerformanceBody()).Append(LfoSections(lfos));
  // The count byte comes after the BNKS tag and its four-byte length, eight bytes past the LFO
  // sections, just as the head in the first test lays out PERF.
  ASSERT_GT(file.size(), head.data.size() + 8);
  EXPECT_EQ(file[head.data.size() + 8], 0);

  lv::Performance loaded;
  ASSERT_TRUE(Load(loaded));
  // All 256 banks are loaded even though the count byte reads 0, so the load does not rely on that
  // count.
  EXPECT_EQ(loaded.banks.Count(), 256);
  ASSERT_NE(PatchOf(loaded, 255, 1), nullptr);
  EXPECT_EQ(PatchOf(loaded, 255, 1)->state, 7);
}

// Saved by a plug-in with parameters a, b, c; loaded by its next version,
// which has c, a and a new d, and no longer b.
TEST_F(ProjectFileTest, ValuesAndBindingsFollowTheParameterTagNotItsPosition) {
  lv::Performance performance;
  lv::Bank* bank = performance.CreateBank(0);
  StatePlug* plug = AddPatch(*bank, 5, 1);
  plug->SetParam(0, 41);
  plug->SetParam(1, 42);
  plug->SetParam(2, 43);
  bank->slots[5].bindings.records[0].source = ParamBinding::LfoOutput;
  bank->slots[5].bindings.records[0].lfo = 17;
  bank->slots[5].bindings.records[1].source = ParamBinding::Controller;
  bank->slots[5].bindings.records[1].controller = 3;
  bank->slots[5].bindings.records[2].source = ParamBinding::AudioBand;
  bank->slots[5].bindings.records[2].controller = 4;
  ASSERT_TRUE(Save(performance));

  // The same kind id, so the saved patch loads into this kind, but its parameters are now c, a and
  // d, matched by their tags.
  StatePlugKind reordered(kStateKindId, {TaggedParam("PRMC", "c"), TaggedParam("PRMA", "a"), TaggedParam("PRMD", "d")});
  lv::PlugRegistry nextVersion;
  nextVersion.RegisterPlugKind(&reordered, nullptr);
  // Later loads through the fixture create their plugs from the new registry.
  context.registry = &nextVersion;
  lv::Performance loaded;
  ASSERT_TRUE(Load(loaded));

  StatePlug* patch = PatchOf(loaded, 0, 5);
  ASSERT_NE(patch, nullptr);
  // Parameter 0 is now c, which gets the 43 saved for c; parameter 1 is a, which gets 41; the 42
  // saved for b has nowhere to go.
  EXPECT_EQ(patch->GetParam(0), 43);
  EXPECT_EQ(patch->GetParam(1), 41);
  EXPECT_EQ(patch->GetParam(2), 10);  // new: its default
  const auto& records = loaded.FindBank(0)->slots[5].bindings.records;
  // The AudioBand binding saved on c moves to slot 0 with c, the LFO binding moves to slot 1 with
  // a, and b's controller binding is dropped, leaving d unbound.
  EXPECT_EQ(records[0].source, ParamBinding::AudioBand);
  EXPECT_EQ(records[0].controller, 4);
  EXPECT_EQ(records[1].source, ParamBinding::LfoOutput);
  EXPECT_EQ(records[1].lfo, 17);
  EXPECT_EQ(records[2].source, ParamBinding::None);
}

// Keeps every progress call, with texts and open or close in one list and positions in another, so
// tests can check their order.
class RecordingProgress : public lv::FileProgress {
 public:
  void Open(const char* caption) override { events.push_back(std::string("open ") + caption); }
  void SetPosition(int percent) override { positions.push_back(percent); }
  void SetText(const char* text) override { events.push_back(text); }
  void Close() override { events.push_back("close"); }
  std::vector<std::string> events;
  std::vector<int> positions;
};

TEST_F(ProjectFileTest, ProgressStepsThroughTheNotesWhenSavingAndEndsFullWhenLoading) {
  lv::Performance performance;
  lv::Bank* bank = performance.CreateBank(1);
  for (uint8_t note : {3, 4, 5}) AddPatch(*bank, note, note);
  RecordingProgress saving;
  context.progress = &saving;
  ASSERT_TRUE(Save(performance));
  // The exact position sequence for three notes is fixed, so any added or removed position update
  // on the save path changes this list.
  EXPECT_EQ(saving.positions, (std::vector<int>{0, 2, 10, 40, 70, 100}));
  EXPECT_EQ(saving.events.front(), "open Saving Performance...");
  EXPECT_EQ(saving.events.back(), "close");

  RecordingProgress loading;
  context.progress = &loading;
  lv::Performance loaded;
  ASSERT_TRUE(Load(loaded));
  // Loading is checked more loosely: at least one position is reported, the positions never go
  // back, and they end at 100.
  ASSERT_FALSE(loading.positions.empty());
  EXPECT_EQ(loading.positions.back(), 100);
  EXPECT_TRUE(std::is_sorted(loading.positions.begin(), loading.positions.end()));
  EXPECT_EQ(loading.events.front(), "open Loading Performance...");
}

// Gives each dialog the scripted answer, where an empty optional means the user cancelled, and
// records the name the save dialog was offered.
class ScriptedDialogs : public lv::ProjectFileDialogs {
 public:
  std::optional<std::string> AskSaveName(const std::string& current) override {
    askedWith = current;
    return answer;
  }
  std::optional<std::string> AskLoadName() override { return answer; }
  std::optional<std::string> answer;
  std::string askedWith;
};

TEST_F(ProjectFileTest, DialogsChooseTheNameAndCancellingChangesNothing) {
  ScriptedDialogs dialogs;
  context.dialogs = &dialogs;
  lv::Performance performance;
  performance.modified = 1;
  // With no name yet, saving asks for one; cancelling returns false and leaves the flag and the
  // name as they were.
  EXPECT_FALSE(lv::SavePerformance(performance, false, context));
  EXPECT_EQ(performance.modified, 1);
  EXPECT_EQ(performance.name.Text(), nullptr);

  dialogs.answer = path;
  ASSERT_TRUE(lv::SavePerformance(performance, false, context));
  EXPECT_STREQ(performance.name.CStr(), path.c_str());
  // Saving again under the name asks nothing; "save as" asks from it.
  dialogs.answer.reset();
  // The answer is now a cancel, so this save can only succeed if a performance that has a name
  // saves without asking.
  EXPECT_TRUE(lv::SavePerformance(performance, false, context));
  // "Save as" always asks. The cancel fails it, and the dialog was offered the current name.
  EXPECT_FALSE(lv::SavePerformance(performance, true, context));
  EXPECT_EQ(dialogs.askedWith, path);

  lv::Performance loaded;
  loaded.CreateBank(4);
  // A null file asks for a name to load; cancelling leaves the existing bank in place.
  EXPECT_FALSE(lv::LoadPerformance(loaded, nullptr, context));
  EXPECT_EQ(loaded.banks.Count(), 1);
  dialogs.answer = path;
  EXPECT_TRUE(lv::LoadPerformance(loaded, nullptr, context));
  // A successful load replaces the existing bank with the file's contents, which hold no banks.
  EXPECT_EQ(loaded.banks.Count(), 0);
}

TEST_F(ProjectFileTest, AFileReadAheadLoadsWithoutTheDiskAndIsRefusedAsTheDiskWouldBe) {
  lv::Performance saved;
  saved.CreateBank(7)->SetName("Read ahead");
  AddPatch(*saved.FindBank(7), 40, 4242);
  ASSERT_TRUE(Save(saved));

  lv::ProjectFileBytes file;
  std::string failure;
  // The whole file is read into memory here, and any failure text is put in the failure string.
  ASSERT_TRUE(lv::ReadProjectFile(path, file, &failure)) << failure;
  // Gone from the disk: the load needs only what was read.
  std::filesystem::remove(path);
  lv::Performance loaded;
  ASSERT_TRUE(lv::LoadPerformance(loaded, file, context));
  EXPECT_STREQ(loaded.name.CStr(), path.c_str());
  ASSERT_NE(loaded.FindBank(7), nullptr);
  EXPECT_STREQ(loaded.FindBank(7)->Name(), "Read ahead");
  ASSERT_NE(loaded.FindBank(7)->slots[40].patch, nullptr);
  EXPECT_EQ(static_cast<StatePlug*>(loaded.FindBank(7)->slots[40].patch.get())->state, 4242);

  // A file that is gone, and bytes cut short, are refused with the reasons
  // a load from the disk gives, touching nothing.
  EXPECT_FALSE(lv::ReadProjectFile(path, file, &failure));
  EXPECT_NE(failure.find(path + " cannot be opened: "), std::string::npos) << failure;
  std::string refused;
  context.failure = &refused;
  // Zero bytes and five bytes are both too short to be a project file. Each must fail, leave the
  // target's single bank untouched, and give the same reason a load from the disk would.
  for (size_t keep : {size_t(0), size_t(5)}) {
    lv::ProjectFileBytes shortFile;
    shortFile.path = path;
    shortFile.bytes.assign(keep, 'P');
    lv::Performance untouched;
    untouched.CreateBank(3);
    EXPECT_FALSE(lv::LoadPerformance(untouched, shortFile, context));
    EXPECT_EQ(untouched.banks.Count(), 1);
    EXPECT_NE(refused.find("It may have been cut short"), std::string::npos) << refused;
  }
}

}  // namespace
}  // namespace lvtest
