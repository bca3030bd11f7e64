/*
 * Tests for RenderController, which runs a Performer through capture playback and renders it into
 * AVI files. A performance's three notes each paint one colour into a shared Screen. FakeGrabber
 * turns that colour into BGRX pixels, with fixed right-half and bottom-row colours, then clears
 * the screen, so each frame reads back as the note that played in it. Fake prompts and a fake
 * compressor chooser answer the dialogs. RunPass stands in for the render thread, and
 * StopRenderFile for the main dialog's answer to the posted end message. DecodeFrames reads each
 * written file back through media::OpenVideoStream and checks every row.
 */
#include "render/render_controller.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "../capture/capture_test_support.h"
#include "ffmpeg_decode.h"
#include "performance/performance.h"
#include "performer/message_window.h"
#include "performer/performer.h"
#include "platform/media/video_stream_reader.h"
#include "recording_window.h"
#include "render/compressor_chooser.h"
#include "render/frame_grabber.h"
#include "render/render_prompts.h"
#include "refusing_folders.h"
#include "test_plug.h"
#include "test_show.h"

namespace lvtest {
namespace {

// DecodeFrames snaps lossy colours onto this, kRed, kGreen and kBlack, so these are the only
// colours a frame list can hold.
constexpr Rgb kBlue{30, 40, 210};
// What the right half and the bottom rows of every frame show, so that a
// flipped, mirrored or sheared frame reads back wrong.
constexpr Rgb kRightHalf{250, 250, 120};
constexpr Rgb kBottomRows{120, 0, 160};

// The back buffer as the patches leave it: one colour.
struct Screen {
  // ColourPatch overwrites this during a pass and FakeGrabber resets it to black after each copy,
  // so a frame in which no note rendered reads back black.
  Rgb colour = kBlack;
};

// Paints its colour when it renders.
class ColourPatch : public TestPlug {
 public:
  // The Screen is shared, not owned; when several patches render in one pass, the last assignment
  // decides the frame's colour.
  ColourPatch(Screen* screen, Rgb colour) : TestPlug(nullptr, "colour"), screen_(screen), colour_(colour) {}
  void Render(uint32_t) override { screen_->colour = colour_; }

 private:
  Screen* screen_;
  Rgb colour_;
};

// The bottom two rows win over the right half; for 64 x 48, (40,47) gives kBottomRows, (40,10)
// kRightHalf (x >= 32) and (10,10) the screen colour.
Rgb Expected(const Rgb& screen, int x, int y, int width, int height) {
  if (y >= height - 2) return kBottomRows;
  if (x >= width / 2) return kRightHalf;
  return screen;
}

class FakeGrabber : public lv::FrameGrabber {
 public:
  explicit FakeGrabber(Screen* screen) : screen_(screen) {}
  // Rows start pitch bytes apart and each pixel is B, G, R, 0, the layout that DecodeFrames' at()
  // reads back; copies counts every call, including one that fails.
  lv::FrameGrab CopyBackBuffer(uint8_t* pixels, int width, int height, int pitch) override {
    ++copies;
    // On the failing call nothing is written and the screen is not cleared.
    if (copies == failAt) return failure;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        const Rgb c = Expected(screen_->colour, x, y, width, height);
        uint8_t* p = pixels + static_cast<size_t>(y) * pitch + x * 4;
        p[0] = c.b;
        p[1] = c.g;
        p[2] = c.r;
        p[3] = 0;
      }
    screen_->colour = kBlack;  // the next frame starts cleared
    return lv::FrameGrab::Copied;
  }
  // Tests expect exactly one release per render, whether it ends normally, by a failed copy or by
  // a stop.
  void ReleaseCopies() override { ++releases; }

  int copies = 0;
  int releases = 0;
  // Since copies starts at 0 and only grows, -1 never matches, so by default no copy fails.
  int failAt = -1;
  lv::FrameGrab failure = lv::FrameGrab::ReadBackFailed;

