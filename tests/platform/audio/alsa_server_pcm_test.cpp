// Which of ALSA's PCMs play through a sound server, read from an ALSA
// configuration of the test's own (the system's main file, then
// definitions as desktops and performers write them).
#include "alsa_server_pcm.h"

#include <alsa/asoundlib.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace {

// Defines PCMs through every way one can lead to another: a slave named, given as a block, or
// defined in place, an asym's capture side, a rate over a plug, a direct prefix such as
// "plug:lvjack", a PCM whose slave is itself, and one whose slave comes from an argument's
// default.
constexpr const char* kConfig = R"(<confdir:alsa.conf>
pcm.lvjack { type jack playback_ports { 0 system:playback_1 } }
pcm.lvpulse { type pulse }
pcm.lvpipewire { type pipewire }
pcm.lvplug { type plug slave.pcm "lvjack" }
pcm.lvplugblock { type plug slave { pcm "lvpulse" } }
pcm.lvinplace { type plug slave.pcm { type jack } }
pcm.lvasym { type asym playback.pcm "null" capture.pcm { type plug slave { pcm "lvjack" } } }
pcm.lvrate { type rate slave { pcm "lvplug" rate 48000 } }
pcm.lvcard { type hw card 0 }
pcm.lvloop { type plug slave.pcm "lvloop" }
pcm.lvargs { @args [ TARGET ] @args.TARGET { type string default "lvpulse" } type plug slave.pcm $TARGET }
)";

// Points ALSA at kConfig for the whole suite and puts the caller's setting back afterwards.
class AlsaServerPcm : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    const char* given = std::getenv("ALSA_CONFIG_PATH");
    // had_ keeps an unset variable apart from one set to an empty string, so TearDownTestSuite
    // restores whichever it was.
    if (given != nullptr) saved_ = given;
    had_ = given != nullptr;
    // The process id keeps concurrent runs from writing the same file.
    path_ = testing::TempDir() + "alsa_server_pcm_" + std::to_string(getpid()) + ".conf";
    std::ofstream(path_) << kConfig;
    setenv("ALSA_CONFIG_PATH", path_.c_str(), 1);
    // Drops ALSA's cached global configuration, so the next lookup reads the file just set rather
    // than one loaded earlier.
    snd_config_update_free_global();
  }
  static void TearDownTestSuite() {
    if (had_) {
      setenv("ALSA_CONFIG_PATH", saved_.c_str(), 1);
    } else {
      unsetenv("ALSA_CONFIG_PATH");
    }
    // Drops the cache again, so later code reads the restored configuration, not the test's.
    snd_config_update_free_global();
    std::remove(path_.c_str());
  }

 private:
  // Static because the suite hooks are static.
  static inline std::string path_, saved_;
  static inline bool had_ = false;
};

TEST_F(AlsaServerPcm, FollowsWhereEachPcmPassesItsSound) {
  using audio::AlsaServer;
  const struct {
    const char* name;
    AlsaServer server;
  } cases[] = {
      {"lvjack", AlsaServer::Jack},        {"lvpulse", AlsaServer::Other},     {"lvpipewire", AlsaServer::Other},
      {"lvplug", AlsaServer::Jack},        {"lvplugblock", AlsaServer::Other}, {"lvinplace", AlsaServer::Jack},
      {"lvasym", AlsaServer::Jack},        {"lvrate", AlsaServer::Jack},       {"plug:lvjack", AlsaServer::Jack},
      {"lvargs", AlsaServer::Other},       {"lvcard", AlsaServer::None},       {"null", AlsaServer::None},
      {"lvloop", AlsaServer::None},        {"not defined", AlsaServer::None},  {"", AlsaServer::None},
      // PortAudio's name for a sound card's device.
      {"HDA Intel PCH: ALC892 Analog (hw:0,0)", AlsaServer::None},
  };
  // Streaming the name tells which case failed, since the loop hides it.
  for (const auto& c : cases) EXPECT_EQ(audio::AlsaPcmServer(c.name), c.server) << c.name;
}

}  // namespace
