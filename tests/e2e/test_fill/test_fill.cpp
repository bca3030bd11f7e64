// A tiny plug-in library for the end-to-end test: its one kind fills the
// note's target with green every frame while the note plays, and with black
// when the note ends. Its one parameter only gives the knob shelf a knob.
//
// With LV_TEST_FILL_BLOCK naming a file, a Render that finds that file never
// returns, as a broken plug-in's may not; it first creates the file's name
// with ".entered" added, so a test knows the render thread is held.
//
// With LV_TEST_FILL_SLOW_MS giving milliseconds, every Render takes that long,
// as a patch far too heavy for the machine does.
//
// With LV_TEST_FILL_SLOW_FILE naming a file, a Render that finds that file
// takes the milliseconds written in it, and first writes how many such
// Renders have begun to the file's name with ".began" added: a test makes
// passes slow on demand, and knows when one is under way.
//
// With LV_TEST_FILL_SPECTRUM naming a file, each Render notes the audio
// spectrum's highest bin and its value, as the host hands the spectrum to
// every plug-in, and a thread of the library's own writes them there ("bin
// value", the file replaced whole) every 50 ms that a Render noted them: a
// test sees what the audio input hears while the note plays. The render
// thread itself touches no file.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <thread>

#include "lv/lorvane_interface.h"
#include "lv/plug_desc.h"
#include "platform/gfx/device.h"

#define LV_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

constexpr lv::ClassId kTestFillId{0x7e57f111, 1, 1, {0, 0, 0, 0, 0, 0, 0, 1}};
constexpr lv::ParamInfo kLevel{0, 100, 50, 0, lv::ChunkTag("LEVL"), "Level", nullptr};

class TestFill final : public lv::Plug {
 public:
  int32_t GetKind() override { return 1; }
  const lv::ClassId* GetClassId() override { return &kTestFillId; }
  int32_t GetNumInputs() override { return 0; }
  const char* GetInputName(int32_t) override { return nullptr; }
  void SetInputName(int32_t, const char*) override {}
  bool CreateDeviceObjects() override { return true; }
  void ReleaseDeviceObjects() override {}
  bool Configure(lv::WindowHandle) override { return true; }
  void NoteOn() override {}
  void NoteOff() override { Fill(0xFF000000); }
  void Render(uint32_t) override {
    BlockWhenAsked();
    SlowWhenAsked();
    SlowOnDemand();
    ReportSpectrumWhenAsked();
    Fill(0xFF00C800);
  }
  bool KeepAfterNoteOff() override { return false; }
  bool Load(lv::ChunkStream*) override { return true; }
  bool Save(lv::ChunkStream*) override { return true; }
  // One parameter that changes nothing, so the program shows a knob for it.
  int32_t GetNumParams() override { return 1; }
  bool IsParamEnabled(int32_t i) override { return i == 0; }
  const lv::ParamInfo* GetParamInfo(int32_t i) override { return i == 0 ? &kLevel : nullptr; }
  int32_t GetParam(int32_t i) override { return i == 0 ? level_ : 0; }
  void SetParam(int32_t i, int32_t value) override {
    if (i == 0) level_ = value;
  }

 private:
  // The device comes from the host object, as every plug-in's does.
  void Fill(gfx::Color color) {
    gfx::Device* device = host != nullptr ? host->GetDevice() : nullptr;
    if (device != nullptr) device->Clear(0, nullptr, gfx::clear::Target, color, 1.0f, 0);
  }

  void ReportSpectrumWhenAsked() {
    static const char* const report = std::getenv("LV_TEST_FILL_SPECTRUM");
    const float* spectrum = host != nullptr ? host->GetSpectrum() : nullptr;
    if (report == nullptr || spectrum == nullptr) return;
    const float* peak = std::max_element(spectrum, spectrum + host->GetSpectrumLength());
    SpectrumReport& out = SpectrumReport::Instance(report);
    out.bin.store(static_cast<int>(peak - spectrum));
    out.value.store(*peak);
    out.noted.fetch_add(1);
  }

  // The writer of the spectrum report, from the first report until the
  // library is unloaded (its thread ends before the code goes).
  struct SpectrumReport {
    static SpectrumReport& Instance(const std::string& path) {
      static SpectrumReport report(path);
      return report;
    }
    explicit SpectrumReport(const std::string& path) : writer([this, path] { WriteLoop(path); }) {}
    ~SpectrumReport() {
      stop.store(true);
      writer.join();
    }
    void WriteLoop(const std::string& path) {
      const std::string part = path + ".part";
      uint64_t written = 0;
      while (!stop.load()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        const uint64_t now = noted.load();
        if (now == written) continue;
        written = now;
        if (FILE* file = std::fopen(part.c_str(), "w")) {
          std::fprintf(file, "%d %g\n", bin.load(), static_cast<double>(value.load()));
          std::fclose(file);
          std::rename(part.c_str(), path.c_str());
        }
      }
    }
    std::atomic<int> bin{0};
    std::atomic<float> value{0};
    std::atomic<uint64_t> noted{0};
    std::atomic<bool> stop{false};
    std::thread writer;  // last: it starts once the rest is made
  };

  static void SlowWhenAsked() {
    static const char* const slow = std::getenv("LV_TEST_FILL_SLOW_MS");
    if (slow != nullptr) std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(slow)));
  }

  static void SlowOnDemand() {
    static const char* const slow = std::getenv("LV_TEST_FILL_SLOW_FILE");
    static int began = 0;  // the render thread's only
    if (slow == nullptr) return;
    std::ifstream asked(slow);
    int ms = 0;
    if (!(asked >> ms) || ms <= 0) return;
    const std::string count = std::string(slow) + ".began";
    std::ofstream(count + ".part") << ++began << "\n";
    std::rename((count + ".part").c_str(), count.c_str());
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
  }

  static void BlockWhenAsked() {
    static const char* const block = std::getenv("LV_TEST_FILL_BLOCK");
    struct stat found;
    if (block == nullptr || stat(block, &found) != 0) return;
    std::ofstream(std::string(block) + ".entered").flush();
    for (;;) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }

  int32_t level_ = kLevel.defaultValue;
};

class TestFillDesc final : public lv::PlugDesc {
 public:
  int32_t GetKind() override { return 1; }
  const lv::ClassId* GetClassId() override { return &kTestFillId; }
  const char* GetCategory() override { return "Test"; }
  const char* GetName() override { return "Test Fill"; }
  const char* GetDescription() override { return "Fills its target with green while its note plays"; }
  lv::Plug* Create() override { return new TestFill; }
};

TestFillDesc descriptor;

}  // namespace

LV_EXPORT int lvpGetVersion() { return 768; }
LV_EXPORT int lvpGetNumPlugs() { return 1; }
LV_EXPORT lv::PlugDesc* lvpGetPlugDesc(int index) { return index == 0 ? &descriptor : nullptr; }