 private:
  Screen* screen_;
};

class FakePrompts : public lv::RenderPrompts {
 public:
  // Records the dialog title and returns the preset answer; nullopt stands for a cancelled dialog.
  std::optional<std::string> OpenFile(const lv::FileDialogRequest& request) override {
    opened.push_back(request.title);
    return openAnswer;
  }
  std::optional<std::string> SaveFile(const lv::FileDialogRequest& request) override {
    saved.push_back(request.title);
    return saveAnswer;
  }
  // Text and caption are joined with " | " so each shown error compares as one string.
  void ShowError(const std::string& text, const std::string& caption) override {
    errors.push_back(text + " | " + caption);
  }

  std::optional<std::string> openAnswer;
  std::optional<std::string> saveAnswer;
  std::vector<std::string> opened;
  std::vector<std::string> saved;
  std::vector<std::string> errors;
};

class FakeChooser : public lv::CompressorChooser {
 public:
  std::optional<media::CompressorChoice> ChooseCompressor() override {
    ++asked;
    return answer;
  }
  // A default-constructed choice lets renders proceed without a test setting it; nullopt stands
  // for cancelling the chooser.
  std::optional<media::CompressorChoice> answer = media::CompressorChoice{};
  int asked = 0;
};

constexpr uint8_t kBlueNote = 64;

class RenderControllerTest : public ::testing::Test {
 protected:
  // The previous performance goes into replaced and is deleted when the function returns, after
  // SetPerformance has taken the new one; a failed ASSERT here leaves only this helper.
  void MakePerformance(int width, int height) {
    auto* performance = new lv::Performance;  // the Performer deletes the one it has at the end
    performance->width = width;
    performance->height = height;
    performance->channelMask = 1;
    lv::Bank* bank = performance->CreateBank(0);
    bank->slots[kRedNote].patch = std::make_unique<ColourPatch>(&screen, kRed);
    bank->slots[kGreenNote].patch = std::make_unique<ColourPatch>(&screen, kGreen);
    bank->slots[kBlueNote].patch = std::make_unique<ColourPatch>(&screen, kBlue);
    performance->SelectBank(0);
    std::unique_ptr<lv::Performance> replaced(performer.GetPerformance());
    ASSERT_TRUE(performer.SetPerformance(performance));
    performer.SetChannelMask(1);
  }

  // Performer and controller share one FakeAudio so tests can count its closes and reopens; the
  // show is saved and the answers preset so that a bare RenderCaptureFile opens show.midicap and
  // writes out.avi.
  void SetUp() override {
    performer.SetMainDialog(&mainDialog);
    performer.SetAudioInput(&audio);
    performer.SetCaptureAudio(&audio);
    performer.SetState(lv::Live);
    controller.SetFrameGrabber(&grabber);
    controller.SetCaptureAudio(&audio);
    MakePerformance(64, 48);
    TestShow().Save(capturePath);
    prompts.openAnswer = capturePath;
    prompts.saveAnswer = target;
  }

  bool Ended() {
    const auto posted = mainDialog.Posted();
    return std::count_if(posted.begin(), posted.end(),
                         [](const PostedMessage& m) { return m.message == lv::kPlaybackEndMessage; }) > 0;
  }
  // Unlike Ended, this counts, so tests can check that the end is posted exactly once.
  int EndCount() {
    int count = 0;
    for (const PostedMessage& m : mainDialog.Posted()) count += m.message == lv::kPlaybackEndMessage;
    return count;
  }

  // The render thread's passes until the end is reported, then the main
  // dialog's stop.
  void RenderToTheEnd() {
    // The 200-pass cap makes a render that never ends fail the assertion instead of looping.
    for (int pass = 0; pass < 200 && !Ended(); ++pass) performer.RunPass();
    ASSERT_TRUE(Ended());
    controller.StopRenderFile();
  }

