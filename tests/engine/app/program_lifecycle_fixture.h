#pragma once
// Start-up and shutdown against the program's log, with logging fakes for
// the steps and the MIDI input, and a patch that can hang the render thread.
// Each test program has its own log, so each scenario is a program of its own.
#include "app/program_lifecycle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <fstream>
#include <string>
#include <vector>

#include "display/display_frame_device.h"
#include "display/display_host_state.h"
#include "display/set_display.h"
#include "midi/midi_class.h"
#include "performance/performance.h"
#include "performer/performer.h"
#include "platform/sys/clock.h"
#include "platform/sys/log.h"
#include "platform/sys/module_path.h"
#include "recording_display_environment.h"
#include "scripted_graphics_system.h"
#include "test_plug.h"
#include "workbuffers/work_buffer.h"

namespace lvtest {

// The log is written only when its file exists at the first line.
inline const std::string kLogPath = [] {
  std::string path = sys::LogPathFor(sys::ProgramPath());
  std::ofstream(path, std::ios::trunc).flush();
  return path;
}();

inline std::vector<std::string> LogLines() {
  std::ifstream in(kLogPath);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// True when `expected` appears in `lines` in this order (other lines between).
inline testing::AssertionResult InOrder(const std::vector<std::string>& lines, const std::vector<std::string>& expected) {
  size_t at = 0;
  for (const std::string& want : expected) {
    while (at < lines.size() && lines[at] != want) ++at;
    if (at == lines.size()) return testing::AssertionFailure() << "missing or out of order: " << want;
    ++at;
  }
  return testing::AssertionSuccess();
}

struct LoggingSteps final : lv::StartupSteps {
  void Step(const char* name) { sys::Log("step: %s", name); }
  void ConnectHost() override { Step("host"); }
  void LoadRecentFiles() override { Step("recent files"); }
  void LoadSettings() override { Step("settings"); }
  const char* SettingsMidiDevice() override { return "keys"; }
  void ShowCursor(bool show) override { Step(show ? "cursor on" : "cursor off"); }
  void LoadPlugins() override { Step("plugins"); }
  void ScanFreeFrameFolder() override { Step("freeframe"); }
  void OpenSoundOutput() override { Step("sound"); }
  bool StartCaptureManager() override {
    Step("capture");
    return false;
  }
  void OpenAudioInput() override { Step("audio input"); }
  void RegisterClipboardFormat() override { Step("clipboard"); }
  void SaveSettings() override { Step("save settings"); }
  void FinishRender() override {
    Step("finish render");
    if (finishRender) finishRender();
  }
  void CloseAudioInput() override { Step("close audio input"); }
  void ReleaseCaptureDevices() override { Step("release capture"); }
  void UnloadFreeFrame() override { Step("unload freeframe"); }
  void FreePluginLibraries() override { Step("free plugins"); }
  void ReleaseSound() override { Step("release sound"); }

  std::function<void()> finishRender;  // the render controller's, where a test has one
};

struct LoggingPort final : midi::InputPort {
  ~LoggingPort() override { sys::Log("midi: closed"); }
  void Start() override { sys::Log("midi: started"); }
  void Stop() override { sys::Log("midi: stopped"); }
};

struct OneDevice final : midi::InputSystem {
  std::vector<std::string> DeviceNames() override { return {"Keys"}; }
  std::unique_ptr<midi::InputPort> Open(int index, midi::ShortMessageHandler, std::string*) override {
    sys::Log("midi: open %d", index);
    return std::make_unique<LoggingPort>();
  }
  std::unique_ptr<midi::InputPort> OpenByName(const std::string&, midi::ShortMessageHandler, std::string*) override {
    return nullptr;
  }
};

// The performer's clock: the system's, moved on by what a test adds, so a
// call can run past the stuck limit without the test waiting for it.
inline std::atomic<uint32_t> clockAheadMs{0};
inline uint32_t PerformerClock() { return sys::TimeMs() + clockAheadMs.load(); }

// A patch whose drawing waits until the test lets it go.
struct StuckPlug final : lvtest::TestPlug {
  StuckPlug() : TestPlug(nullptr, "stuck") {}
  void Render(uint32_t) override {
    entered = true;
    while (!released) std::this_thread::yield();
  }
  std::atomic<bool> entered{false};
  std::atomic<bool> released{false};
};

// A patch that counts its frames.
struct CountingPlug final : lvtest::TestPlug {
  CountingPlug() : TestPlug(nullptr, "counting") {}
  void Render(uint32_t) override { ++renders; }
  std::atomic<int> renders{0};
};

// Starts the program, with a 64 x 48 performance whose `note` on channel 1
// has a counting patch.
inline CountingPlug& StartWithCountingPatch(lv::ProgramLifecycle& lifecycle, lv::Performer& performer,
                                            uint8_t note) {
  EXPECT_TRUE(lifecycle.Startup());
  auto* performance = new lv::Performance;
  performance->width = 64;
  performance->height = 48;
  performance->channelMask = 1;
  lv::Bank* bank = performance->CreateBank(0);
  bank->slots[note].patch = std::make_unique<CountingPlug>();
  performance->SelectBank(0);
  performer.SetPerformance(performance);
  performer.SetChannelMask(1);
  return static_cast<CountingPlug&>(*bank->slots[note].patch);
}

class ProgramLifecycleTest : public testing::Test {
 protected:
  ProgramLifecycleTest() {
    workBuffers.Connect(&host, nullptr, nullptr);
    performer.SetDevice(&frameDevice);
    std::ofstream(kLogPath, std::ios::trunc).flush();
  }
  // The render thread draws through the members declared after the
  // Performer: it is stopped before they go, also when an assertion
  // returned early.
  ~ProgramLifecycleTest() override { performer.Stop(); }

  lvtest::Journal journal;
  lvtest::SystemScript script;
  LoggingSteps steps;
  lv::D3D d3d{[this] { return std::make_unique<lvtest::ScriptedGraphicsSystem>(&script); }};
  lv::Performer performer{PerformerClock};
  lv::DisplayHostState host;  // before the buffers, which use it until they go
  lv::WorkBufferTable workBuffers;
  lvtest::RecordingDisplayEnvironment environment{&journal};
  lv::DisplayFrameDevice frameDevice{d3d, workBuffers, host};
  lv::DisplaySwitch display{d3d, performer, workBuffers, host, environment};
  lv::MidiClass midi{std::make_unique<OneDevice>()};
  lv::ProgramLifecycle lifecycle{steps, performer, d3d, display, midi};
};

}  // namespace lvtest
