// Reading damaged, foreign and hostile project files: what can be used loads,
// nothing else is touched, nothing is read out of bounds.
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "file_bytes.h"
#include "platform/sys/regular_file.h"
#include "project_file_fixture.h"

namespace lvtest {
namespace {

using lv::ParamBinding;

// Builds a "BNKS" body: a count byte, then for each bank its program byte and a 32-bit name
// length. The length is always 0 here, so every bank is nameless;
// TextsAreBoundedByTheirChunkOrSection writes nonzero lengths by hand.
Bytes Banks(std::initializer_list<uint8_t> programs) {
  Bytes body;
  body.U8(uint8_t(programs.size()));
  for (uint8_t p : programs) body.U8(p).U32(0);
  return body;
}

// Builds a "NOTE" body: program, note, a zero byte and the 16-byte class id. Two chunk lists
// follow, each closed by End: first the plug's own, whose "STAT" becomes the patch's state, then
// the bindings in `modulation`.
Bytes NoteBody(uint8_t program, uint8_t note, const lv::ClassId& id, const Bytes& modulation, int32_t state = 5) {
  Bytes body;
  body.U8(program).U8(note).U8(0).Raw(&id, 16).Chunk("STAT", I32s(state)).End();
  return body.Append(modulation).End();
}

// One binding record. "PMID" names the parameter by tag, and the chunks after it fill that
// parameter's record. In these tests PRMA, PRMB and PRMC land in records 0, 1 and 2, and sources
// 1, 2 and 3 read back as Controller, LfoOutput and AudioBand.
Bytes Modulation(const char (&tag)[5], int32_t source, int32_t number, int32_t lfo) {
  return Bytes()
      .Chunk("PMID", Bytes().U32(lv::ChunkTag(tag)))
      .Chunk("PMOD", I32s(source))
      .Chunk("CNUM", I32s(number))
      .Chunk("LFOI", I32s(lfo));
}

// Builds a "NEXT" body whose one-byte "BUFF" chunk sets the target of slot `note` in bank
// `program`.
Bytes NextBody(uint8_t program, uint8_t note, uint8_t target) {
  return Bytes().U8(program).U8(note).Chunk("BUFF", U8s(target)).End();
}

// Unknown section tags, unknown chunk tags and an empty chunk are passed over, and the known
// chunks around them still load.
TEST_F(ProjectFileTest, UnknownSectionsAndChunksAreSkipped) {
  Bytes file;
  // "JUNK" comes before the first "PMID" of the binding list; it is skipped without losing the
  // PRMA record after it.
  file.Section("ZZZZ", Bytes().U32(0xDEADBEEF))
      .Section("PERF", Bytes().Chunk("WHAT", I32s(1)).Chunk("XRES", I32s(1024)).Chunk("ODD!", Bytes()).End())
      .Section("CAPT", Bytes().Chunk("NAME", Bytes().Text("cam")).End())
      .Section("SAMP", Bytes().U32(1).U32(2))
      .Section("BNKS", Banks({7}))
      .Section("NOTE", NoteBody(7, 9, kStateKindId, Bytes().Chunk("JUNK", I32s(3)).Append(Modulation("PRMA", 1, 8, 0))));
  lv::PerformanceSettings settings;
  settings.midiDevice = "from settings";
  lv::Performance performance(settings);
  ASSERT_TRUE(LoadBytes(performance, file));
  EXPECT_EQ(performance.width, 1024);
  // The file has no "YRES", so the height keeps the 480 it had before loading.
  EXPECT_EQ(performance.height, 480);
  // A "PERF" without "DEVI" keeps the device the settings gave.
  EXPECT_STREQ(performance.MidiDevice(), "from settings");
  ASSERT_NE(PatchOf(performance, 7, 9), nullptr);
  // Record 0 is PRMA's, and 8 is the "CNUM" the Modulation above gave it.
  EXPECT_EQ(performance.FindBank(7)->slots[9].bindings.records[0].controller, 8);
}

TEST_F(ProjectFileTest, IndicesOutsideTheirTablesAreReplaced) {
  struct Case {
    const char* what;
    int32_t source, number, lfo;
    int32_t wantSource, wantNumber, wantLfo;
  };
  // The cases pin down these bounds: controllers 0 to 155, audio bands 0 to 5, LFOs 0 to 99. Any
  // index outside its range makes the source None. A bad controller also becomes -1 and a bad LFO
  // becomes 0, while a bad band keeps its number and an unknown source keeps both numbers as read.
  const Case cases[] = {
      {"unknown source", 9, 3, 4, ParamBinding::None, 3, 4},
      {"negative source", -1, 3, 4, ParamBinding::None, 3, 4},
      {"controller past the pairs", 1, 156, 0, ParamBinding::None, -1, 0},
      {"negative controller", 1, -2, 0, ParamBinding::None, -1, 0},
      {"band 6", 3, 6, 0, ParamBinding::None, 6, 0},
      {"LFO 100", 2, -1, 100, ParamBinding::None, -1, 0},
      {"negative LFO", 2, -1, -1, ParamBinding::None, -1, 0},
      {"last controller", 1, 155, 0, ParamBinding::Controller, 155, 0},
      {"last band", 3, 5, 0, ParamBinding::AudioBand, 5, 0},
      {"last LFO", 2, -1, 99, ParamBinding::LfoOutput, -1, 99},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case gets a fresh file and Performance, so no record from an earlier case carries over.
    Bytes file;
    file.Section("BNKS", Banks({0}))
        .Section("NOTE", NoteBody(0, 1, kStateKindId, Modulation("PRMB", c.source, c.number, c.lfo)));
    lv::Performance performance;
    ASSERT_TRUE(LoadBytes(performance, file));
    ASSERT_NE(PatchOf(performance, 0, 1), nullptr);
    // Index 1, because PRMB is the kind's second parameter.
    const ParamBinding& b = performance.FindBank(0)->slots[1].bindings.records[1];
    EXPECT_EQ(b.source, c.wantSource);
    EXPECT_EQ(b.controller, c.wantNumber);
    EXPECT_EQ(b.lfo, c.wantLfo);
  }
}

TEST_F(ProjectFileTest, ParameterValuesStayWithinTheirRange) {
  // The fixture kind's parameters hold 0 to 100: 1000 is stored as 100, -7 as 0, and 64 as it is.
  Bytes modulation;
  modulation.Chunk("PMVL", I32s(50));  // before any "PMID": ignored
  modulation.Chunk("PMID", Bytes().U32(lv::ChunkTag("PRMA"))).Chunk("PMVL", I32s(1000));
  modulation.Chunk("PMID", Bytes().U32(lv::ChunkTag("PRMB"))).Chunk("PMVL", I32s(-7));
  modulation.Chunk("PMID", Bytes().U32(lv::ChunkTag("PRMC"))).Chunk("PMVL", I32s(64));
  Bytes file;
  file.Section("BNKS", Banks({0})).Section("NOTE", NoteBody(0, 1, kStateKindId, modulation));
  lv::Performance performance;
  ASSERT_TRUE(LoadBytes(performance, file));
  StatePlug* patch = PatchOf(performance, 0, 1);
  ASSERT_NE(patch, nullptr);
  EXPECT_EQ(patch->GetParam(0), 100);
  EXPECT_EQ(patch->GetParam(1), 0);
  EXPECT_EQ(patch->GetParam(2), 64);
}

// Widths and heights clamp to 1..16384: -1, 0 and INT32_MIN give 1, while 100000 and 16385 give
// 16384. In these cases the adapter stays within 0..1 and the work buffers within 0..4. A slot
// target keeps 0 and 3 but turns 7, 0x80 and 0xFE into -1.
TEST_F(ProjectFileTest, PerformanceAndSlotValuesAreClampedToWhatExists) {
  struct Case {
    int32_t adapter, work;
    uint8_t target;
    int32_t width, height;
    int32_t wantAdapter, wantWork, wantTarget, wantWidth, wantHeight;
  };
  // Sizes go to the display as they stand: none may be one it cannot make.
  const Case cases[] = {
      {5, 99, 7, -1, 100000, 1, 4, -1, 1, 16384},
      {-3, -1, 0x80, 100000, -1, 0, 0, -1, 16384, 1},
      {1, 4, 3, 1920, 1080, 1, 4, 3, 1920, 1080},
      {0, 0, 0xFE, 0, INT32_MIN, 0, 0, -1, 1, 1},
      {0, 0, 0, 16384, 16385, 0, 0, 0, 16384, 16384},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.adapter);
    Bytes file;
    file.Section("PERF", Bytes()
                             .Chunk("DRVR", I32s(c.adapter))
                             .Chunk("WORK", I32s(c.work))
                             .Chunk("XRES", I32s(c.width))
                             .Chunk("YRES", I32s(c.height))
                             .End())
        .Section("BNKS", Banks({0}))
        .Section("NOTE", NoteBody(0, 1, kStateKindId, Bytes()))
        .Section("NEXT", NextBody(0, 1, c.target));
    lv::Performance performance;
    ASSERT_TRUE(LoadBytes(performance, file));
    EXPECT_EQ(performance.displayAdapter, c.wantAdapter);
    EXPECT_EQ(performance.workBuffers, c.wantWork);
    // Slot 1 of bank 0 is the patch the "NOTE" section made, and its "NEXT" carries the raw target
    // byte.
    EXPECT_EQ(performance.FindBank(0)->slots[1].target, c.wantTarget);
    EXPECT_EQ(performance.width, c.wantWidth);
    EXPECT_EQ(performance.height, c.wantHeight);
  }
}

// Each "LFOI" writes the live table `lfos` at its "INDX". A "TYPE" out of range, 12 here, is
// stored as 0. Indices 150 and -1 drop their section. An "INDX" after "TYPE" still places it, at
// index 6.
TEST_F(ProjectFileTest, LfoSectionsWithOddValues) {
  Bytes file;
  file.Section("LFOI", Bytes().Chunk("INDX", I32s(4)).Chunk("TYPE", I32s(12)).Chunk("RATE", F32s(3)).End())
      .Section("LFOI", Bytes().Chunk("INDX", I32s(150)).Chunk("TYPE", I32s(2)).End())
      .Section("LFOI", Bytes().Chunk("INDX", I32s(-1)).Chunk("TYPE", I32s(2)).End())
      .Section("LFOI", Bytes().Chunk("TYPE", I32s(lv::Lfo::Random)).Chunk("INDX", I32s(6)).End())
      .Section("LFOI", Bytes().Chunk("INDX", I32s(7)).Chunk("SCAL", F32s(2)).End());
  // Set before loading, so that index 7's section, which has no "TYPE", can show the type is kept.
  lfos[7].type = lv::Lfo::Triangle;
  // Snapshot of the table, to show that the sections with indices out of range wrote nowhere.
  const lv::LfoArray before = lfos;
  lv::Performance performance;
  ASSERT_TRUE(LoadBytes(performance, file));
  EXPECT_EQ(lfos[4].type, 0);
  EXPECT_EQ(lfos[4].rate, 3.0f);
  EXPECT_EQ(lfos[4].parm, 0.0f);  // no "PARM": 0
  EXPECT_EQ(lfos[6].type, lv::Lfo::Random);
  EXPECT_EQ(lfos[7].type, lv::Lfo::Triangle);  // no "TYPE": kept
  EXPECT_EQ(lfos[7].scale, 2.0f);
  // Entries 0 and 99 are the table's ends, where a wrapped or clamped index would land; 5 and 8
  // sit beside the loaded entries.
  for (int i : {0, 5, 8, 99}) EXPECT_EQ(lfos[size_t(i)].rate, before[size_t(i)].rate);
}

TEST_F(ProjectFileTest, NotesThatCannotBeUsedAreDroppedAndTheRestLoads) {
  // A kind flagged not creatable, registered under kOtherKindId with one tagged parameter.
  StatePlugKind notCreatable(kOtherKindId, {TaggedParam("PRMA", "a")}, lv::kKindNotCreatable);
  lv::PlugRegistry withLockedKind;
  withLockedKind.RegisterPlugKind(&notCreatable, nullptr);
  withLockedKind.RegisterPlugKind(&kind, nullptr);
  // The load resolves class ids through this registry: kStateKindId finds the fixture's kind,
  // kOtherKindId the locked one, and `missing` below finds none.
  context.registry = &withLockedKind;
  const lv::ClassId missing{1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
  Bytes file;
  file.Section("BNKS", Banks({0, 1}))
      .Section("NOTE", NoteBody(0, 200, kStateKindId, Bytes()))   // note past 127
      .Section("NEXT", NextBody(0, 200, 1))
      .Section("NOTE", NoteBody(9, 1, kStateKindId, Bytes()))     // no such bank
      .Section("NOTE", NoteBody(0, 2, missing, Bytes()))          // library missing
      .Section("NEXT", NextBody(0, 2, 1))
      .Section("NOTE", NoteBody(0, 3, kOtherKindId, Bytes()))     // not creatable
      .Section("NOTE", NoteBody(1, 4, kStateKindId, Bytes(), 44));
  lv::Performance performance;
  ASSERT_TRUE(LoadBytes(performance, file));
  // Notes 200, 2 and 3 were each refused, so bank 0 holds no patch.
  EXPECT_EQ(performance.FindBank(0)->PatchCount(), 0);
  // The missing patch's "NEXT" only sets the empty slot's target.
  EXPECT_EQ(performance.FindBank(0)->slots[2].target, 1);
  // Bank 9 does not exist, and the refused notes before this one do not stop the last note from
  // loading with state 44.
  ASSERT_NE(PatchOf(performance, 1, 4), nullptr);
  EXPECT_EQ(PatchOf(performance, 1, 4)->state, 44);
}

TEST_F(ProjectFileTest, ASecondNoteForASlotReplacesTheFirstPatch) {
  Bytes file;
  file.Section("BNKS", Banks({0}))
      .Section("NOTE", NoteBody(0, 1, kStateKindId, Bytes(), 1))
      .Section("NOTE", NoteBody(0, 1, kStateKindId, Bytes(), 2));
  {
    lv::Performance performance;
    ASSERT_TRUE(LoadBytes(performance, file));
    // The first patch was destroyed when the second note took slot 1.
    EXPECT_EQ(kind.destroyed, 1);
    EXPECT_EQ(PatchOf(performance, 0, 1)->state, 2);
  }
  // The second patch goes with the Performance at the end of the scope above.
  EXPECT_EQ(kind.destroyed, 2);
}

TEST_F(ProjectFileTest, APlugInThatStopsReadingEarlyStillGetsItsBindings) {
  // With stopEarly set, the plug stops before reading all its chunks. "XTRA" before "STAT" and
  // "MORE" after it make the loader, not the plug, find the end of that list.
  kind.stopEarly = true;
  Bytes note;
  note.U8(0).U8(1).U8(0).Raw(&kStateKindId, 16);
  note.Chunk("XTRA", I32s(0)).Chunk("STAT", I32s(9)).Chunk("MORE", I32s(0)).End();
  note.Append(Modulation("PRMC", 2, -1, 12)).End();
  Bytes file;
  file.Section("BNKS", Banks({0})).Section("NOTE", note);
  lv::Performance performance;
  ASSERT_TRUE(LoadBytes(performance, file));
  // This is PRMC's record, with source 2 and LFO 12, which lies within 0..99.
  EXPECT_EQ(performance.FindBank(0)->slots[1].bindings.records[2].lfo, 12);
}

// The "DEVI" text has no NUL and ends with its chunk. In "BNKS", bank 1 names 4 bytes without a
// NUL, bank 2 names 3 bytes ending in one, and bank 3 claims 0x7FFFFFF0 bytes where only "xy" and
// its NUL remain.
TEST_F(ProjectFileTest, TextsAreBoundedByTheirChunkOrSection) {
  Bytes file;
  file.Section("PERF", Bytes().Chunk("DEVI", Bytes().Text("NoNul", false)).End())
      .Section("BNKS", Bytes().U8(3).U8(1).U32(4).Text("abcd", false).U8(2).U32(3).Text("ok").U8(3).U32(0x7FFFFFF0).Text("xy"));
  lv::Performance performance;
  ASSERT_TRUE(LoadBytes(performance, file));
  EXPECT_STREQ(performance.MidiDevice(), "NoNul");
  EXPECT_STREQ(performance.FindBank(1)->Name(), "abcd");
  EXPECT_STREQ(performance.FindBank(2)->Name(), "ok");
  // A name longer than the section ends the list there.
  EXPECT_EQ(performance.FindBank(3), nullptr);
}

// Where each section of a project file ends.
std::vector<size_t> SectionEnds(const std::vector<uint8_t>& file) {
  // Walks the 8-byte section heads: a 4-byte tag, then a 4-byte size in host order, then that many
  // body bytes. For a first section with a 12-byte body, the first end is 20. A tail shorter than
  // a head is not walked.
  std::vector<size_t> ends;
  for (size_t at = 0; at + 8 <= file.size();) {
    uint32_t size;
    std::memcpy(&size, file.data() + at + 4, 4);
    at += 8 + size;
    ends.push_back(at);
  }
  return ends;
}

TEST_F(ProjectFileTest, AFileCutShortIsRefusedWithAReasonAndTouchesNothing) {
  FakeShow show;
  show.samplers = {"Loop"};
  context.show = &show;
  lv::Performance original;
  original.width = 1280;
  lv::Bank* bank = original.CreateBank(6);
  AddPatch(*bank, 10, 1);
  AddPatch(*bank, 11, 2);
  for (lv::Lfo& lfo : lfos) lfo.rate = 7.0f;
  ASSERT_TRUE(Save(original));
  lfos = lv::LfoArray{};  // the live table, at 1 cycle per second
  const auto liveLfosKept = [&] {
    return std::all_of(lfos.begin(), lfos.end(), [](const lv::Lfo& lfo) { return lfo.rate == 1.0f; });
  };
  const std::vector<uint8_t> whole = ReadFileBytes(path);
  const std::vector<size_t> ends = SectionEnds(whole);
  // The walk must land on the file's end, so every section the save wrote is whole and each of its
  // ends is in `ends`.
  ASSERT_EQ(ends.back(), whole.size());
  std::string failure;
  context.failure = &failure;

  lv::Performance current;
  // `current` is the project playing when each load is tried; all that is set here must survive
  // every failed load.
  AddPatch(*current.CreateBank(3), 1, 7);
  current.SelectBank(3);
  current.name.Assign("playing.LVP");
  // Cuts go byte by byte through the first 100 bytes and the last 150, and by 37 in between. For a
  // 1000-byte file: cuts 1 to 99 one by one, then 100, 137, 174 and so on until a cut passes 850,
  // then one by one to 999.
  for (size_t cut = 1; cut < whole.size(); cut += (cut < 100 || cut + 150 > whole.size()) ? 1 : 37) {
    SCOPED_TRACE(cut);
    WriteFileBytes(path, std::vector<uint8_t>(whole.begin(), whole.begin() + long(cut)));
    failure.clear();
    // A file cut at a section's end is a valid file of fewer sections; such a cut is checked below
    // with ends[0].
    const bool atSectionEnd = std::find(ends.begin(), ends.end(), cut) != ends.end();
    if (atSectionEnd) continue;  // indistinguishable from a shorter show
    // Every other cut must fail, leaving the show, `current` and the live LFOs as they were.
    ASSERT_FALSE(Load(current));
    EXPECT_NE(failure.find("cut short"), std::string::npos) << failure;
    EXPECT_TRUE(show.log.empty()) << "the show's captures and samplers were released";
    EXPECT_STREQ(current.name.CStr(), "playing.LVP");
    ASSERT_NE(PatchOf(current, 3, 1), nullptr);
    EXPECT_EQ(current.currentBankNumber, 3);
    EXPECT_TRUE(liveLfosKept()) << "the file's LFOs reached the live table";
  }

  // The 21-byte head of a real project: "PERF" says more than follows.
  WriteFileBytes(path, std::vector<uint8_t>(whole.begin(), whole.begin() + 21));
  EXPECT_FALSE(Load(current));
  // The failure names the section and the offset of its head.
  EXPECT_NE(failure.find("\"PERF\" at byte 0"), std::string::npos) << failure;

  // The first section claims far more than the file holds.
  std::vector<uint8_t> oversized = whole;
  // Bytes 4 to 7 are the first section's size field, as SectionEnds reads it; overwriting two of
  // them makes the size far larger than the file.
  oversized[4] = 0xF0;
  oversized[7] = 0x7F;
  WriteFileBytes(path, oversized);
  EXPECT_FALSE(Load(current));
  // Refused at the head, the load releases none of the show's captures or samplers.
  EXPECT_TRUE(show.log.empty());

  // Cut at a section's end, the sections before it load.
  WriteFileBytes(path, std::vector<uint8_t>(whole.begin(), whole.begin() + long(ends[0])));
  lv::Performance header;
  EXPECT_TRUE(Load(header));
  EXPECT_EQ(header.width, 1280);
  // The LFO sections come later in the file, so none of them reached the live table.
  EXPECT_TRUE(liveLfosKept());

  // Whole, the file's LFOs arrive.
  WriteFileBytes(path, whole);
  lv::Performance loaded;
  EXPECT_TRUE(Load(loaded));
  // Entry 99 is the table's last, so the whole saved table replaced the live one.
  EXPECT_EQ(lfos[99].rate, 7.0f);
}

// Each refused name must fail at once: reading the fifo or /dev/zero would not end, so this test
// finishing shows neither was read through.
TEST_F(ProjectFileTest, ANameThatIsNoRegularFileIsRefusedWithItsReasonAtOnce) {
  lv::Performance saved;
  ASSERT_TRUE(Save(saved));
  const std::string fifo = folder.File("fifo.LVP"), zero = folder.File("zero.LVP"), dir = folder.File("dir.LVP"),
                    link = folder.File("link.LVP");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);  // no writer: a blocking open never ends
  // Through the link the name reaches a character device, which is not a regular file.
  ASSERT_EQ(::symlink("/dev/zero", zero.c_str()), 0);
  ASSERT_EQ(::mkdir(dir.c_str(), 0700), 0);
  // A link to the saved regular file loads like the file itself.
  ASSERT_EQ(::symlink(path.c_str(), link.c_str()), 0);
  std::string failure;
  context.failure = &failure;
  const struct {
    std::string name;
    std::string reason;  // empty: it loads
  } cases[] = {
      {fifo, "not a regular file"},
      {zero, "not a regular file"},
      {dir, "not a regular file"},
      {folder.File("missing.LVP"), sys::ErrorText(ENOENT)},
      {link, ""},
  };
  for (const auto& c : cases) {
    failure.clear();
    lv::Performance current;
    current.name.Assign("playing.LVP");
    EXPECT_EQ(lv::LoadPerformance(current, c.name.c_str(), context), c.reason.empty()) << c.name;
    if (c.reason.empty()) continue;
    // The message is the name, " cannot be opened: ", the reason and a full stop; for the missing
    // name the reason is the system text for ENOENT.
    EXPECT_EQ(failure, c.name + " cannot be opened: " + c.reason + ".");
    EXPECT_STREQ(current.name.CStr(), "playing.LVP");
  }
}

TEST_F(ProjectFileTest, ChunksThatEndEarlyInsideWholeSectionsStillLoad) {
  // No end marker, and a last chunk whose size runs past its section.
  Bytes perf = Bytes().Chunk("XRES", I32s(800)).Raw("YRES", 4).U32(100).U32(600);
  // "XRES" and the "YRES" head fit in the section, but "YRES" claims 100 bytes where 4 remain. The
  // section's own size is right, so the next sections still start where they should.
  Bytes file;
  file.Section("PERF", perf).Section("BNKS", Banks({4})).Section("NOTE", NoteBody(4, 9, kStateKindId, Bytes()));
  lv::Performance performance;
  ASSERT_TRUE(LoadBytes(performance, file));
  // Chunks read before the overrun stay loaded.
  EXPECT_EQ(performance.width, 800);
  ASSERT_NE(PatchOf(performance, 4, 9), nullptr);
}

TEST_F(ProjectFileTest, ASectionThatThrowsIsDroppedAndTheRestLoads) {
  class ThrowingShow final : public lv::ShowObjects {
   public:
    void Release() override {}
    bool SaveCaptures(const SectionSink&) override { return true; }
    bool SaveSamplers(const SectionSink&) override { return true; }
    // The capture hook throws std::length_error and the sampler hook std::bad_alloc; the loader
    // drops that section and goes on.
    void LoadCapture(lv::ChunkStream&) override { throw std::length_error("capture"); }
    void LoadSampler(lv::ChunkStream&) override { throw std::bad_alloc(); }
  } show;
  context.show = &show;
  Bytes file;
  file.Section("CAPT", Bytes().End()).Section("SAMP", Bytes().End()).Section("BNKS", Banks({2}));
  lv::Performance performance;
  ASSERT_TRUE(LoadBytes(performance, file));
  // The "BNKS" after both throwing sections still loads, and the load succeeds.
  EXPECT_NE(performance.FindBank(2), nullptr);
}

TEST_F(ProjectFileTest, AFileThatDoesNotOpenLeavesEverythingAsItWas) {
  FakeShow show;
  context.show = &show;
  lv::Performance performance;
  AddPatch(*performance.CreateBank(3), 1, 1);
  performance.SelectBank(3);
  performance.name.Assign("old.LVP");
  // An empty file and a four-byte file both fail before anything changes.
  for (const Bytes& content : {Bytes(), Bytes().U32(1)}) {
    WriteFileBytes(path, content.data);
    EXPECT_FALSE(Load(performance));
  }
  // A name that does not exist fails the same way.
  EXPECT_FALSE(lv::LoadPerformance(performance, folder.File("absent.LVP").c_str(), context));
  EXPECT_TRUE(show.log.empty()) << "captures and samplers are left running";
  EXPECT_EQ(performance.banks.Count(), 1);
  EXPECT_NE(performance.currentBank, nullptr);
  EXPECT_STREQ(performance.name.CStr(), "old.LVP");

  WriteFileBytes(path, Bytes().Section("BNKS", Banks({8})).data);
  EXPECT_TRUE(Load(performance));
  // Only the load that succeeds releases the show's objects, and only once.
  EXPECT_EQ(show.log, std::vector<std::string>{"release"});
  EXPECT_EQ(performance.FindBank(3), nullptr);
  // The old bank 3 is gone, and the file's only bank, 8, is current.
  EXPECT_EQ(performance.currentBankNumber, 8);
}

}  // namespace
}  // namespace lvtest
