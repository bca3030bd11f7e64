// Shutdown with a MIDI input whose close stalls (a JACK server hung in its
// client removal): the input stops delivering first, the settings, a
// recording in progress and a render in progress are finished before the
// close is tried, and the exit watch ends the program while the close hangs.
// What the files hold is read at the moment the watch ends the program.
#include "program_lifecycle_fixture.h"

#include <filesystem>
#include <thread>

#include "../capture/capture_test_support.h"
#include "app/exit_watch.h"
#include "capture/capture_recording.h"
#include "platform/media/video_stream_reader.h"
#include "render/render_controller.h"
#include "render_fakes.h"
#include "wait_until.h"

// The Mesa driver synchronises its own threads in ways ThreadSanitizer cannot
// see (it is not built with it): its reports from inside the driver are not
// about our code.
extern "C" const char* __tsan_default_suppressions() { return "race:swrast_dri.so\n"; }

namespace {
using namespace lvtest;

constexpr uint8_t kNote = 60;

// Closing the port hangs until the test lets it go.
struct StallingPort final : midi::InputPort {
  StallingPort(std::atomic<bool>& closing, std::atomic<bool>& release) : closing_(closing), release_(release) {}
  ~StallingPort() override {
    sys::Log("midi: closing");
    closing_ = true;
    while (!release_) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    sys::Log("midi: closed");
  }
  void Start() override { sys::Log("midi: started"); }
  void Stop() override { sys::Log("midi: stopped"); }

  std::atomic<bool>& closing_;
  std::atomic<bool>& release_;
};

struct StallingDevice final : midi::InputSystem {
  StallingDevice(std::atomic<bool>& closing, std::atomic<bool>& release) : closing_(closing), release_(release) {}
  std::vector<std::string> DeviceNames() override { return {"Keys"}; }
  std::unique_ptr<midi::InputPort> Open(int, midi::ShortMessageHandler, std::string*) override {
    return std::make_unique<StallingPort>(closing_, release_);
  }
  std::unique_ptr<midi::InputPort> OpenByName(const std::string&, midi::ShortMessageHandler, std::string*) override {
    return nullptr;
  }
  std::atomic<bool>& closing_;
  std::atomic<bool>& release_;
};

// The program's pieces, as the lifecycle fixture has them, with the stalling
// MIDI input; one per case, each with its own log.
struct Program {
  Program() {
    std::ofstream(kLogPath, std::ios::trunc).flush();
    workBuffers.Connect(&host, nullptr, nullptr);
    performer.SetDevice(&frameDevice);
    lifecycle.SetExitWatch(&watch);
  }
  ~Program() {
    LetTheCloseEnd();
    performer.Stop();
  }
  void LetTheCloseEnd() {
    release = true;
    if (shutdown.joinable()) shutdown.join();
  }

  CountingPlug& Start() { return StartWithCountingPatch(lifecycle, performer, kNote); }

  // The close decided, as the main dialog's close runs it: the watch armed,
  // then both halves of shutdown, on a thread of their own, which the
  // stalled close keeps. Waits for the watch to end the program and answers
  // `atEnd`'s view of it.
  template <typename View>
  bool ShutDownUntilTheWatchEnds(View atEnd) {
    watched = [atEnd] { atEnd(); };
    shutdown = std::thread([this] {
      watch.Arm();
      lifecycle.Shutdown();
    });
    return WaitUntil([this] { return ended.load(); }, std::chrono::milliseconds(120000));
  }

