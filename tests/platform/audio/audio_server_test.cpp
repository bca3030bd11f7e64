// The audio input and the sound output on a real server the test starts and
// ends itself: jackd on its dummy backend at 44.1 and 48 kHz, and a private
// PipeWire daemon at 48 kHz reached through PipeWire's libjack (those cases
// run again in a process of their own with that libjack loaded; see
// CMakeLists.txt). Sound is played in by jack-play and recorded by
// jack-record, third-party clients that performers use.
//
// Every sound is written by formula at the server's rate, so "the same
// sound" at 44.1 kHz is the same formula at 44.1 kHz. Its analysis there
// comes from the file-backed input, with no server and no conversion.
//
// A case is red only for the program's loss. A measure spoilt by another's
// (the server's xruns, in its output; jack-play or jack-record telling they
// fell behind; a machine that held up the test's own probe thread as long
// as the program could wait) is taken again, up to kMeasures times; when
// every measure was spoilt so, the case is skipped with their figures. A
// failed case prints the server's output and the audio code's log.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "alsa_server_pcm.h"
#include "audio/audio_input.h"
#include "platform/audio/audio_log.h"
#include "platform/audio/file_wave_in.h"
#include "platform/audio/sound_device.h"
#include "platform/audio/wave_in.h"
#include "server_clients.h"
#include "server_cycles.h"
#include "starvation_probe.h"
#include "support/dummy_jack_server.h"
#include "support/pipewire_test_server.h"
#include "wav_bytes.h"