  // Every frame of the file, as the colour of its top-left quadrant; checks
  // the rest of each frame on the way.
  std::vector<Rgb> DecodeFrames(const std::filesystem::path& path, int tolerance = 0) {
    std::string error;
    auto reader = media::OpenVideoStream(path, &error);
    EXPECT_TRUE(reader) << error;
    if (!reader) return {};
    const media::VideoStreamInfo& info = reader->Info();
    const int width = info.width;
    const int height = info.height;
    // Four bytes per pixel with rows width * 4 apart, the pitch given to ReadFrame.
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4);
    std::vector<Rgb> frames;
    for (int64_t i = 0; i < info.frameCount; ++i) {
      EXPECT_TRUE(reader->ReadFrame(i, pixels.data(), width * 4));
      auto at = [&](int x, int y) {
        const uint8_t* p = pixels.data() + (static_cast<size_t>(y) * width + x) * 4;
        return Rgb{p[2], p[1], p[0]};
      };
      auto near = [&](const Rgb& a, const Rgb& b) {
        return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
               std::abs(a.b - b.b) <= tolerance;
      };
      // A quarter of the width and height lies in the left half and above the bottom rows for
      // every tested size; for 1366 x 12 that is (341,3), left of 683 and above row 10.
      Rgb screenColour = at(width / 4, height / 4);
      // A lossy codec's colour counts as the show colour it is near.
      for (const Rgb& known : {kBlack, kRed, kGreen, kBlue})
        if (near(screenColour, known)) screenColour = known;
      // Every row, at both ends of each half: shearing moves row starts.
      for (int y = 0; y < height; ++y)
        for (int x : {0, width / 2 - 1, width / 2, width - 1}) {
          // With tolerance 0 every sampled point must match exactly; otherwise points within 4 of
          // an edge, within 8 columns of the middle, or in the last four rows are skipped.
          if (tolerance > 0 && (y >= height - 4 || std::abs(x - width / 2) < 8 || x < 4 || x >= width - 4))
            continue;  // lossy codecs blur edges
          const Rgb want = Expected(screenColour, x, y, width, height);
          EXPECT_TRUE(near(at(x, y), want)) << "frame " << i << " at " << x << "," << y;
        }
      frames.push_back(screenColour);
    }
    return frames;
  }

  // Members initialise in declaration order: folder comes before the paths built from it, and
  // controller comes last because it keeps performer, prompts and chooser.
  ScratchFolder folder;
  const std::string capturePath = folder / "show.midicap";
  const std::string target = folder / "out.avi";
  Screen screen;
  FakeAudio audio;
  lv::Performer performer;
  RecordingWindow mainDialog;
  FakeGrabber grabber{&screen};
  FakePrompts prompts;
  FakeChooser chooser;
  lv::RenderController controller{performer, prompts, chooser};
};

TEST_F(RenderControllerTest, ACaptureRendersFrameByFrameIntoOneFileWithTheChosenName) {
  struct Case {
    std::string encoder;
    int width;
    int height;
    int tolerance;
  };
  // Rows of 854 and 1366 three-byte pixels are 2562 and 4098 bytes, neither a multiple of 4;
  // DecodeFrames checks both ends of each half on every row, so a shift in row starts fails.
  std::vector<Case> cases = {{"rawvideo", 854, 20, 0}, {"rawvideo", 1366, 12, 0}};
  if (media::FindVideoEncoder("ffv1")) cases.push_back({"ffv1", 854, 20, 0});
  // Optional encoders run only where FindVideoEncoder has them; mjpeg is lossy, hence its
  // tolerance of 24.
  if (media::FindVideoEncoder("mjpeg")) cases.push_back({"mjpeg", 320, 240, 24});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.encoder + " " + std::to_string(c.width));
    MakePerformance(c.width, c.height);
    chooser.answer = media::CompressorChoice{c.encoder};
    mainDialog.Clear();
    controller.RenderCaptureFile();
    ASSERT_TRUE(prompts.errors.empty()) << prompts.errors[0];
    EXPECT_EQ(performer.State(), lv::PlayingCapture);
    RenderToTheEnd();

    EXPECT_EQ(EndCount(), 1);
    EXPECT_EQ(performer.State(), lv::Live);
    EXPECT_EQ(performer.GetCaptureFile(), nullptr);
    EXPECT_EQ(performer.ActiveNoteCount(), 0);
    EXPECT_EQ(folder.Names(), (std::vector<std::string>{"out.avi", "show.midicap"}));

    std::string error;
    auto reader = media::OpenVideoStream(target, &error);
    ASSERT_TRUE(reader) << error;
    EXPECT_EQ(reader->Info().width, c.width);
    EXPECT_EQ(reader->Info().height, c.height);
    // Cross-multiplied to stay in integers; since 2997 and 100 share no factor, only a rate of
    // exactly 2997/100 passes, and 30000/1001 fails (3000000 against 2999997).
    EXPECT_EQ(reader->Info().frameRate.num * 100, reader->Info().frameRate.den * 2997);
    EXPECT_EQ(DecodeFrames(target, c.tolerance), kShowFrames);
  }
  // Each case's render closes the audio once, reopens it once and releases the copies once.
  EXPECT_EQ(audio.closes, static_cast<int>(cases.size()));
  EXPECT_EQ(audio.reopens, static_cast<int>(cases.size()));
  EXPECT_EQ(grabber.releases, static_cast<int>(cases.size()));
  EXPECT_EQ(prompts.opened[0], "Choose MIDI capture file to render");
  EXPECT_EQ(prompts.saved[0], "Choose AVI file to save");
}

