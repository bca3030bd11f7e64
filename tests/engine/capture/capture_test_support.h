/*
 * Gives the capture and render tests a fake audio source, a sink for failure reports, and helpers
 * that write and read the capture file layout. FakeAudio serves the engine's audio-input and
 * capture-audio interfaces from one spectrum array, so the value a test Fills is what a pass
 * records. CaptureBytes lays out records as a writer should: an event record is a type byte
 * followed by the message and the time, each four bytes little-endian, and a spectrum record is a
 * type byte followed by every spectrum value's bits. RecordedMessages walks that same layout back
 * out of a file, and ReadBytes lets a test compare a written file byte for byte. ScratchFolder
 * gives each test its own folder under the temporary directory and removes it afterwards.
 */
#pragma once
// Pieces the capture and render tests share: an audio input whose spectrum
// the test sets, capture files built record by record, and a scratch folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

#include <unistd.h>

#include "capture/capture_audio.h"
#include "capture/capture_record.h"
#include "capture/recording_kept.h"
#include "modulation/audio_input.h"

namespace lvtest {

class FakeAudio : public lv::AudioInput, public lv::CaptureAudio {
 public:
  // The count is atomic because in the threaded tests passes run on the render thread while the
  // test polls this value.
  void ProcessPass() override { ++passes; }
  const float* Spectrum() const override { return spectrum.data(); }
  float BandLevel(int) const override { return 0.0f; }
  float Level() const override { return 0.0f; }
  float Beat() const override { return 0.0f; }

  void CloseInput() override { ++closes; }
  void ReopenInput() override { ++reopens; }
  // Both Spectrum and SpectrumBlock return the same storage, so the modulation side and the
  // capture side see one spectrum.
  float* SpectrumBlock() override { return spectrum.data(); }

  void Fill(float value) { spectrum.fill(value); }

  // Value-initialized, so a pass before any Fill records zeros.
  std::array<float, lv::kCaptureSpectrumValues> spectrum{};
  std::atomic<int> passes{0};
  int closes = 0;
  int reopens = 0;
};

// The recording failures a recording tells, as the performer would see them.
class ReportsSeen final : public lv::RecordingReports {
 public:
  // A report can arrive while the test reads, so appends and reads both take the mutex.
  void WriteFailed(const lv::RecordingKept& kept) override {
    std::lock_guard lock(mutex);
    failures.push_back(kept);
  }
  // Returns a copy made under the lock, so the caller can inspect it while further reports arrive.
  std::vector<lv::RecordingKept> Failures() {
    std::lock_guard lock(mutex);
    return failures;
  }

 private:
  std::mutex mutex;
  std::vector<lv::RecordingKept> failures;
};

// The status goes in the low byte and the two data bytes above it; for example, Message(0x90, 60,
// 100) is 0x00643C90.
inline uint32_t Message(uint8_t status, uint8_t data1 = 0, uint8_t data2 = 0) {
  return status | data1 << 8 | data2 << 16;
}

// A capture file's bytes, record by record.
class CaptureBytes {
 public:
  // Appends nine bytes: the event type byte, then the message, then the time.
  CaptureBytes& Event(uint32_t message, uint32_t time) {
    bytes.push_back(lv::kCaptureEventRecord);
    Put(message);
    Put(time);
    return *this;
  }
  // Every value of the spectrum is `value`.
  CaptureBytes& Spectrum(float value) {
    bytes.push_back(lv::kCaptureSpectrumRecord);
    // The float's bit pattern is copied rather than converted, so the bytes match what a writer
    // stores for that float.
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    for (int i = 0; i < lv::kCaptureSpectrumValues; ++i) Put(bits);
    return *this;
  }
  // Appends the bytes as given, with no record framing around them.
  CaptureBytes& Raw(std::vector<uint8_t> more) {
    bytes.insert(bytes.end(), more.begin(), more.end());
    return *this;
  }
  // Overwrites any existing file at the path; write errors are not reported.
  void Save(const std::filesystem::path& path) const {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }

  std::vector<uint8_t> bytes;

 private:
  // Least significant byte first: 0x00643C90 goes out as 90 3C 64 00.
  void Put(uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
  }
};

// A file that cannot be opened reads as an empty vector, because the iterator range is empty.
inline std::vector<uint8_t> ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A folder of its own for each test, removed afterwards.
class ScratchFolder {
 public:
  // The name combines suite, test and process id; every '/' is replaced so the name stays a single
  // folder.
  ScratchFolder() {
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string("lv_") + test->test_suite_name() + "_" + test->name() + "_" +
                       std::to_string(::getpid());
    for (char& c : name)
      if (c == '/') c = '_';
    path_ = std::filesystem::temp_directory_path() / name;
    // Anything already at this path from an earlier run is removed first, so each test starts with
    // an empty folder.
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~ScratchFolder() {
    // Uses the error_code overload, so a failed cleanup cannot throw from the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }
  const std::filesystem::path& Path() const { return path_; }
  // Sorted, so the result does not depend on the order the directory returns entries in.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(path_)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }

 private:
  std::filesystem::path path_;
};

// The MIDI messages of a capture file's event records, in file order; none
// when the file ends inside a record.
inline std::vector<uint32_t> RecordedMessages(const std::filesystem::path& path) {
  const std::vector<uint8_t> bytes = ReadBytes(path);
  std::vector<uint32_t> messages;
  for (size_t at = 0; at < bytes.size();) {
    // Any type byte other than the event type is walked as a spectrum record.
    const bool event = bytes[at] == lv::kCaptureEventRecord;
    const size_t size = event ? lv::kCaptureEventRecordBytes : lv::kCaptureSpectrumRecordBytes;
    if (at + size > bytes.size()) return {};
    // The message is rebuilt little-endian from the four bytes after the type byte; the time is
    // skipped.
    if (event) messages.push_back(bytes[at + 1] | bytes[at + 2] << 8 | bytes[at + 3] << 16 | uint32_t(bytes[at + 4]) << 24);
    at += size;
  }
  return messages;
}

}  // namespace lvtest
