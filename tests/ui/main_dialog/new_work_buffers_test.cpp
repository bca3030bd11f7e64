// File > New with the program's own pieces on a real device: the display
// switch, the work buffers registered as source kinds in the registry, the
// built-in plug-ins, the source chooser and the project files, while the
// render thread draws. New makes the work buffers its performance asks for
// and takes away those it does not.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "builtin_kinds.h"
#include "dialogs/program_ids.h"
#include "display/d3d.h"
#include "display/display_frame_device.h"
#include "display/set_display.h"
#include "display_control.h"
#include "display_readback.h"
#include "fake_prompts.h"
#include "files/project_file.h"
#include "host/lorvane_host.h"
#include "lorvane_display_host.h"
#include "main_dialog/main_dialog.h"
#include "modal_driver.h"
#include "performer/performer.h"
#include "platform/gfx/graphics_system.h"
#include "platform/sys/clock.h"
#include "plugins/color_fill.h"
#include "plugins/display_source.h"
#include "project_files.h"
#include "recording_display_environment.h"
#include "registry/plug_registry.h"
#include "registry_kinds.h"
#include "source_chooser/source_chooser.h"
#include "sources/work_buffer_frame_kind.h"
#include "ui_fakes.h"
#include "work_buffer_names.h"
#include "workbuffers/work_buffer.h"

// The Mesa driver synchronises its worker threads with its own futex-based
// primitives, which ThreadSanitizer cannot see; so does Qt, whose file model
// in the source chooser reads the folder on a thread of its own: what Qt's
// code does is left out, ours is still checked.
extern "C" const char* __tsan_default_suppressions() {
  return "race:swrast_dri.so\ncalled_from_lib:libQt6Core.so\n";
}

namespace uitest {
namespace {

using namespace std::chrono_literals;

constexpr int kWidth = 64;
constexpr int kHeight = 48;

// The settings record's defaults for new performances.
class NewPerformanceDefaults final : public ui::SettingsDefaults {
 public:
  lv::PerformanceSettings Defaults() const override { return settings; }
  bool SaveDefaults(const lv::PerformanceSettings&, lv::WriteFailure*) override { return false; }
  lv::PerformanceSettings settings;
};

// The display's frame device, counting the frames presented.
class CountingFrameDevice final : public lv::FrameDevice {
 public:
  explicit CountingFrameDevice(lv::FrameDevice& device) : device_(device) {}
  void BeginFrame() override { device_.BeginFrame(); }
  void EndScene() override { device_.EndScene(); }
  void Present() override {
    device_.Present();
    presents.fetch_add(1);
  }
  void SetRenderTarget(int target) override { device_.SetRenderTarget(target); }
  int WorkBufferCount() const override { return device_.WorkBufferCount(); }
  sys::CriticalSection& DeviceLock() override { return device_.DeviceLock(); }

  std::atomic<int> presents{0};

 private:
  lv::FrameDevice& device_;
};

class NewWorkBuffersTest : public testing::Test {
 protected:
  void SetUp() override {
    registry.SetHost(&host);
    host.registry.store(&registry);
    host.SetSourceDialog([this](const lv::SourceDialogRequest& request) { return ui::RunSourceChooser(request, &registry); });
    builtin::RegisterBuiltinKinds(registry);
    workBuffers.Connect(&displayHost, &sourceKinds, builtin::MakeWorkBufferFrameKind);
    performer.SetDevice(&countingDevice);
    defaults.settings.width = kWidth;
    defaults.settings.height = kHeight;

    // The program's start: a windowed display, no performance, no buffers.
    d3d.request.width = kWidth;
    d3d.request.height = kHeight;
    ASSERT_TRUE(display.SetDisplay(false));
    ASSERT_NE(d3d.Device(), nullptr) << "no OpenGL 4.5 through EGL";
    ASSERT_TRUE(performer.Start());

    ui::MainDialogServices services;
    services.performer = &performer;
    services.kinds = &pluginKinds;
    services.projects = &projects;
    services.recent = &recent;
    services.settings = &defaults;
    services.display = &displayControl;
    services.shelf = &shelf;
    services.workBuffers = &workBufferNames;
    services.dialogs = &dialogs;
    dialog = std::make_unique<ui::MainDialog>(services);
    dialog->AttachToPerformer();
  }

