/*
 * Tests LorvaneHost's queries: system facts from the query function given at construction,
 * power-of-two texture sizing, resolving a clip's path against the folder of a performance being
 * loaded, controller and clock values taken from a Performer, and audio values taken from an
 * AudioInput. The host reads through its public performer and audioInput pointers and answers
 * zero, or -1 for paths, when nothing is set or the case does not apply. ResolvePath builds a real
 * temporary project folder and writes each path into a '#'-filled buffer, so a test can see
 * whether the host overwrote it.
 */
#include "host/lorvane_host.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "lv/source.h"
#include "lv/source_desc.h"
#include "modulation/audio_input.h"
#include "performer_fixture.h"
#include "registry/plug_registry.h"

namespace lvtest {
namespace {

uint32_t FakeQuery(lv::SystemInfo* info) {
  info->cpuMHz = 2400;
  // Only CPUID and CMOV are set, so HasMMX must read false; 8u << 20 KB is 8 GiB.
  info->features = lv::SystemInfo::kFeatureCpuid | lv::SystemInfo::kFeatureCmov;
  info->physicalKB = 8u << 20;
  return 0;
}

TEST(LorvaneHost, StartsWithTheSystemFactsAndRoundingToNearest) {
  lv::LorvaneHost host(FakeQuery);
  EXPECT_TRUE(host.HasCpuid());
  EXPECT_FALSE(host.HasMMX());
  EXPECT_TRUE(host.HasCMOV());
  EXPECT_EQ(host.GetCpuMHz(), 2400);
  EXPECT_EQ(host.GetMemoryKB(), 8 << 20);
  EXPECT_FALSE(host.NonPow2Supported());
  EXPECT_TRUE(host.RoundToNearestPow2());
  EXPECT_EQ(host.GetDevice(), nullptr);
  // With no device the profile is an empty string, not null.
  EXPECT_STREQ(host.GetVertexShaderProfile(), "");
}

TEST(LorvaneHost, TextureSizesRoundToAPowerOfTwo) {
  lv::LorvaneHost host(nullptr);
  struct Case {
    uint32_t n;
    bool powerOfTwo;
    uint32_t nearest;
    uint32_t above;
  };
  // A tie goes down: 48 is 16 from both 32 and 64 and sizes to 32, while 50 is nearer 64; 3 is 1
  // from both 2 and 4 and gives 2. Zero counts as a power of two and sizes to 0. Above 0x80000000
  // the next power, 2^32, does not fit 32 bits, so both modes give 2^31.
  const Case cases[] = {
      {0, true, 0, 0},          {1, true, 1, 1},          {3, false, 2, 4},   // a tie goes down
      {40, false, 32, 64},      {48, false, 32, 64},      {50, false, 64, 64},
      {256, true, 256, 256},    {640, false, 512, 1024},  {1000, false, 1024, 1024},
      {0x80000000u, true, 0x80000000u, 0x80000000u},
      {0x80000001u, false, 0x80000000u, 0x80000000u},  // nothing above fits
      {0xFFFFFFFFu, false, 0x80000000u, 0x80000000u},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(host.IsPowerOfTwo(c.n), c.powerOfTwo) << c.n;
    // The rounding mode is a public field, switched for each case so one host is checked in both
    // modes.
    host.roundToNearestPow2 = true;
    EXPECT_EQ(host.TextureSize(c.n), c.nearest) << c.n;
    host.roundToNearestPow2 = false;
    EXPECT_EQ(host.TextureSize(c.n), c.above) << c.n;
  }
}

// A project folder holding the project file and a clip that moved with it.
class ResolvePath : public testing::Test {
 protected:
  ResolvePath() {
    // The process id keeps test processes running at once out of each other's folders.
    folder = std::filesystem::temp_directory_path() / ("lv-resolve-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "show.lvp") << "x";
    std::ofstream(folder / "clip.avi") << "x";
    moved = (folder / "clip.avi").string();
    // The project's path is what the host searches from: its folder is where a moved clip is
    // looked for.
    loading.name.Assign((folder / "show.lvp").c_str());
    host.performer = &performer;
  }
  ~ResolvePath() override { std::filesystem::remove_all(folder); }

  // Resolves `path` in a buffer of `bufferLength` (of 1024 bytes of room).
  int32_t Resolve(const std::string& path, int32_t bufferLength) {
    // The '#' fill and the copied terminator let a test compare the buffer with the path it passed
    // and see whether the host wrote into it.
    std::memset(buffer, '#', sizeof buffer);
    std::memcpy(buffer, path.c_str(), path.size() + 1);
    // bufferLength may be less than the 1024 real bytes, or zero or negative, to test that the
    // host keeps within what it is told.
    return host.ResolveFilePath(buffer, bufferLength);
  }

  std::filesystem::path folder;
  std::string moved;
  lv::Performance loading;
  lv::Performer performer;
  lv::LorvaneHost host{nullptr};
  char buffer[1024];
};

TEST_F(ResolvePath, FindsAMovedFileInTheProjectFolderOnlyWhileLoading) {
  const std::string oldPath = "C:\\Shows\\Old\\clip.avi";
  // A path found elsewhere returns its length plus the terminating NUL.
  const auto found = static_cast<int32_t>(moved.size() + 1);

  // 0 means the path opened as given and was left as it is; -1 means it was not found.
  EXPECT_EQ(Resolve(moved, 1024), 0);  // opens as it is
  EXPECT_EQ(std::string(buffer), moved);
  // Without a performance being loaded the project folder is not searched, so the old path fails.
  EXPECT_EQ(Resolve(oldPath, 1024), -1);  // no project is being loaded

  performer.SetPerformanceBeingLoaded(&loading);
  EXPECT_EQ(Resolve(oldPath, 1024), found);
  EXPECT_EQ(std::string(buffer), moved);
  EXPECT_EQ(Resolve("/elsewhere/clip.avi", 1024), found);
  // Only the file name is kept: the original folder, whatever form it has, plays no part.
  EXPECT_EQ(Resolve("clip.avi", 1024), found);  // no folder at all
  EXPECT_EQ(Resolve("C:\\Shows\\Old\\missing.avi", 1024), -1);
  // Directories open for reading on Linux, yet are no media file.
  std::filesystem::create_directory(folder / "takes");
  // The project folder itself is a directory, so it is refused even though it opens for reading.
  EXPECT_EQ(Resolve(folder.string(), 1024), -1);
  EXPECT_EQ(Resolve("C:\\Shows\\Old\\takes", 1024), -1);

  // A relative name is the project's before it is the working folder's.
  const std::filesystem::path was = std::filesystem::current_path();
  std::filesystem::create_directories(folder / "elsewhere");
  std::ofstream(folder / "elsewhere" / "clip.avi") << "the performer's own";
  std::filesystem::current_path(folder / "elsewhere");
  // Although the working folder has its own clip.avi, the project's clip is found first and
  // returned.
  EXPECT_EQ(Resolve("clip.avi", 1024), found);
  EXPECT_EQ(std::string(buffer), moved);
  std::ofstream("only-here.avi") << "x";
  EXPECT_EQ(Resolve("only-here.avi", 1024), 0);  // found nowhere else, it opens as it is
  std::filesystem::current_path(was);

  // An untitled performance has no folder to search, so the old path fails again.
  loading.name.Assign(nullptr);  // an untitled performance
  EXPECT_EQ(Resolve(oldPath, 1024), -1);
  performer.SetPerformanceBeingLoaded(nullptr);
}

TEST_F(ResolvePath, APathThatDoesNotFitLeavesTheBufferAlone) {
  performer.SetPerformanceBeingLoaded(&loading);
  const std::string oldPath = "C:\\Shows\\Old\\clip.avi";
  const auto found = static_cast<int32_t>(moved.size() + 1);
  struct Case {
    int32_t bufferLength;
    bool written;
  };
  // found+10 and found have room for the path and its NUL; found-1 is one byte short; 1, 0 and -5
  // have none. Each still returns found, telling the caller the size it needs.
  const Case cases[] = {{found + 10, true}, {found, true}, {found - 1, false}, {1, false}, {0, false}, {-5, false}};
  for (const Case& c : cases) {
    EXPECT_EQ(Resolve(oldPath, c.bufferLength), found) << c.bufferLength;
    EXPECT_EQ(std::string(buffer), c.written ? moved : oldPath) << c.bufferLength;
  }
  performer.SetPerformanceBeingLoaded(nullptr);
}

TEST_F(ResolvePath, OnlyARegularFileIsFoundAndNothingWaits) {
  // A blocking open on this FIFO would never return, so the test ending at all shows the host does
  // not wait on it.
  ASSERT_EQ(::mkfifo((folder / "fifo.avi").c_str(), 0600), 0);  // no writer: a blocking open never ends
  // /dev/zero is a character device, not a regular file, so a link to it is refused.
  std::filesystem::create_symlink("/dev/zero", folder / "zero.bmp");
  // A link to a regular file is accepted, and the path found is the link's own, not its target's.
  std::filesystem::create_symlink(folder / "clip.avi", folder / "link.avi");
  performer.SetPerformanceBeingLoaded(&loading);
  const struct {
    std::string name;
    std::string found;  // empty: -1, the buffer left alone
  } cases[] = {
      {(folder / "fifo.avi").string(), ""},
      {"/elsewhere/fifo.avi", ""},
      {(folder / "zero.bmp").string(), ""},
      {"C:\\Shows\\zero.bmp", ""},
      {"/elsewhere/link.avi", (folder / "link.avi").string()},
  };
  for (const auto& c : cases) {
    const int32_t result = Resolve(c.name, 1024);
    EXPECT_EQ(std::string(buffer), c.found.empty() ? c.name : c.found) << c.name;
    EXPECT_EQ(result, c.found.empty() ? -1 : int32_t(c.found.size() + 1)) << c.name;
  }
  performer.SetPerformanceBeingLoaded(nullptr);
}

using HostControllers = PerformerTest;

TEST_F(HostControllers, AreThePerformersTableAndClock) {
  lv::LorvaneHost host(nullptr);
  // With no Performer set every controller reads 0.
  EXPECT_EQ(host.GetController(0, 7), 0);  // no Performer yet
  host.performer = &performer;
  Play();
  // 0xB1 puts controller 7 at 100 on channel index 1; the pitch bend on channel 0 with LSB 0x05
  // and MSB 0x40 reads as controller 123 (0x40) and 124 (0x05); the two 0xF8 clocks count 2.
  Pass({Message(0xB1, 7, 100), Message(0xE0, 0x05, 0x40), Message(0xF8), Message(0xF8)});
  EXPECT_EQ(host.GetController(1, 7), 100);
  EXPECT_EQ(host.GetController(0, 123), 0x40);
  EXPECT_EQ(host.GetController(0, 124), 0x05);
  EXPECT_EQ(host.GetMidiClock(), 2u);
  // A channel above 15 or a controller above 127 reads 0.
  EXPECT_EQ(host.GetController(16, 7), 0);
  EXPECT_EQ(host.GetController(1, 128), 0);
  EXPECT_EQ(host.GetController(255, 255), 0);
  // Start (0xFA) resets the clock count to 0.
  Pass({Message(0xFA)});
  EXPECT_EQ(host.GetMidiClock(), 0u);
}

class FixedAudio : public lv::AudioInput {
 public:
  FixedAudio() {
    // spectrum[i] = i, so reading 1023 at the last index shows the host hands back this input's
    // own array.
    for (int i = 0; i < kSpectrumLength; ++i) spectrum[i] = static_cast<float>(i);
  }
  void ProcessPass() override {}
  const float* Spectrum() const override { return spectrum; }
  // Band levels are 0.1 × (band + 1): band 5 gives 0.6, and any band outside 0..kBandCount-1 gives
  // 0.
  float BandLevel(int band) const override { return band >= 0 && band < kBandCount ? 0.1f * (band + 1) : 0.0f; }
  float Level() const override { return 99.0f; }
  float Beat() const override { return beat; }