namespace {

using Spectrum1024 = std::array<float, AudioInput::kSpectrumLength>;
using namespace std::chrono_literals;

constexpr double kPi = 3.14159265358979323846;
constexpr int kToneBin = 46;  // 1 kHz at 44.1 kHz: 1000 / (44100 / 2048) = 46.4
// Measures taken, at most, while each is spoilt by another's loss.
constexpr int kMeasures = 5;
// Ten seconds of sound in jack-record's ring: its own (4,096 frames, 93 ms)
// runs over whenever the machine holds up its disk thread that long.
// (jack-play keeps its own: it drops as much of a file's end as its ring
// holds, and says when its disk thread falls behind.)
constexpr const char* kRecorderRing = "441000";

// Log lines of the audio code, for the messages a performer would read.
std::mutex logMutex;
std::vector<std::string> logLines;
std::string LogText() {
  std::lock_guard lock(logMutex);
  std::string text;
  for (const std::string& line : logLines) text += line + "\n";
  return text;
}
void CaptureLine(const char* line) {
  std::lock_guard lock(logMutex);
  logLines.emplace_back(line);
}
bool Logged(const std::string& part) {
  std::lock_guard lock(logMutex);
  return std::any_of(logLines.begin(), logLines.end(),
                     [&](const std::string& line) { return line.find(part) != std::string::npos; });
}
long LoggedCount(const std::string& line) {
  std::lock_guard lock(logMutex);
  return std::count(logLines.begin(), logLines.end(), line);
}

struct Partial {
  double hz;
  double amplitude;  // of full scale
};
const std::vector<Partial> kTone = {{1000, 0.25}};
// Bass, mids and highs at once, loud and quiet, up to where the weights of
// the top bins count most. Each partial sits on the centre of a bin whose
// number is a multiple of 4 (bin × 44100 / 2048 Hz), so at 44.1 kHz every
// 512-frame buffer holds the same sound and every analysis is the same,
// wherever the sound starts against the buffers.
constexpr double kBinHz = 44100.0 / 2048;
const std::vector<Partial> kChord = {{8 * kBinHz, 0.2},     {48 * kBinHz, 0.1},    {160 * kBinHz, 0.03},
                                     {420 * kBinHz, 0.01},  {700 * kBinHz, 0.003}, {880 * kBinHz, 0.001}};

// A stereo 16-bit WAV of the partials at `rate`, `seconds` long.
std::string WriteSound(const std::string& name, const std::vector<Partial>& partials, uint32_t rate,
                       double seconds) {
  wavtest::WavSpec spec;
  spec.rate = rate;
  // A second of silence first: the two channels are connected one after
  // the other meanwhile, so neither starts mid-sound with a click.
  spec.samples.assign(size_t{rate} * 2, 0);
  const auto frames = static_cast<size_t>(rate * seconds);
  for (size_t i = 0; i < frames; ++i) {
    double v = 0;
    for (const Partial& p : partials) v += p.amplitude * std::sin(2 * kPi * p.hz * static_cast<double>(i) / rate);
    const auto s = static_cast<int16_t>(std::lround(v * 32767));
    spec.samples.push_back(s);
    spec.samples.push_back(s);
  }
  const std::string path =
      testing::TempDir() + name + "_" + std::to_string(rate) + "_" + std::to_string(getpid()) + ".wav";
  wavtest::WriteWav(path, spec);
  return path;
}

// One analysis: the spectrum, and where the ring's write position stood.
// The analysis reads its ring unrotated, so the spectrum of a steady sound
// depends on that position (the seam between the newest and the oldest
// samples); analyses are compared only with others at the same position.
struct Analysis {
  Spectrum1024 spectrum;
  int position;
};

// The analyses of the sound at 44.1 kHz through the file-backed input: one
// after every buffer.
std::vector<Analysis> FileAnalyses(const std::string& path) {
  audio::FileWaveInDevices devices(path, audio::FilePacing::OnDemand);
  AudioInput input(devices);
  input.FindDevices();
  input.Open(input.FirstDevice());
  std::vector<Analysis> analyses;
  while (devices.DeliverNextBuffer()) {
    input.Process();
    Analysis a;
    std::copy_n(input.GetSpectrum(), a.spectrum.size(), a.spectrum.begin());
    a.position = input.RingWritePosition();
    analyses.push_back(a);
  }
  input.Open(nullptr);
  return analyses;
}

// The analyses that heard only the sound: the first and last few, whose
// ring still held the silence around it, are left out.
std::vector<Analysis> Steady(const std::vector<Analysis>& all) {
  std::vector<Analysis> sounding;
  for (const Analysis& a : all)
    if (*std::max_element(a.spectrum.begin(), a.spectrum.end()) > 0) sounding.push_back(a);
  constexpr size_t kEdge = 8;
  if (sounding.size() <= 2 * kEdge) return {};
  return {sounding.begin() + kEdge, sounding.end() - kEdge};
}

// The median, bin by bin, of the analyses at ring position `position` (-1:
// all). A median, so that the few analyses a glitch spoils (a click from a
// late connection, buffers the machine held up past the input's six) do
// not count.
Spectrum1024 MedianOf(const std::vector<Analysis>& analyses, int position = -1) {
  Spectrum1024 median{};
  std::vector<float> values;
  for (size_t bin = 0; bin < median.size(); ++bin) {
    values.clear();
    for (const Analysis& a : analyses)
      if (position < 0 || a.position == position) values.push_back(a.spectrum[bin]);
    if (values.empty()) continue;
    std::nth_element(values.begin(), values.begin() + static_cast<long>(values.size() / 2), values.end());
    median[bin] = values[values.size() / 2];
  }
  return median;
}

// The tolerance of a live analysis against the 44.1 kHz one: 1% of each
// bin's value, for the resampler's passband (within 0.02 dB up to 19 kHz)
// and the level of the sound, plus 0.3% of the largest value, for the noise
// of rounding to 16 bits twice (the sound written at the server's rate, and
// the input's conversion), which the weights of the top bins raise 7000
// times over the bottom ones. Returns the largest share of its tolerance
// that any bin uses (at most 1 to pass), and that bin.
float ShareOfTolerance(const Spectrum1024& got, const Spectrum1024& expected, size_t* worstBin) {
  const float largest = *std::max_element(expected.begin(), expected.end());
  float worst = 0;
  for (size_t bin = 0; bin < expected.size(); ++bin) {
    const float share = std::abs(got[bin] - expected[bin]) / (0.01f * expected[bin] + 0.003f * largest);
    if (share > worst) {
      worst = share;
      *worstBin = bin;
    }
  }
  return worst;
}

// The server's side of a case: its rate, and whether it runs here.
class Server {
 public:
  virtual ~Server() = default;
  virtual bool Running() const = 0;
  virtual uint32_t Rate() const = 0;
  // Kills the server as a crash would, then starts it again; false when it
  // does not come back.
  virtual bool Restart() = 0;
  // What the server has written so far.
  virtual std::string Output() const = 0;
  // Whether it reports the periods it begins late (jackd does; a PipeWire
  // daemon does not).
  virtual bool ReportsXruns() const = 0;
  // The xruns it has reported so far that could have cost a client sound:
  // a period begun 20 ms late or more (the server then runs the periods it
  // owes back to back), or a client that did not finish its period. (jackd
  // on a busy machine reports lateness of microseconds too.)
  int Xruns() const {
    std::istringstream lines(Output());
    int count = 0;
    for (std::string line; std::getline(lines, line);) {
      const size_t at = line.find("XRun = ");
      if (at != std::string::npos ? std::atol(line.c_str() + at + 7) >= 20000 : line.find("XRun:") != std::string::npos)
        ++count;
    }
    return count;
  }
};

class Jackd : public Server {
 public:
  explicit Jackd(uint32_t rate) : rate_(rate), server_(static_cast<int>(rate)) {}
  bool Running() const override { return lvtest::JackTestServerListening(); }
  uint32_t Rate() const override { return rate_; }
  bool Restart() override {
    server_.Kill(SIGKILL);
    server_.Start();
    // Its files come before it takes clients: a third-party client tells.
    return !servertest::AwaitPorts("system:capture", 1).empty();
  }
  std::string Output() const override { return server_.Output(); }
  bool ReportsXruns() const override { return true; }

 private:
  uint32_t rate_;
  lvtest::DummyJackServer server_;
};

class PipeWire : public Server {
 public:
  explicit PipeWire(uint32_t rate) : server_(static_cast<int>(rate)) {}
  bool Running() const override { return server_.Running(); }
  uint32_t Rate() const override { return static_cast<uint32_t>(server_.rate()); }
  bool Restart() override {
    server_.Stop(SIGKILL);
    return server_.Start();
  }
  std::string Output() const override { return server_.Output(); }
  bool ReportsXruns() const override { return false; }