  void TearDown() override {
    dialog.reset();
    // The patches release their device objects and sources while the
    // buffers and the device are still there.
    EXPECT_TRUE(performer.Stop());
    d3d.Shutdown();
  }

  // File > New with settings asking for `buffers` work buffers.
  void New(int buffers) {
    defaults.settings.workBuffers = buffers;
    dialog->Command(ids::kMenuNew);
  }

  // Opens a saved project that asks for `buffers` work buffers.
  void OpenProjectWith(int buffers) {
    lv::Performance performance;
    performance.width = kWidth;
    performance.height = kHeight;
    performance.workBuffers = buffers;
    performance.CreateBank(0);
    const std::string path = folder.filePath("buffers.LVP").toStdString();
    performance.name.Assign(path.c_str());
    lv::LfoArray lfos{};
    lv::ProjectFileContext context;
    context.lfos = &lfos;
    ASSERT_TRUE(lv::SavePerformance(performance, false, context));
    recent.entries = {path};
    dialog->Command(ids::kMenuRecentFirst);
    ASSERT_NE(performer.GetPerformance(), nullptr);
    ASSERT_EQ(performer.GetPerformance()->workBuffers, buffers);
  }

  // What "Other Sources" of the chooser shows, as a plug-in opens it.
  std::vector<std::string> ChooserEntries() {
    std::vector<std::string> entries;
    WhenModal<QDialog>([&entries](QDialog* chooser) {
      auto* others = chooser->findChild<QComboBox*>("1126");
      for (int i = 0; others != nullptr && i < others->count(); ++i) entries.push_back(others->itemText(i).toStdString());
      chooser->reject();
    });
    host.SelectSource(nullptr, "");
    return entries;
  }

  // The source a plug-in is given when the entry reading `label` is used.
  std::string Choose(const std::string& label) {
    WhenModal<QDialog>([label](QDialog* chooser) {
      auto* others = chooser->findChild<QComboBox*>("1126");
      const int index = others->findText(QString::fromStdString(label));
      if (index >= 0) {
        others->setCurrentIndex(index);
        QTest::mouseClick(chooser->findChild<QPushButton*>("1127"), Qt::LeftButton);
      } else {
        chooser->reject();
      }
    });
    const char* chosen = host.SelectSource(nullptr, "");
    return chosen != nullptr ? chosen : "";
  }

  // A new instance of the built-in kind named `name`.
  lv::Plug* Create(const char* name) {
    for (int i = 0; i < registry.PlugKindCount(); ++i) {
      lv::PlugDesc* kind = registry.GetPlugKind(i);
      if (std::string(kind->GetName()) == name) return registry.CreatePlug(kind);
    }
    return nullptr;
  }

  // Waits until `passes` more frames have been presented.
  void WaitForPasses(int passes) {
    const int target = countingDevice.presents.load() + passes;
    while (countingDevice.presents.load() < target) std::this_thread::sleep_for(1ms);
  }

  // 0xRRGGBB of a pixel, in hexadecimal.
  static std::string Rgb(gfx::Device* device, gfx::Surface* target, int x, int y) {
    char text[8];
    std::snprintf(text, sizeof text, "%06x", lvtest::ReadPixel(device, target, x, y) & 0xFFFFFF);
    return text;
  }
  std::string ScreenPixel(int x, int y) { return Rgb(d3d.Device(), d3d.BackBuffer(), x, y); }