TEST_F(RenderControllerTest, ARenderCrossingThePartLimitTwiceLeavesThreeNumberedParts) {
  // Uncompressed 64 x 48 frames are 9216 bytes: a part closes after its
  // fourth frame.
  controller.SetPartBytes(9216 * 3 + 4608);
  // The stale part, not even a video, must be replaced: the names stay three and out_000.avi must
  // decode to the new frames.
  CaptureBytes{}.Event(Message(0xF8), 0).Save(folder / "out_000.avi");  // left from an earlier render
  controller.RenderCaptureFile();
  RenderToTheEnd();

  EXPECT_EQ(folder.Names(), (std::vector<std::string>{"out_000.avi", "out_001.avi", "out_002.avi", "show.midicap"}));
  std::vector<Rgb> frames;
  std::vector<size_t> counts;
  for (const char* part : {"out_000.avi", "out_001.avi", "out_002.avi"}) {
    const std::vector<Rgb> partFrames = DecodeFrames(folder / part);
    counts.push_back(partFrames.size());
    frames.insert(frames.end(), partFrames.begin(), partFrames.end());
  }
  // With a limit of 32256 bytes, four 9216-byte frames fill a part, so the show's ten frames split
  // 4, 4, 2.
  EXPECT_EQ(counts, (std::vector<size_t>{4, 4, 2}));
  EXPECT_EQ(frames, kShowFrames);
  EXPECT_EQ(controller.PartCount(), 0);
}

TEST_F(RenderControllerTest, CancellingADialogLeavesNothingRunning) {
  const struct {
    const char* name;
    bool open, save, compressor;
    // The chooser is asked only after both file dialogs have answered, so cancelling either file
    // dialog leaves asked at 0.
    int asked;
  } cases[] = {
      {"capture file", false, true, true, 0},
      {"target file", true, false, true, 0},
      {"compressor", true, true, false, 1},
  };
  for (const auto& c : cases) {
    prompts.openAnswer = c.open ? std::optional<std::string>(capturePath) : std::nullopt;
    prompts.saveAnswer = c.save ? std::optional<std::string>(target) : std::nullopt;
    chooser.answer = c.compressor ? std::optional<media::CompressorChoice>(media::CompressorChoice{}) : std::nullopt;
    chooser.asked = 0;
    controller.RenderCaptureFile();
    EXPECT_EQ(chooser.asked, c.asked) << c.name;
    EXPECT_EQ(performer.State(), lv::Live) << c.name;
    EXPECT_EQ(performer.GetCaptureFile(), nullptr) << c.name;
    EXPECT_FALSE(controller.Active()) << c.name;
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"show.midicap"}) << c.name;
  }
  EXPECT_TRUE(prompts.errors.empty());
  // Nothing was started, so the audio was never closed.
  EXPECT_EQ(audio.closes, 0);
}