 private:
  lvtest::PipeWireTestServer server_;
};

// The input ports of this process's PortAudio client, left then right.
std::vector<std::string> OurInputPorts() {
  std::vector<std::string> ours;
  for (const std::string& port : servertest::AwaitPorts(":in_", 1))
    if (port.rfind("jack-", 0) != 0 && port.rfind("system", 0) != 0 && port.find("lvtest") == std::string::npos)
      ours.push_back(port);
  return ours;
}

// The audio input of the program (AudioInput over the system's devices)
// opened on the server, fed by jack-play.
class ServerAudioInput {
 public:
  ServerAudioInput() : devices_(audio::CreateSystemWaveInDevices()), input_(*devices_) {
    input_.FindDevices();
    input_.Open(input_.FirstDevice());
  }
  ~ServerAudioInput() { input_.Open(nullptr); }

  AudioInput& input() { return input_; }

  // Runs passes, keeping each new analysis, until `done` holds or 30 s pass.
  template <typename Done>
  std::vector<Analysis> Record(Done done) {
    std::vector<Analysis> analyses;
    Analysis last{{}, input_.RingWritePosition()};
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (!done(analyses) && std::chrono::steady_clock::now() < deadline) {
      input_.Process();
      Analysis now;
      std::copy_n(input_.GetSpectrum(), now.spectrum.size(), now.spectrum.begin());
      now.position = input_.RingWritePosition();
      if (now.position != last.position || now.spectrum != last.spectrum) analyses.push_back(now);
      last = now;
      std::this_thread::sleep_for(1ms);
    }
    return analyses;
  }

  // Plays `path` into the input and returns the analyses made meanwhile.
  // `late` tells when jack-play was not connected before the sound's
  // second of silence had passed, or said it fell behind.
  std::vector<Analysis> Play(const std::string& path, std::string* late = nullptr) {
    const std::vector<std::string> ports = OurInputPorts();
    EXPECT_EQ(ports.size(), 2u) << "the input's two ports";
    if (ports.size() != 2) return {};
    // Zero-order hold: jack-play converts nothing at the file's own rate.
    const std::string said = path + ".player";
    const pid_t player = servertest::Spawn({"jack-play", "-c", "3", path}, said);
    const std::vector<std::string> outs = servertest::AwaitPorts("jack-play", 2);
    const auto playing = std::chrono::steady_clock::now();
    EXPECT_EQ(outs.size(), 2u) << "jack-play's two ports";
    bool connected = true;
    for (size_t i = 0; i < std::min<size_t>(outs.size(), 2); ++i) connected &= servertest::Connect(outs[i], ports[i]);
    if (!late) {
      EXPECT_TRUE(connected) << "jack-play connected to the input";
    }
    const auto connecting = std::chrono::steady_clock::now() - playing;
    std::vector<Analysis> analyses = Record([&](const std::vector<Analysis>&) { return servertest::Wait(player, 0ms); });
    servertest::Stop(player);
    if (late) {
      std::ostringstream told;
      if (!connected) told << "jack_connect's: it did not connect jack-play in 20 s; ";
      if (connecting > 1s)
        told << "jack-play connected " << std::chrono::duration_cast<std::chrono::milliseconds>(connecting).count()
             << " ms after it started, past the sound's second of silence; ";
      std::ifstream in(said);
      const std::string output{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
      if (output.find("late") != std::string::npos) told << "jack-play fell behind: " << output;
      *late = told.str();
    }
    std::remove(said.c_str());
    return analyses;
  }

 private:
  std::unique_ptr<audio::WaveInDevices> devices_;
  AudioInput input_;
};

class AudioOnServer : public testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    if (!servertest::HasTool("/usr/bin/jack-play") || !servertest::HasTool("/usr/bin/jack_connect"))
      GTEST_SKIP() << "no jack-play or jack_connect (Debian package jack-tools)";
    const std::string& name = GetParam();
    if (name == "pipewire48000") {
      if (!lvtest::ProcessUsesPipeWireJack())
        GTEST_SKIP() << "run with PipeWire's libjack loaded (the test's pipewire entry)";
      server_ = std::make_unique<PipeWire>(48000);
    } else {
      if (lvtest::ProcessUsesPipeWireJack()) GTEST_SKIP() << "PipeWire's libjack cannot reach jackd";
      if (!servertest::HasTool("/usr/bin/jackd")) GTEST_SKIP() << "no jackd";
      server_ = std::make_unique<Jackd>(name == "jackd44100" ? 44100 : 48000);
    }
    ASSERT_TRUE(server_->Running()) << "the test's server did not start";
    {
      std::lock_guard lock(logMutex);
      logLines.clear();
    }
    audio::SetLogSink(&CaptureLine);
  }
  void TearDown() override {
    audio::SetLogSink(nullptr);
    if (HasFailure() && server_)
      std::printf("The server's output:\n%s\nThe audio log:\n%s", server_->Output().c_str(), LogText().c_str());
  }

  // Why a measure does not count against the program ("" when it does):
  // the server reported xruns since `xruns`, or the probe was starved.
  std::string OthersLoss(const servertest::StarvationProbe& probe, int xruns) const {
    std::ostringstream loss;
    if (server_->Xruns() > xruns) loss << "the server's: " << server_->Xruns() - xruns << " xruns; ";
    if (probe.Starved()) loss << "the machine's: the test's probe held up " << probe.Longest().count() << " ms; ";
    return loss.str();
  }