  std::atomic<bool> closing{false};
  std::atomic<bool> release{false};
  std::atomic<bool> ended{false};
  std::function<void()> watched;
  // A short bound: the watch does not count while the files are written.
  lv::ExitWatch watch{50, [this] {
                        watched();
                        ended = true;
                      }};
  Journal journal;
  SystemScript script;
  LoggingSteps steps;
  lv::D3D d3d{[this] { return std::make_unique<ScriptedGraphicsSystem>(&script); }};
  lv::Performer performer;
  lv::DisplayHostState host;
  lv::WorkBufferTable workBuffers;
  RecordingDisplayEnvironment environment{&journal};
  lv::DisplayFrameDevice frameDevice{d3d, workBuffers, host};
  lv::DisplaySwitch display{d3d, performer, workBuffers, host, environment};
  lv::MidiClass midi{std::make_unique<StallingDevice>(closing, release)};
  lv::ProgramLifecycle lifecycle{steps, performer, d3d, display, midi};
  std::thread shutdown;
};

// At the watch's end: the input stopped before anything was written, the
// files written, and the close begun only after them (and still hanging).
const std::vector<std::string> kFirstHalf = {"Shutdown starting", "midi: stopped", "step: save settings",
                                             "step: finish render"};

TEST(StalledMidiClose, ComesAfterThePerformersFilesAndTheExitWatchEndsTheProgram) {
  {
    SCOPED_TRACE("a recording in progress");
    ScratchFolder folder;
    Program program;
    program.Start();
    const std::filesystem::path recording = folder / "show.midicap";
    ASSERT_EQ(lv::StartCaptureRecording(program.performer, recording.string()), lv::RecordStart::Started);
    const uint32_t noteOn = Message(0x90, kNote, 127);
    const uint32_t noteOff = Message(0x80, kNote);
    program.performer.PushMidi({noteOn, 0});
    program.performer.PushMidi({noteOff, 0});

    std::vector<std::string> lines, names;
    std::vector<uint32_t> messages;
    ASSERT_TRUE(program.ShutDownUntilTheWatchEnds([&] {
      lines = LogLines();
      names = folder.Names();
      messages = RecordedMessages(recording);
    })) << "the program did not end";
    EXPECT_TRUE(InOrder(lines, kFirstHalf));
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "midi: closed"), 0);
    EXPECT_EQ(names, std::vector<std::string>{"show.midicap"});
    EXPECT_EQ(messages, (std::vector<uint32_t>{noteOn, noteOff}));
    EXPECT_TRUE(WaitUntil([&] { return program.closing.load(); })) << "the close was never tried";
  }
  {
    SCOPED_TRACE("a render in progress");
    ScratchFolder folder;
    Program program;
    CountingPlug& patch = program.Start();
    // The note from the start; a last event an hour later keeps the render going.
    CaptureBytes{}.Event(Message(0x90, kNote, 100), 0).Event(Message(0xF8), 3600000).Save(folder / "show.midicap");
    RenderAnswers answers(folder / "show.midicap", folder / "out.avi");
    GreyGrabber grabber;
    lv::RenderController render(program.performer, answers, answers);
    render.SetFrameGrabber(&grabber);
    program.steps.finishRender = [&render] { render.FinishFile(); };
    // The shutdown thread reaches the render's file: it ends before the render goes.
    struct CloseEnds {
      Program& program;
      ~CloseEnds() { program.LetTheCloseEnd(); }
    } closeEnds{program};
    render.RenderCaptureFile();
    ASSERT_TRUE(answers.errors.empty()) << answers.errors[0];
    ASSERT_TRUE(WaitUntil([&] { return patch.renders >= 5; }));

    std::vector<std::string> lines, names;
    int64_t frames = -1;
    ASSERT_TRUE(program.ShutDownUntilTheWatchEnds([&] {
      lines = LogLines();
      names = folder.Names();
      std::string error;
      if (auto reader = media::OpenVideoStream(folder / "out.avi", &error)) frames = reader->Info().frameCount;
    })) << "the program did not end";
    EXPECT_TRUE(InOrder(lines, kFirstHalf));
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "midi: closed"), 0);
    EXPECT_EQ(names, (std::vector<std::string>{"out.avi", "show.midicap"}));
    EXPECT_GE(frames, 4);
    EXPECT_TRUE(WaitUntil([&] { return program.closing.load(); })) << "the close was never tried";
  }
}

}  // namespace