TEST_F(RenderControllerTest, WithoutAPerformanceNoFileIsAskedFor) {
  std::unique_ptr<lv::Performance> gone(performer.GetPerformance());
  ASSERT_TRUE(performer.SetPerformance(nullptr));
  controller.RenderCaptureFile();
  controller.PlayCaptureFile();
  EXPECT_TRUE(prompts.opened.empty());
  EXPECT_TRUE(prompts.saved.empty());
}

TEST_F(RenderControllerTest, FailuresToStartShowTheirMessageAndLeaveNoFile) {
  const struct {
    const char* name;
    std::string capture;
    std::string target;
    bool play;
    const char* error;
  } cases[] = {
      {"target folder missing", capturePath, folder / "no" / "out.avi", false,
       "There was a problem creating the target AVI file. | Recording error"},
      {"capture file gone", folder / "gone.midicap", target, false,
       "There was a problem initiating playback mode. | Recording error"},
      {"play a file gone", folder / "gone.midicap", target, true,
       "There was a problem initiating playback mode. | Playback error"},
  };
  for (const auto& c : cases) {
    prompts.openAnswer = c.capture;
    prompts.saveAnswer = c.target;
    prompts.errors.clear();
    if (c.play)
      controller.PlayCaptureFile();
    else
      controller.RenderCaptureFile();
    EXPECT_EQ(prompts.errors, std::vector<std::string>{c.error}) << c.name;
    EXPECT_EQ(performer.State(), lv::Live) << c.name;
    EXPECT_FALSE(controller.Active()) << c.name;
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"show.midicap"}) << c.name;
  }
}

TEST_F(RenderControllerTest, ANextPartThatCannotBeCreatedEndsTheRenderAndIsReportedByTheStop) {
  controller.SetPartBytes(9216 * 3 + 4608);
  // The second part's name, 4 characters longer than the first's, is one
  // the file system cannot hold.
  const std::string stem(255 - std::string(".partial.avi").size(), 'x');
  prompts.saveAnswer = (folder / (stem + ".avi")).string();
  controller.RenderCaptureFile();
  // Eight passes run, but the failure to open the second part ends the render after the first
  // part's four frames.
  for (int pass = 0; pass < 8; ++pass) performer.RunPass();
  EXPECT_EQ(EndCount(), 1);
  // The failure is held until StopRenderFile runs on the main thread, which shows it once.
  EXPECT_TRUE(prompts.errors.empty()) << "shown from the render thread";
  EXPECT_EQ(grabber.copies, 4);  // frames after the failure are not captured

  controller.StopRenderFile();
  controller.StopRenderFile();  // the end is reported once, but a second stop changes nothing
  EXPECT_EQ(prompts.errors,
            std::vector<std::string>{"There was a problem creating the target AVI file. | Recording error"});
  EXPECT_EQ(audio.reopens, 1);
  EXPECT_EQ(DecodeFrames(folder / (stem + "_000.avi")).size(), 4u);
  // The unnumbered name is not left behind; the four frames survive only as the _000 part.
  EXPECT_FALSE(std::filesystem::exists(folder / (stem + ".avi")));
}