  // The steady analyses of `path` played into the input. A measure that
  // heard too little is taken again while the loss was another's; `spoilt`
  // gathers why, and is set when every measure was spoilt.
  std::vector<Analysis> HearSteadily(ServerAudioInput& live, const std::string& path, std::string* spoilt) {
    servertest::StarvationProbe probe;
    spoilt->clear();
    for (int measure = 1; measure <= kMeasures; ++measure) {
      probe.Reset();
      const int xruns = server_->Xruns();
      std::string late;
      std::vector<Analysis> heard = Steady(live.Play(path, &late));
      if (!heard.empty()) {
        spoilt->clear();
        return heard;
      }
      const std::string loss = OthersLoss(probe, xruns) + late;
      if (loss.empty()) {
        spoilt->clear();
        return {};
      }
      *spoilt += "measure " + std::to_string(measure) + ": " + loss + "\n";
      std::printf("Taken again, not the program's loss: %s\n", loss.c_str());
    }
    return {};
  }

  std::unique_ptr<Server> server_;
};

// The input opens at the server's rate; a 1 kHz tone peaks in the bin it
// has at 44.1 kHz, and a chord gives the spectrum it gives at 44.1 kHz.
//
// Tolerance: at each ring position the live tone's bin 46 lies within the
// range the file's analyses at that position span, widened by 1%; the
// median live analysis of the chord is within ShareOfTolerance's bounds of
// the file's (1% of each bin plus 0.3% of the largest). Each analysis starts
// at another phase of the sound, the live run at other phases than the file;
// the resampler passes the partials (up to 19 kHz) within 0.02 dB; the
// 16-bit rounding after it adds noise of half a step, which the weights of
// the top bins raise most.
TEST_P(AudioOnServer, InputOpensAtTheServersRateAndHearsWhatIsHeardAt44k) {
  ServerAudioInput live;
  ASSERT_TRUE(live.input().IsOpen()) << "the input opened";
  EXPECT_TRUE(Logged("Found compatible audio input device"));
  EXPECT_TRUE(Logged("Audio input opened."));

  // The tone: at every ring position it peaks in bin 46, as high as at
  // 44.1 kHz; but where the ring's seam lies mid-window the peak spreads
  // into bin 45, at 44.1 kHz too. (1 kHz lies between bins, so its peak
  // moves with the phase an analysis starts at: the live peak must lie
  // within the range the file's analyses span.)
  std::string spoilt;
  const std::vector<Analysis> tone = HearSteadily(live, WriteSound("tone", kTone, server_->Rate(), 2.0), &spoilt);
  if (!spoilt.empty()) GTEST_SKIP() << "every measure of the tone was spoilt by another's loss:\n" << spoilt;
  const std::vector<Analysis> fileTone = Steady(FileAnalyses(WriteSound("tone", kTone, 44100, 2.0)));
  ASSERT_FALSE(tone.empty()) << "the tone reached the analysis";
  ASSERT_FALSE(fileTone.empty());
  auto peakOf = [](const Spectrum1024& s) { return std::max_element(s.begin(), s.end()) - s.begin(); };
  EXPECT_EQ(peakOf(MedianOf(fileTone, 0)), kToneBin) << "a whole ring of the tone peaks in bin 46";
  int positionsHeard = 0;
  for (int position = 0; position < AudioInput::kRingLength; position += 512) {
    const Spectrum1024 heard = MedianOf(tone, position);
    if (heard[kToneBin] == 0) continue;  // no analysis at this position
    ++positionsHeard;
    std::vector<float> fileValues;
    for (const Analysis& a : fileTone)
      if (a.position == position) fileValues.push_back(a.spectrum[kToneBin]);
    ASSERT_FALSE(fileValues.empty());
    EXPECT_EQ(peakOf(heard), peakOf(MedianOf(fileTone, position))) << "ring position " << position;
    EXPECT_GE(heard[kToneBin], 0.99f * *std::min_element(fileValues.begin(), fileValues.end()));
    EXPECT_LE(heard[kToneBin], 1.01f * *std::max_element(fileValues.begin(), fileValues.end()));
  }
  EXPECT_GT(positionsHeard, 0) << "no analysis of the tone to compare";

  // The chord: the median live analysis is the one the file gives.
  const std::vector<Analysis> chord = HearSteadily(live, WriteSound("chord", kChord, server_->Rate(), 3.0), &spoilt);
  if (!spoilt.empty()) GTEST_SKIP() << "every measure of the chord was spoilt by another's loss:\n" << spoilt;
  const std::vector<Analysis> fileChord = Steady(FileAnalyses(WriteSound("chord", kChord, 44100, 3.0)));
  ASSERT_FALSE(chord.empty()) << "the chord reached the analysis";
  ASSERT_FALSE(fileChord.empty());
  const Spectrum1024& expected = fileChord.front().spectrum;
  for (const Analysis& a : fileChord) ASSERT_EQ(a.spectrum, expected) << "the file's analyses are all the same";
  size_t worstBin = 0;
  const float share = ShareOfTolerance(MedianOf(chord), expected, &worstBin);
  EXPECT_LE(share, 1.0f) << "bin " << worstBin << ": " << share << " of the tolerance";
}

// With nothing playing every analysis is exact zeros: no noise is added on
// the way, by dither or by the conversion.
TEST_P(AudioOnServer, SilenceGivesExactZeros) {
  ServerAudioInput live;
  ASSERT_TRUE(live.input().IsOpen());
  const std::vector<Analysis> analyses =
      live.Record([&](const std::vector<Analysis>& seen) { return seen.size() >= 20; });
  ASSERT_GE(analyses.size(), 20u) << "buffers kept coming";
  for (const Analysis& a : analyses) ASSERT_EQ(*std::max_element(a.spectrum.begin(), a.spectrum.end()), 0.0f);
  EXPECT_EQ(live.input().GetLevel(), 0.0f);
  EXPECT_EQ(live.input().GetBeat(), 0);
}