  lvtest::Journal journal;
  lv::LorvaneHost host{nullptr};
  lv::PlugRegistry registry;
  app::RegistrySourceKinds sourceKinds{registry};
  app::RegistryPluginKinds pluginKinds{registry};
  lv::D3D d3d{gfx::CreateGraphicsSystem};
  lv::Performer performer;
  app::LorvaneDisplayHost displayHost{host, nullptr};  // before the buffers, which use it until they go
  lv::WorkBufferTable workBuffers;
  app::WorkBufferNames workBufferNames{workBuffers};
  lvtest::RecordingDisplayEnvironment environment{&journal};
  lv::DisplayFrameDevice frameDevice{d3d, workBuffers, displayHost};
  CountingFrameDevice countingDevice{frameDevice};
  lv::DisplaySwitch display{d3d, performer, workBuffers, displayHost, environment};
  app::DisplayControl displayControl{display};
  app::ProjectFiles projects{registry, [] { return 1; }, performer};
  QTemporaryDir folder;
  NewPerformanceDefaults defaults;
  FakeRecent recent;
  RecordingShelf shelf;
  ScriptedDialogs dialogs;
  FakePrompts prompts;
  std::unique_ptr<ui::MainDialog> dialog;
};

TEST_F(NewWorkBuffersTest, TheBuffersAskedForCanBeChosenAtOnceAndAPatchReadingOneDraws) {
  New(2);
  EXPECT_EQ(workBuffers.Count(), 2);
  EXPECT_EQ(ChooserEntries(),
            (std::vector<std::string>{"FrameBuffer", "FrameBuffer (Work 1)", "FrameBuffer (Work 2)"}));
  EXPECT_EQ(Choose("FrameBuffer (Work 1)"), "Work 1:");

  // A red fill drawn into Work 1, and that buffer shown at half size in the
  // middle of the screen.
  lv::Bank* bank = performer.GetPerformance()->currentBank;
  ASSERT_NE(bank, nullptr);
  auto* fill = static_cast<builtin::ColorFill*>(Create("Color Fill"));
  ASSERT_NE(fill, nullptr);
  fill->SetColorWord(0xFF0000E0);  // bytes red, green, blue, alpha
  bank->slots[60].patch.reset(fill);
  bank->slots[60].target = 0;
  auto* show = static_cast<builtin::DisplaySource*>(Create("Display Source"));
  ASSERT_NE(show, nullptr);
  show->SetInputName(0, "Work 1:");
  show->SetOptions(show->Options() | builtin::DisplaySource::kOverrideTransform);
  show->SetParam(builtin::DisplaySource::kWidth, 50);
  show->SetParam(builtin::DisplaySource::kHeight, 50);
  bank->slots[61].patch.reset(show);
  for (int note : {60, 61}) bank->slots[note].bindings.Attach(bank->slots[note].patch.get());
  // The bank given again, as a bank switch gives it: the patches make their
  // device objects and open their sources.
  ASSERT_TRUE(performer.SetChannelBank(0, nullptr));
  ASSERT_TRUE(performer.SetChannelBank(0, bank));
  EXPECT_NE(show->channelMask, 0) << "Display Source could not open \"Work 1:\"";

  for (uint32_t note : {60u, 61u}) performer.PushMidi({0x90u | note << 8 | 100u << 16, sys::TimeMs()});
  const int playable = (fill->channelMask != 0) + (show->channelMask != 0);
  while (performer.ActiveNoteCount() < playable) std::this_thread::sleep_for(1ms);
  WaitForPasses(3);
  ASSERT_TRUE(performer.SetState(lv::Halted));  // the last picture stays for reading
  if (lv::WorkBuffer* work1 = workBuffers.At(0)) {
    EXPECT_EQ(Rgb(d3d.Device(), work1->surface, 2, 2), "e00000");
  }
  EXPECT_EQ(ScreenPixel(kWidth / 2, kHeight / 2), "e00000") << "Work 1 is not shown";
  EXPECT_EQ(ScreenPixel(2, 2), "000000") << "the fill reached the screen, not Work 1";
}

TEST_F(NewWorkBuffersTest, AfterAProjectWithBuffersOnlyThoseTheNewPerformanceAsksForStay) {
  for (int asked : {1, 0}) {
    OpenProjectWith(3);
    ASSERT_EQ(workBuffers.Count(), 3);
    New(asked);
    ASSERT_NE(performer.GetPerformance(), nullptr);
    EXPECT_EQ(performer.State(), lv::Live);
    EXPECT_EQ(workBuffers.Count(), asked);
    std::vector<std::string> expected{"FrameBuffer"};
    for (int i = 1; i <= asked; ++i) expected.push_back("FrameBuffer (Work " + std::to_string(i) + ")");
    EXPECT_EQ(ChooserEntries(), expected) << asked << " asked";
  }
}

}  // namespace
}  // namespace uitest
