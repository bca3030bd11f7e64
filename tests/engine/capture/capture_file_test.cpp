/*
 * Checks the performer's capture files in both directions. Recording writes each MIDI event as a
 * nine-byte record stamped with the performer's clock, and a spectrum record after each pass. It
 * writes into a partial file that takes the chosen name only at the stop. Playback delivers each
 * event in the first pass whose frame clock, counted from the first event at the given frame rate,
 * has reached it; it loads the spectra read before that pass's first future event and posts one
 * end message. The fixture gives the performer a settable clock, fake audio and two windows that
 * record what is posted to them.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "capture/capture_recording.h"
#include "capture_test_support.h"
#include "performer/message_window.h"
#include "performer/performer.h"
#include "recording_window.h"

namespace lvtest {
namespace {

// Shared by every test in this file, so SetUp sets it back to 0; the performer stamps recorded
// events with whatever a test stores here.
std::atomic<uint32_t> clockMs{0};
uint32_t TestClock() { return clockMs.load(); }

class CaptureFileTest : public ::testing::Test {
 protected:
  // The clock is reset because it outlives each test, and the state is set to Live because
  // recording refuses any other state.
  void SetUp() override {
    clockMs = 0;
    performer.SetNoteWindow(&noteWindow);
    performer.SetMainDialog(&mainDialog);
    performer.SetAudioInput(&audio);
    performer.SetCaptureAudio(&audio);
    performer.SetChannelMask(0xFFFF);
    performer.SetState(lv::Live);
  }
  // Closes a file that an assertion left open, so the next test starts with none.
  void TearDown() override { performer.CloseCaptureFile(); }

  // Plays `file` at `fps` for `passes` passes; returns, for each note-on
  // reported, the pass it was delivered in, by note number order of arrival.
  std::vector<int> PlayNotes(const CaptureBytes& file, float fps, int passes) {
    file.Save(folder / "play.midicap");
    EXPECT_TRUE(performer.StartPlayback(folder / "play.midicap", fps, nullptr, nullptr));
    std::vector<int> deliveredIn;
    for (int pass = 0; pass < passes; ++pass) {
      performer.RunPass();
      for (const PostedMessage& posted : noteWindow.Posted())
        if (posted.message == lv::kNoteOnMessage) deliveredIn.push_back(pass);
      // Posts are cleared after each pass, so each note-on counts once, in the pass that delivered
      // it: two notes in pass 0 and one in pass 2 give {0, 0, 2}.
      noteWindow.Clear();
    }
    return deliveredIn;
  }

  // Keeps only the end-of-playback posts to the main dialog, so a test can count them apart from
  // other messages.
  std::vector<PostedMessage> EndMessages() {
    std::vector<PostedMessage> ends;
    for (const PostedMessage& posted : mainDialog.Posted())
      if (posted.message == lv::kPlaybackEndMessage) ends.push_back(posted);
    return ends;
  }

  ScratchFolder folder;
  lv::Performer performer{&TestClock};
  RecordingWindow noteWindow;
  RecordingWindow mainDialog;
  FakeAudio audio;
};

TEST_F(CaptureFileTest, ARecordingHoldsEventsStampedOnOneClockAndASpectrumAfterEachFrame) {
  const auto target = folder / "show.midicap";
  // This file must survive until the stop, because the recording writes elsewhere until then.
  CaptureBytes{}.Event(Message(0xF8), 1).Save(target);  // an earlier recording

  clockMs = 1000;
  ASSERT_EQ(lv::StartCaptureRecording(performer, target), lv::RecordStart::Started);
  EXPECT_EQ(performer.State(), lv::Recording);
  // Driver stamps start at 0 when the input opens; the file takes the
  // system clock instead so keyboard and device events share one clock.
  performer.PushMidi({Message(0x90, 60, 100), 3});
  clockMs = 1040;
  // The driver stamp 0xFFFFFFF0 is dropped: the event is recorded at the clock's 1040, the bytes
  // 0x10 0x04 below.
  performer.PushMidi({Message(0xB1, 7, 99), 0xFFFFFFF0});
  audio.Fill(0.25f);
  performer.RunPass();
  EXPECT_EQ(ReadBytes(target), CaptureBytes{}.Event(Message(0xF8), 1).bytes) << "replaced before the stop";

  EXPECT_TRUE(lv::StopCaptureRecording(performer).Whole());
  EXPECT_EQ(performer.State(), lv::Live);
  // After the stop nothing more reaches the file: this clock event is absent from the expected
  // bytes.
  performer.PushMidi({Message(0xF8), 2000});
  performer.RunPass();

  // Each event record is the 0x01 tag, then the message in four bytes and the stamp in four, both
  // little-endian: 0x03E8 is 1000 and 0x0410 is 1040, the clock at each push.
  const std::vector<uint8_t> expected = CaptureBytes{}
                                            .Raw({0x01, 0x90, 0x3C, 0x64, 0x00, 0xE8, 0x03, 0x00, 0x00})
                                            .Raw({0x01, 0xB1, 0x07, 0x63, 0x00, 0x10, 0x04, 0x00, 0x00})
                                            .Spectrum(0.25f)
                                            .bytes;
  EXPECT_EQ(ReadBytes(target), expected);
  // Index 18 is the spectrum's tag after two nine-byte events, so bytes 19 to 22 hold its first
  // value.
  EXPECT_EQ(expected[9 + 9 + 1], 0x00);  // 0.25f = 0x3E800000, little-endian
  EXPECT_EQ(expected[9 + 9 + 4], 0x3E);
  // No partial file is left beside the target.
  EXPECT_EQ(folder.Names(), std::vector<std::string>{"show.midicap"});
}

// A recording in progress carries a name the capture dialogs list, so what a
// killed program recorded is found beside the chosen name; the next recording
// to that name leaves it alone.
TEST_F(CaptureFileTest, ARecordingInProgressIsListedAndWhatAKilledOneLeftIsKept) {
  const auto target = folder / "show.midicap";
  // An event followed by a spectrum record cut off after one byte, as a killed recording leaves
  // its file.
  const CaptureBytes leftOver = CaptureBytes{}.Event(Message(0x90, 60, 100), 5).Raw({0x02, 0x00});
  leftOver.Save(folder / "show.partial.midicap");

  ASSERT_EQ(lv::StartCaptureRecording(performer, target), lv::RecordStart::Started);
  // The leftover holds the partial name, so the new recording takes the -2 form of it rather than
  // overwrite it.
  EXPECT_EQ(folder.Names(), (std::vector<std::string>{"show.partial-2.midicap", "show.partial.midicap"}));
  performer.PushMidi({Message(0xF8), 0});
  EXPECT_TRUE(lv::StopCaptureRecording(performer).Whole());

  // The stop moved the new partial file to the target; the old partial keeps its bytes.
  EXPECT_EQ(ReadBytes(target), CaptureBytes{}.Event(Message(0xF8), 0).bytes);
  EXPECT_EQ(ReadBytes(folder / "show.partial.midicap"), leftOver.bytes);
  EXPECT_EQ(folder.Names(), (std::vector<std::string>{"show.midicap", "show.partial.midicap"}));
}

TEST_F(CaptureFileTest, RecordingStartsOnlyFromTheLiveStateAndNeedsAFileItCanCreate) {
  // Each non-Live state refuses with NotLive and stays as it was, and no file is made.
  for (lv::PerformerState state : {lv::Halted, lv::NoteSelect, lv::FullScreen, lv::Editing, lv::PlayingCapture}) {
    performer.SetState(state);
    EXPECT_EQ(lv::StartCaptureRecording(performer, folder / "a.midicap"), lv::RecordStart::NotLive) << state;
    EXPECT_EQ(performer.State(), state);
  }
  EXPECT_TRUE(folder.Names().empty());

  performer.SetState(lv::Live);
  // A folder that does not exist makes the file impossible to create: FileError, and the state
  // stays Live.
  EXPECT_EQ(lv::StartCaptureRecording(performer, folder / "missing" / "a.midicap"), lv::RecordStart::FileError);
  EXPECT_EQ(performer.State(), lv::Live);

  // Nor does a recording take the place of a playing file.
  CaptureBytes{}.Event(Message(0xF8), 0).Save(folder / "play.midicap");
  // Playback moves the state to PlayingCapture, so the start below is refused as not Live and the
  // playing file stays open.
  ASSERT_TRUE(performer.StartPlayback(folder / "play.midicap", 29.97f, nullptr, nullptr));
  EXPECT_EQ(lv::StartCaptureRecording(performer, folder / "b.midicap"), lv::RecordStart::NotLive);
  EXPECT_NE(performer.GetCaptureFile(), nullptr);
  EXPECT_FALSE(std::filesystem::exists(folder / "b.midicap"));
}

// One playback case: event times in ms after a base, and the pass each event is expected in.
struct ClockCase {
  const char* name;
  float fps;
  std::vector<uint32_t> times;  // after the first event's, the time base
  std::vector<int> passes;      // where each event is delivered
};

// A pass's clock is its index times 1000 / fps ms after the first event, and an event goes in the
// first pass whose clock is at or past its time. At 29.97 fps the event at 33 plays in pass 1
// (33.4), but 34 waits for pass 2 (66.7).
TEST_F(CaptureFileTest, EventsArriveInTheFirstFrameWhoseClockHasReachedThem) {
  const ClockCase cases[] = {
      // 29.97 fps: clocks 0, 33.4, 66.7, 100.1, 133.5, 166.8, 200.2; never early.
      {"40 ms apart", 29.97f, {0, 40, 80, 120, 160, 200}, {0, 2, 3, 4, 5, 6}},
      {"equal to the clock", 29.97f, {0, 33, 34, 66, 100}, {0, 1, 2, 2, 3}},
      // 25 fps: clocks 0, 40, 80 exactly.
      {"exact steps", 25.0f, {0, 39, 40, 41, 80}, {0, 1, 1, 2, 2}},
  };
  for (const ClockCase& c : cases) {
    CaptureBytes file;
    // A large base shows that only differences from the first event count.
    const uint32_t base = 700000;
    for (size_t i = 0; i < c.times.size(); ++i) file.Event(Message(0x90, static_cast<uint8_t>(i), 100), base + c.times[i]);
    noteWindow.Clear();
    EXPECT_EQ(PlayNotes(file, c.fps, 8), c.passes) << c.name;
    // Playback leaves the performer in PlayingCapture, so each case closes the file and returns to
    // Live before the next.
    performer.CloseCaptureFile();
    performer.SetState(lv::Live);
  }
}

TEST_F(CaptureFileTest, EventsOfOnePassKeepTheirFileOrder) {
  CaptureBytes file;
  for (uint8_t note : {9, 3, 7, 1}) file.Event(Message(0x90, note, 1), 50);
  file.Save(folder / "order.midicap");
  ASSERT_TRUE(performer.StartPlayback(folder / "order.midicap", 29.97f, nullptr, nullptr));
  // All four events share one stamp, so one pass delivers them, in file order rather than note
  // order; each post's lParam carries the note.
  performer.RunPass();
  std::vector<intptr_t> notes;
  for (const PostedMessage& posted : noteWindow.Posted()) notes.push_back(posted.lParam);
  EXPECT_EQ(notes, (std::vector<intptr_t>{9, 3, 7, 1}));
}

TEST_F(CaptureFileTest, AnEventStampedBeforeTheTimeBaseIsDueAtOnce) {
  // A stamp from another clock, far before the first event and far after.
  CaptureBytes file;
  // The time base is 5000: the event at 12 lies before it and is due in pass 0, and 5040 is 40 ms
  // on, which the 25 fps clock reaches in pass 1.
  file.Event(Message(0x90, 1, 1), 5000).Event(Message(0x90, 2, 1), 12).Event(Message(0x90, 3, 1), 5040);
  EXPECT_EQ(PlayNotes(file, 25.0f, 3), (std::vector<int>{0, 0, 1}));
}

TEST_F(CaptureFileTest, StartingPlaybackLoadsTheLeadingSpectraAndClosesTheAudioInput) {
  CaptureBytes{}
      .Spectrum(1.0f)
      .Spectrum(2.0f)
      .Event(Message(0x90, 60, 1), 5000)
      .Spectrum(3.0f)
      .Event(Message(0x90, 61, 1), 5100)
      .Spectrum(4.0f)
      .Save(folder / "s.midicap");

  // A missing file fails without touching the state or the audio input.
  EXPECT_FALSE(performer.StartPlayback(folder / "none.midicap", 29.97f, nullptr, nullptr));
  EXPECT_EQ(performer.State(), lv::Live);
  EXPECT_EQ(audio.closes, 0);

  ASSERT_TRUE(performer.StartPlayback(folder / "s.midicap", 29.97f, nullptr, nullptr));
  EXPECT_EQ(performer.State(), lv::PlayingCapture);
  // Playback takes its spectra from the file, so the input is closed, once.
  EXPECT_EQ(audio.closes, 1);

  std::vector<float> spectrumOfPass;
  std::vector<intptr_t> notesOfPass;
  for (int pass = 0; pass < 5; ++pass) {
    performer.RunPass();
    // One bin is read as the spectrum loaded for this pass.
    spectrumOfPass.push_back(audio.spectrum[1023]);
    intptr_t note = -1;
    for (const PostedMessage& posted : noteWindow.Posted()) note = posted.lParam;
    notesOfPass.push_back(note);
    noteWindow.Clear();
  }
  // The time base is the first event: it plays in pass 0, with the spectrum
  // read last before the frame's first future event.
  EXPECT_EQ(notesOfPass, (std::vector<intptr_t>{60, -1, -1, 61, -1}));
  // Pass 0 plays note 60 at the base 5000 and loads spectra 1, 2 and 3; note 61 at 5100 waits for
  // the 29.97 fps clock's 100.1 ms in pass 3, which also loads spectrum 4.
  EXPECT_EQ(spectrumOfPass, (std::vector<float>{3.0f, 3.0f, 3.0f, 4.0f, 4.0f}));
  // One end message, though the last pass ran after the file was used up.
  EXPECT_EQ(EndMessages().size(), 1u);
}

TEST_F(CaptureFileTest, DamagedSpectrumValuesAreCleanedToTheAnalysersRange) {
  // NaN of either sign, the infinities and negative values load as 0, values above
  // kCaptureSpectrumMax load as that maximum, and in-range values load as stored.
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    float stored, loaded;
  } cases[] = {{std::numeric_limits<float>::quiet_NaN(), 0.0f},
               {-std::numeric_limits<float>::signaling_NaN(), 0.0f},
               {inf, 0.0f},
               {-inf, 0.0f},
               {-1.0f, 0.0f},
               {1e30f, lv::kCaptureSpectrumMax},
               {0.5f, 0.5f},
               {lv::kCaptureSpectrumMax, lv::kCaptureSpectrumMax}};
  // One spectrum record holding the cases in turn, before the first event.
  std::vector<uint8_t> record{lv::kCaptureSpectrumRecord};
  // Value i takes case i mod 8, written as the float's bits in little-endian order.
  for (int i = 0; i < lv::kCaptureSpectrumValues; ++i) {
    uint32_t bits;
    std::memcpy(&bits, &cases[size_t(i) % std::size(cases)].stored, 4);
    for (int b = 0; b < 4; ++b) record.push_back(static_cast<uint8_t>(bits >> (8 * b)));
  }
  CaptureBytes{}.Raw(record).Event(Message(0x90, 60, 1), 0).Save(folder / "nan.midicap");

  // A value the load skipped would still read 7.
  audio.Fill(7.0f);
  ASSERT_TRUE(performer.StartPlayback(folder / "nan.midicap", 30.0f, nullptr, nullptr));
  performer.RunPass();
  for (int i = 0; i < lv::kCaptureSpectrumValues; ++i)
    ASSERT_EQ(audio.spectrum[size_t(i)], cases[size_t(i) % std::size(cases)].loaded) << "value " << i;
}

TEST_F(CaptureFileTest, TheEndOfTheFileOrAShortRecordIsReportedOnce) {
  const struct {
    const char* name;
    CaptureBytes file;
    // The notes the file delivers before its end: a cut-short record ends the file, so the whole
    // event before it plays and the cut one does not.
    int notes;
  } cases[] = {
      {"empty", CaptureBytes{}, 0},
      {"spectra only", CaptureBytes{}.Spectrum(1.0f), 0},
      {"short event", CaptureBytes{}.Event(Message(0x90, 1, 1), 10).Raw({0x01, 0x90, 0x02, 0x01, 0x00, 0x00}), 1},
      {"short spectrum", CaptureBytes{}.Event(Message(0x90, 1, 1), 10).Raw({0x02, 0x00, 0x00}), 1},
      {"only a short event", CaptureBytes{}.Raw({0x01, 0x90, 0x02}), 0},
  };
  for (const auto& c : cases) {
    mainDialog.Clear();
    noteWindow.Clear();
    audio.Fill(7.0f);
    c.file.Save(folder / "end.midicap");
    ASSERT_TRUE(performer.StartPlayback(folder / "end.midicap", 29.97f, nullptr, nullptr)) << c.name;
    // More passes than the file lasts, to show the end is posted only once, with both parameters
    // 0.
    for (int pass = 0; pass < 4; ++pass) performer.RunPass();
    EXPECT_EQ(EndMessages(), (std::vector<PostedMessage>{{lv::kPlaybackEndMessage, 0, 0}})) << c.name;
    EXPECT_EQ(static_cast<int>(noteWindow.Posted().size()), c.notes) << c.name;
    // Reaching the end does not take the performer out of PlayingCapture.
    EXPECT_EQ(performer.State(), lv::PlayingCapture) << c.name;
    if (std::string(c.name) == "short spectrum") {
      EXPECT_EQ(audio.spectrum[0], 7.0f) << "half a spectrum was loaded";
    }
    performer.CloseCaptureFile();
    performer.SetState(lv::Live);
  }
}

TEST_F(CaptureFileTest, MoreEventsThanTheRingHoldsGoOnInTheNextPassInOrder) {
  CaptureBytes file;
  // All 1500 events share stamp 0, so all are due in the first pass. That pass delivers kRingSize
  // - 1 of them and the next pass the rest, and the note in each lParam, i mod 128, shows the
  // order held across the two.
  const int count = 1500;
  for (int i = 0; i < count; ++i) file.Event(Message(0x90, static_cast<uint8_t>(i % 128), 1), 0);
  file.Save(folder / "many.midicap");
  ASSERT_TRUE(performer.StartPlayback(folder / "many.midicap", 29.97f, nullptr, nullptr));

  performer.RunPass();
  EXPECT_EQ(noteWindow.Posted().size(), static_cast<size_t>(lv::Performer::kRingSize - 1));
  performer.RunPass();
  const std::vector<PostedMessage> posted = noteWindow.Posted();
  ASSERT_EQ(posted.size(), static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) ASSERT_EQ(posted[static_cast<size_t>(i)].lParam, i % 128) << i;
  EXPECT_EQ(EndMessages().size(), 1u);  // the second pass also met the end
}

}  // namespace
}  // namespace lvtest