// Where nothing is resampled the 16-bit samples are the very ones sent: a
// quiet signal a few steps high arrives bit for bit.
// Only a server at the file's own rate passes samples through unconverted.
class AudioOnServerAtTheFilesRate : public AudioOnServer {};

TEST_P(AudioOnServerAtTheFilesRate, QuietSoundArrivesBitForBit) {
  std::vector<int16_t> sent;
  uint32_t noise = 12345;
  for (int i = 0; i < 4 * 44100 * 2; ++i) {
    noise = noise * 1664525u + 1013904223u;
    sent.push_back(static_cast<int16_t>(static_cast<int>(noise >> 16) % 41 - 20));
  }
  wavtest::WavSpec spec;
  spec.samples = sent;
  const std::string path = testing::TempDir() + "quiet_44100_" + std::to_string(getpid()) + ".wav";
  wavtest::WriteWav(path, spec);

  std::unique_ptr<audio::WaveInDevices> devices = audio::CreateSystemWaveInDevices();
  ASSERT_GT(devices->GetNumDevs(), 0u);
  std::mutex mutex;
  std::vector<int16_t> received;
  // Declared before the input, so that they outlive it even when an
  // assertion returns early.
  std::vector<std::array<uint8_t, 2048>> data(6);
  std::vector<audio::WaveHeader> headers(6);
  bool stopping = false;  // Reset hands every buffer back; they stay out
  std::unique_ptr<audio::WaveIn> in;
  in = devices->Open(0, {}, [&](audio::WaveHeader* header) {
    std::lock_guard lock(mutex);
    const auto* samples = reinterpret_cast<const int16_t*>(header->data);
    received.insert(received.end(), samples, samples + header->bytesRecorded / 2);
    if (!stopping) in->AddBuffer(header);
  });
  ASSERT_NE(in, nullptr);
  for (size_t i = 0; i < headers.size(); ++i) {
    headers[i] = {data[i].data(), 2048, 0, nullptr};
    in->AddBuffer(&headers[i]);
  }
  ASSERT_TRUE(in->Start());
  const std::vector<std::string> ports = OurInputPorts();
  ASSERT_EQ(ports.size(), 2u);
  const pid_t player = servertest::Spawn({"jack-play", "-c", "3", path});
  const std::vector<std::string> outs = servertest::AwaitPorts("jack-play", 2);
  ASSERT_EQ(outs.size(), 2u);
  for (size_t i = 0; i < 2; ++i) EXPECT_TRUE(servertest::Connect(outs[i], ports[i]));
  EXPECT_TRUE(servertest::Wait(player, 30s));
  servertest::Stop(player);
  {
    std::lock_guard lock(mutex);
    stopping = true;
  }
  in->Reset();
  in.reset();

  // The sound arrives from wherever the connections caught it, and jack-play
  // may drop its last block when it quits: from a point a second in, when
  // both channels are connected, to the last sound heard, every frame must
  // be exact.
  while (!received.empty() && received.back() == 0) received.pop_back();
  std::lock_guard lock(mutex);
  auto start = std::find_if(received.begin(), received.end(), [](int16_t v) { return v != 0; });
  ASSERT_NE(start, received.end()) << "nothing arrived";
  const size_t at = static_cast<size_t>(start - received.begin()) / 2 * 2 + 2 * 44100;
  constexpr size_t kProbe = 64;
  ASSERT_GE(received.size(), at + kProbe);
  auto found = std::search(sent.begin(), sent.end(), received.begin() + static_cast<long>(at),
                           received.begin() + static_cast<long>(at + kProbe));
  ASSERT_NE(found, sent.end()) << "the first samples heard are not any sent";
  const size_t offset = static_cast<size_t>(found - sent.begin());
  const size_t compared = std::min(sent.size() - offset, received.size() - at);
  EXPECT_GT(compared, size_t{44100} * 2) << "a second of sound and more was compared";
  size_t differing = 0;
  for (size_t i = 0; i < compared; ++i) differing += sent[offset + i] != received[at + i];
  EXPECT_EQ(differing, 0u) << "of " << compared << " samples";
}