  float spectrum[kSpectrumLength];
  float beat = 0.0f;
};

TEST(LorvaneHost, AudioValuesComeFromTheAudioInputOrReadZero) {
  lv::LorvaneHost host(nullptr);
  // Length and band count are fixed, and the spectrum is a non-null zeroed array even with no
  // audio input.
  EXPECT_EQ(host.GetSpectrumLength(), 1024);
  EXPECT_EQ(host.GetNumBands(), 6);
  ASSERT_NE(host.GetSpectrum(), nullptr);
  EXPECT_EQ(host.GetSpectrum()[1023], 0.0f);
  EXPECT_EQ(host.GetLevel(), 0.0f);
  EXPECT_FALSE(host.GetBeat());

  FixedAudio audio;
  host.audioInput = &audio;
  EXPECT_EQ(host.GetSpectrum()[1023], 1023.0f);
  EXPECT_FLOAT_EQ(host.GetBandLevel(5), 0.6f);
  EXPECT_EQ(host.GetBandLevel(6), 0.0f);
  EXPECT_EQ(host.GetBandLevel(-1), 0.0f);
  // Level() answers 99, yet GetLevel gives 0.1, band 0's level.
  EXPECT_FLOAT_EQ(host.GetLevel(), 0.1f);  // band 0, not the overall level
  EXPECT_FALSE(host.GetBeat());
  audio.beat = 1.0f;
  // Beat 0.0 reads false and 1.0 reads true.
  EXPECT_TRUE(host.GetBeat());
}

}  // namespace
}  // namespace lvtest