// A render onto a small disk that fills: every frame written before is kept
// at the part's name, FFmpeg decodes each of them, and the stop says after
// which frame the disk filled and where the frames are. Rendered whole, one
// part or split into parts of four frames, the disk fills in the first part
// or in a later one.
TEST_F(RenderControllerTest, ARenderThatFillsTheDiskKeepsEveryFrameWrittenAndSaysWhere) {
  // 9216 bytes a frame, so the split cases close a part after four frames, as in the part-limit
  // test.
  constexpr int64_t kFrameBytes = 64 * 48 * 3;
  const struct {
    const char* name;
    int64_t partBytes;
    size_t leave;  // bytes left free for the render
    std::vector<std::string> files;
  } cases[] = {
      {"one part", lv::RenderController::kPartBytes, 160 << 10, {"Rendu été.avi"}},
      {"the first of its parts", kFrameBytes * 3 + 4608, 100 << 10, {"Rendu été.avi"}},
      {"a later part", kFrameBytes * 3 + 4608, 200 << 10,
       {"Rendu été_000.avi", "Rendu été_001.avi", "Rendu été_002.avi"}},
  };
  // The note plays for three seconds: 90 frames, far more than fit.
  CaptureBytes{}.Event(Message(0x90, kRedNote, 100), 0).Event(Message(0xF8), 3000).Save(capturePath);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SmallTmpfs disk(1 << 20);
    LV_NEED_SMALL_DISK(disk);
    disk.FillLeaving(c.leave);
    prompts.saveAnswer = disk / "Rendu été.avi";
    prompts.errors.clear();
    mainDialog.Clear();
    controller.SetPartBytes(c.partBytes);
    controller.RenderCaptureFile();
    ASSERT_TRUE(controller.Active());
    RenderToTheEnd();
    EXPECT_EQ(performer.State(), lv::Live);

    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(disk / ""))
      if (entry.path().filename() != "filler") names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, c.files) << "a part lost, or a .partial left behind";

    int frames = 0;
    for (const std::string& name : names) {
      const DecodedVideo video = DecodeEveryFrame(disk / name);
      EXPECT_EQ(video.error, "") << name;
      EXPECT_EQ(video.width, 64);
      EXPECT_EQ(video.height, 48);
      // The frame count of the DecodeEveryFrame pass and of DecodeFrames must agree, so no part
      // has a frame that only one reader sees.
      EXPECT_EQ(DecodeFrames(disk / name).size(), size_t(video.Frames())) << name;
      frames += video.Frames();
    }
    EXPECT_GT(frames, 0);
    // Fewer than the 90 frames the note plays, because the disk filled first.
    EXPECT_LT(frames, 90);
    // One file is quoted alone; several are given as the first quoted, then "to", then the last
    // quoted.
    const std::string where = names.size() == 1 ? "\"" + (disk / names[0]).string() + "\""
                                                : "\"" + (disk / names.front()).string() + "\" to \"" +
                                                      (disk / names.back()).string() + "\"";
    EXPECT_EQ(prompts.errors, std::vector<std::string>{"The disk filled after frame " + std::to_string(frames) +
                                                       ": the frames up to it were kept in " + where +
                                                       ". | Recording error"});
  }
}

TEST_F(RenderControllerTest, AFrameThatCannotBeCopiedEndsTheRenderKeepingTheFramesBefore) {
  // The fourth copy fails, so three red frames are kept; the failure ends the render without a
  // message, and the copies are still released once.
  grabber.failAt = 4;
  controller.RenderCaptureFile();
  RenderToTheEnd();
  EXPECT_EQ(EndCount(), 1);
  EXPECT_TRUE(prompts.errors.empty());
  EXPECT_EQ(DecodeFrames(target), (std::vector<Rgb>{kRed, kRed, kRed}));
  EXPECT_EQ(grabber.releases, 1);
}

// Worked clocks: frame 3 is (int)(3000 / 29.97) = 100, so a last event at 100 ms ends after 4
// frames, one at 101 ms waits for frame 4's 133 ms and gives 5, and frame 126's 4204 ms is the
// first to reach 4200 (frame 125 is 4170), giving 127.
TEST_F(RenderControllerTest, AStopLongAfterTheEndLeavesExactlyTheFramesUpToTheLastEvent) {
  // Frame n shows the clock (int)(n * 1000 / 29.97) ms after the first event;
  // the file ends in the frame whose clock reaches the last event, the
  // render's last. The main dialog answers the end 100 passes late.
  const uint32_t base = 5000;
  const struct {
    const char* name;
    CaptureBytes capture;
    size_t frames;
    const std::vector<Rgb>* colours = nullptr;  // what they show, where known
  } cases[] = {
      {"the test show", TestShow(), kShowFrames.size(), &kShowFrames},
      // The last event at 4.2 s is reached by frame 126's clock, 4204 ms; the
      // spectra recorded after it add no frame.
      {"4.2 s with spectra after the last event",
       CaptureBytes{}.Event(Message(0x90, kRedNote, 100), base).Event(Message(0x80, kRedNote, 0), base + 4200)
           .Spectrum(0.25f).Spectrum(0.5f).Spectrum(0.75f),
       127},
      {"the last event on frame 3's clock, 100 ms",
       CaptureBytes{}.Event(Message(0x90, kRedNote, 100), base).Event(Message(0xF8), base + 100), 4},
      {"the last event a millisecond later", CaptureBytes{}.Event(Message(0xF8), base).Event(Message(0xF8), base + 101),
       5},
      {"a last record cut short",
       CaptureBytes{}.Event(Message(0xF8), base).Event(Message(0xF8), base + 100).Raw({lv::kCaptureEventRecord, 0x90, 60}),
       4},
      {"no event at all", CaptureBytes{}.Spectrum(0.5f), 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.capture.Save(capturePath);
    mainDialog.Clear();
    const int copiesBefore = grabber.copies;
    controller.RenderCaptureFile();
    ASSERT_EQ(performer.State(), lv::PlayingCapture);
    int pass = 0;
    for (; pass < 1000 && !Ended(); ++pass) performer.RunPass();
    ASSERT_TRUE(Ended());
    // The pass count equals the frame count: the end is found in the pass that captures the last
    // frame.
    EXPECT_EQ(static_cast<size_t>(pass), c.frames) << "the end is met in the last event's pass";
    // None of these late passes is captured: copies still equals the frame count afterwards.
    for (int late = 0; late < 100; ++late) performer.RunPass();
    controller.StopRenderFile();

    EXPECT_EQ(EndCount(), 1);
    EXPECT_EQ(static_cast<size_t>(grabber.copies - copiesBefore), c.frames);
    const std::vector<Rgb> frames = DecodeFrames(target);
    EXPECT_EQ(frames.size(), c.frames);
    if (c.colours != nullptr) {
      EXPECT_EQ(frames, *c.colours);
    }
  }
}

TEST_F(RenderControllerTest, StoppingDuringARenderClosesTheFileNormally) {
  controller.RenderCaptureFile();
  for (int pass = 0; pass < 5; ++pass) performer.RunPass();
  EXPECT_EQ(performer.ActiveNoteCount(), 2);
  controller.StopRenderFile();  // Esc in the output window
  EXPECT_EQ(performer.State(), lv::Live);
  EXPECT_EQ(performer.ActiveNoteCount(), 0);
  EXPECT_EQ(audio.reopens, 1);
  performer.RunPass();
  // The pass run after the stop captures nothing, so copies stays at the five frames written
  // before it.
  EXPECT_EQ(grabber.copies, 5);
  EXPECT_EQ(DecodeFrames(target), (std::vector<Rgb>{kRed, kRed, kRed, kGreen, kGreen}));
}

TEST_F(RenderControllerTest, PlayingACaptureRunsItAt5994FramesPerSecondWithoutWritingAFile) {
  RecordingWindow notes;
  performer.SetNoteWindow(&notes);
  CaptureBytes{}.Event(Message(0x90, 1, 1), 0).Event(Message(0x90, 2, 1), 16).Event(Message(0x90, 3, 1), 17).Save(
      capturePath);
  controller.PlayCaptureFile();
  ASSERT_TRUE(prompts.errors.empty());
  EXPECT_EQ(performer.State(), lv::PlayingCapture);
  std::vector<size_t> reported;
  for (int pass = 0; pass < 3; ++pass) {
    performer.RunPass();
    reported.push_back(notes.Posted().size());
  }
  // Clocks 0, 16.7, 33.4.
  EXPECT_EQ(reported, (std::vector<size_t>{1, 2, 3}));
  // Playback copies no frame and, as the folder check below shows, writes no file.
  EXPECT_EQ(grabber.copies, 0);
  controller.StopRenderFile();
  EXPECT_EQ(performer.State(), lv::Live);
  EXPECT_EQ(folder.Names(), std::vector<std::string>{"show.midicap"});
}

}  // namespace
}  // namespace lvtest