// Float samples of a WAV written by jack-record (32-bit float), interleaved.
std::vector<float> ReadFloatWav(const std::string& path, int* channels) {
  std::ifstream in(path, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<float> samples;
  for (size_t at = 12; at + 8 <= bytes.size();) {
    uint32_t size;
    std::memcpy(&size, &bytes[at + 4], 4);
    if (std::memcmp(&bytes[at], "fmt ", 4) == 0) {
      uint16_t count;
      std::memcpy(&count, &bytes[at + 10], 2);
      *channels = count;
    } else if (std::memcmp(&bytes[at], "data", 4) == 0) {
      samples.resize(std::min<size_t>(size, bytes.size() - at - 8) / 4);
      std::memcpy(samples.data(), &bytes[at + 8], samples.size() * 4);
    }
    at += 8 + size + (size & 1);
  }
  return samples;
}

// Amplitude of the `hz` component of channel 0 over whole periods.
double AmplitudeAt(const std::vector<float>& samples, int channels, size_t from, size_t frames, double hz,
                   double rate) {
  double re = 0, im = 0;
  for (size_t i = 0; i < frames; ++i) {
    const double phase = 2 * kPi * hz * static_cast<double>(i) / rate;
    re += samples[(from + i) * channels] * std::cos(phase);
    im += samples[(from + i) * channels] * std::sin(phase);
  }
  return 2 * std::hypot(re, im) / static_cast<double>(frames);
}

// The median amplitude of the `hz` component of channel 0 over the tenths of
// a second of the last part of a stereo recording, well after the
// connections: a tenth the machine held the output's feeder up in (and
// left partly silent) does not move it.
double MedianAmplitude(const std::vector<float>& stereo, double hz, double rate) {
  const size_t tenth = static_cast<size_t>(rate) / 10;
  std::vector<double> levels;
  for (size_t from = stereo.size() / 2 * 4 / 10; from + tenth <= stereo.size() / 2; from += tenth)
    levels.push_back(AmplitudeAt(stereo, 2, from, tenth, hz, rate));
  if (levels.empty()) return 0;
  std::nth_element(levels.begin(), levels.begin() + static_cast<long>(levels.size() / 2), levels.end());
  return levels[levels.size() / 2];
}

// A looping buffer of a 1 kHz tone written at 44.1 kHz, a quarter of full
// scale, playing on `output`.
std::unique_ptr<audio::SoundBuffer> PlayTone(audio::SoundDevice& output) {
  audio::SoundBufferDesc desc;
  desc.bufferBytes = 44100 * 4;
  std::unique_ptr<audio::SoundBuffer> buffer = output.CreateSoundBuffer(desc);
  void* first;
  uint32_t firstBytes;
  if (!buffer || buffer->Lock(0, desc.bufferBytes, &first, &firstBytes, nullptr, nullptr) != audio::SoundResult::Ok)
    return nullptr;
  auto* samples = static_cast<int16_t*>(first);
  for (uint32_t i = 0; i < 44100; ++i)
    samples[2 * i] = samples[2 * i + 1] = static_cast<int16_t>(std::lround(8192 * std::sin(2 * kPi * 1000 * i / 44100.0)));
  buffer->Unlock(first, firstBytes, nullptr, 0);
  buffer->Play(true);
  return buffer;
}

// The sound output's two ports on the server, leaving out the tools' and
// the test's own.
void OutputPorts(std::vector<std::string>* ports) {
  for (const std::string& port : servertest::AwaitPorts(":out_", 1))
    if (port.rfind("jack-", 0) != 0 && port.rfind("system", 0) != 0 && port.find("lvtest") == std::string::npos)
      ports->push_back(port);
  ASSERT_FALSE(ports->empty()) << "the output's ports";
  ASSERT_EQ(ports->size(), 2u) << "the output's two ports";
}

// Three seconds of the sound output's two ports as jack-record hears them,
// interleaved; jack-record's ring holds ten seconds, so a machine that
// holds its disk thread up loses nothing.
void RecordOutput(const std::string& name, std::vector<float>* recorded) {
  std::vector<std::string> ports;
  ASSERT_NO_FATAL_FAILURE(OutputPorts(&ports));
  const std::string path = testing::TempDir() + name + "_" + std::to_string(getpid()) + ".wav";
  const pid_t recorder = servertest::Spawn({"jack-record", "-b", "441000", "-t", "3", path});
  const std::vector<std::string> ins = servertest::AwaitPorts("jack-record", 2);
  ASSERT_EQ(ins.size(), 2u) << "jack-record's two ports";
  for (size_t i = 0; i < 2; ++i) EXPECT_TRUE(servertest::Connect(ports[i], ins[i]));
  ASSERT_TRUE(servertest::Wait(recorder, 30s)) << "jack-record ended";
  int channels = 0;
  *recorded = ReadFloatWav(path, &channels);
  ASSERT_EQ(channels, 2);
}

// The sound output opens at the server's rate and a 1 kHz tone written at
// 44.1 kHz plays at 1 kHz, at its level: converted, not played fast or
// slow. No period is played as silence while the machine runs the program
// on time.
TEST_P(AudioOnServer, SoundOutputPlaysAt44kSoundAtTheServersRate) {
  if (!servertest::HasTool("/usr/bin/jack-record")) GTEST_SKIP() << "no jack-record";
  std::string error;
  std::unique_ptr<audio::SoundDevice> output = audio::OpenSoundOutput(&error);
  ASSERT_NE(output, nullptr) << error;
  std::unique_ptr<audio::SoundBuffer> buffer = PlayTone(*output);
  ASSERT_NE(buffer, nullptr);

  std::vector<std::string> ports;
  ASSERT_NO_FATAL_FAILURE(OutputPorts(&ports));

  const double rate = server_->Rate();
  const std::string path = testing::TempDir() + "output_" + GetParam() + "_" + std::to_string(getpid()) + ".wav";
  const std::string said = path + ".recorder";
  servertest::ServerCycles cycles;
  ASSERT_TRUE(cycles.ok()) << "the test's own client on the server";
  // The server's loss: the xruns it reports and the periods it began late
  // or ran to catch up.
  auto serverLate = [&] { return server_->Xruns() + cycles.Late(); };
  servertest::StarvationProbe probe([&] { return output->SilencedPeriods(); }, serverLate);
  std::string spoilt;
  for (int measure = 1; measure <= kMeasures; ++measure) {
    probe.Reset();
    const int xruns = server_->Xruns();
    const int late = cycles.Late();
    cycles.TakeLongestGap();
    const pid_t recorder = servertest::Spawn({"jack-record", "-b", kRecorderRing, "-t", "3", path}, said);
    const std::vector<std::string> ins = servertest::AwaitPorts("jack-record", 2);
    ASSERT_EQ(ins.size(), 2u) << "jack-record's two ports";
    bool connected = true;
    for (size_t i = 0; i < 2; ++i) connected &= servertest::Connect(ports[i], ins[i]);
    ASSERT_TRUE(servertest::Wait(recorder, 30s)) << "jack-record ended";

    int channels = 0;
    const std::vector<float> recorded = ReadFloatWav(path, &channels);
    ASSERT_EQ(channels, 2);
    const size_t frames = recorded.size() / 2;
    // Half a second from the last part, well after the connections.
    const size_t from = frames * 6 / 10;
    const bool long_enough = frames > static_cast<size_t>(rate);
    // The median of its tenths, as the lost-server case measures it.
    const double level = long_enough ? MedianAmplitude(recorded, 1000, rate) : 0;
    // Played unconverted, the tone would sound at 1000 * rate / 44100 Hz.
    const double unconverted =
        long_enough && rate != 44100
            ? AmplitudeAt(recorded, 2, from, static_cast<size_t>(rate) / 2, 1000 * rate / 44100, rate)
            : 0;
    std::ostringstream figures;
    figures << frames << " frames recorded, level " << level << " (0.25 asked), " << unconverted
            << " at the unconverted pitch; " << probe.Rises() << " periods played as silence, " << probe.RisesOnTime()
            << " of them with the test's probe on time and no xrun near; probe held up " << probe.Longest().count()
            << " ms at most, " << server_->Xruns() - xruns << " xruns, " << cycles.Late() - late
            << " periods begun late or run to catch up, " << cycles.TakeLongestGap() << " ms at most between two";
    std::string loss = OthersLoss(probe, xruns);
    if (!connected) loss += "jack_connect's: it did not connect jack-record in 20 s; ";
    if (cycles.Late() > late)
      loss += "the server's: " + std::to_string(cycles.Late() - late) + " periods begun late or run to catch up; ";
    {
      std::ifstream in(said);
      const std::string told{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
      if (told.find("error") != std::string::npos) loss += "jack-record's: " + told;
    }
    // The program's feeder fell behind while the machine ran the probe, and
    // the server, on time. A server that reports no xruns is seen only
    // through the periods that reach the test's client: there, only a
    // measure with no late period and no hold-up at all tells.
    const bool calm = cycles.Late() == late && !probe.Starved();
    if (probe.RisesOnTime() > 0 && (server_->ReportsXruns() || calm))
      FAIL() << "the program's loss: its sound output ran dry; " << figures.str();
    const bool heard = long_enough && std::abs(level - 0.25) <= 0.25 * 0.01 && unconverted < 0.002;
    if (heard) break;
    if (loss.empty()) FAIL() << "the program's loss: " << figures.str();
    spoilt += "measure " + std::to_string(measure) + ": " + loss + figures.str() + "\n";
    std::printf("Taken again, not the program's loss: %s%s\n", loss.c_str(), figures.str().c_str());
    if (measure == kMeasures) GTEST_SKIP() << "every measure was spoilt by another's loss:\n" << spoilt;
  }
  std::remove(said.c_str());
  buffer->Stop();
  // What was played as silence is told, as the performer reads it: within
  // a second or so of the count changing.
  if (output->SilencedPeriods() > 0) {
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (!Logged("Audio: the sound output ran dry: ") && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(10ms);
    EXPECT_TRUE(Logged("Audio: the sound output ran dry: ")) << output->SilencedPeriods() << " periods";
  }
}

// Where ALSA defines its plug-ins onto sound servers ("jack", "default"
// routed to it, "pulse"), PortAudio lists them before its JACK devices; none
// is offered as an input, the server's own inputs come first, and the sound
// output plays through a JACK client of its own: a stream on such a plug-in
// would never learn of its server's loss.
TEST_P(AudioOnServer, NoAlsaPlugInOntoTheServerIsTaken) {
  std::unique_ptr<audio::WaveInDevices> devices = audio::CreateSystemWaveInDevices();
  ASSERT_GT(devices->GetNumDevs(), 0u);
  for (uint32_t id = 0; id < devices->GetNumDevs(); ++id) {
    audio::WaveInCaps caps;
    ASSERT_TRUE(devices->GetDevCaps(id, &caps));
    EXPECT_EQ(audio::AlsaPcmServer(caps.productName), audio::AlsaServer::None) << caps.productName << " offered";
  }
  audio::WaveInCaps first;
  ASSERT_TRUE(devices->GetDevCaps(0, &first));
  EXPECT_FALSE(servertest::Ports(first.productName + ":").empty()) << first.productName << " is not the server's";

  std::string error;
  std::unique_ptr<audio::SoundDevice> output = audio::OpenSoundOutput(&error);
  ASSERT_NE(output, nullptr) << error;
  EXPECT_EQ(servertest::AwaitPorts("Lorvan GPU sound output:", 2).size(), 2u) << "the output's own client";
}

// The server goes away under the open input and another starts: the input
// is told lost, and Restore opens it on the new server, where it hears a
// tone in the tone's bin again, as loud as before. A working input is left as it is. (Runs last of the cases: PortAudio,
// whose JACK host joined the killed server, stays as it is for the rest of
// the process.)
TEST_P(AudioOnServer, ZInputLostWithItsServerOpensAgainOnTheNextOne) {
  // On the centre of bin 48 at 44.1 kHz: its peak stays in that bin at every
  // ring position.
  constexpr int kCentredBin = 48;
  const std::vector<Partial> centred = {{kCentredBin * kBinHz, 0.25}};
  auto peakBin = [](const Spectrum1024& s) { return std::max_element(s.begin(), s.end()) - s.begin(); };
  ServerAudioInput live;
  AudioInput& input = live.input();
  ASSERT_TRUE(input.IsOpen());
  const long opens = LoggedCount("Attempting to open audio input...");
  EXPECT_TRUE(input.Restore());
  EXPECT_EQ(LoggedCount("Attempting to open audio input..."), opens) << "a working input was opened again";
  std::string spoilt;
  const std::vector<Analysis> first = HearSteadily(live, WriteSound("centred", centred, server_->Rate(), 2.0), &spoilt);
  if (!spoilt.empty()) GTEST_SKIP() << "every measure before the restart was spoilt by another's loss:\n" << spoilt;
  ASSERT_FALSE(first.empty()) << "the tone reached the analysis";
  EXPECT_EQ(peakBin(MedianOf(first)), kCentredBin);

  ASSERT_TRUE(server_->Restart()) << "the test's server did not start again";
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  while (!input.IsLost() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(10ms);
  ASSERT_TRUE(input.IsLost()) << "the loss was not told";
  EXPECT_TRUE(input.IsOpen()) << "a lost input stays open, silent, until it is closed";
  EXPECT_TRUE(servertest::Ports(":in_").empty()) << "an input on the new server before it was asked for";

  ASSERT_TRUE(input.Restore());
  EXPECT_TRUE(input.IsOpen());
  EXPECT_FALSE(input.IsLost());
  const std::vector<Analysis> again = HearSteadily(live, WriteSound("centred", centred, server_->Rate(), 2.0), &spoilt);
  if (!spoilt.empty()) GTEST_SKIP() << "every measure after the restart was spoilt by another's loss:\n" << spoilt;
  ASSERT_FALSE(again.empty()) << "the tone reached the analysis on the new server";
  EXPECT_EQ(peakBin(MedianOf(again)), kCentredBin);
  EXPECT_NEAR(MedianOf(again)[kCentredBin], MedianOf(first)[kCentredBin], 0.01f * MedianOf(first)[kCentredBin]);
}

// The server goes away under the output while a tone plays: the loss is
// told once, the output stays off the server started next until Restore
// opens it there, and the tone that played through the loss, its buffer
// untouched, is heard again at its level. A working output is left as it is.
TEST_P(AudioOnServer, ZSoundOutputLostWithItsServerPlaysAgainOnTheNextOne) {
  if (!servertest::HasTool("/usr/bin/jack-record")) GTEST_SKIP() << "no jack-record";
  std::atomic<int> told{0};  // outlives the output that tells it
  std::string error;
  std::unique_ptr<audio::SoundDevice> output = audio::OpenSoundOutput(&error);
  ASSERT_NE(output, nullptr) << error;
  output->OnLost([&] { ++told; });
  EXPECT_TRUE(output->Restore());
  EXPECT_EQ(LoggedCount("Audio: the sound output plays again on the JACK server"), 0) << "a working output reopened";
  std::unique_ptr<audio::SoundBuffer> buffer = PlayTone(*output);
  ASSERT_NE(buffer, nullptr);
  const double rate = server_->Rate();
  auto level = [&](const std::vector<float>& recorded) { return MedianAmplitude(recorded, 1000, rate); };
  std::vector<float> before;
  ASSERT_NO_FATAL_FAILURE(RecordOutput("lost_before_" + GetParam(), &before));
  EXPECT_NEAR(level(before), 0.25, 0.25 * 0.01);

  ASSERT_TRUE(server_->Restart()) << "the test's server did not start again";
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  while (!output->IsLost() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(10ms);
  ASSERT_TRUE(output->IsLost()) << "the loss was not seen";
  while (told.load() == 0 && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(10ms);
  EXPECT_EQ(told.load(), 1);
  EXPECT_TRUE(servertest::Ports("sound output").empty()) << "the output on the new server before it was asked for";

  ASSERT_TRUE(output->Restore());
  EXPECT_FALSE(output->IsLost());
  std::vector<float> after;
  ASSERT_NO_FATAL_FAILURE(RecordOutput("lost_after_" + GetParam(), &after));
  EXPECT_NEAR(level(after), 0.25, 0.25 * 0.01) << "the tone playing through the loss";
  EXPECT_EQ(told.load(), 1) << "told once";
  EXPECT_TRUE(buffer->IsPlaying());
}

INSTANTIATE_TEST_SUITE_P(Servers, AudioOnServer, testing::Values("jackd44100", "jackd48000", "pipewire48000"),
                         [](const testing::TestParamInfo<std::string>& info) { return info.param; });
INSTANTIATE_TEST_SUITE_P(Servers, AudioOnServerAtTheFilesRate, testing::Values("jackd44100"),
                         [](const testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace
