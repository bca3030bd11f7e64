#pragma once
// A JACK server on its dummy backend for the tests that need real JACK
// ports, under a name of the test process's own, so that no other program
// (or test) running meanwhile joins it as the default server.
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "end_child.h"

namespace lvtest {

inline const std::string& JackTestServerName() {
  static const std::string name = "lvmiditest" + std::to_string(getpid());
  return name;
}

// Whether the test's server is up, told by the files it keeps in /dev/shm.
inline bool JackTestServerListening() {
  const std::string prefix = "jack_" + JackTestServerName() + "_" + std::to_string(getuid()) + "_";
  std::error_code code;
  for (const auto& entry : std::filesystem::directory_iterator("/dev/shm", code))
    if (entry.path().filename().string().rfind(prefix, 0) == 0) return true;
  return false;
}

// Started for the test when none runs and the machine has jackd, at `rate`;
// ended again by the test that started it. Every JACK client of the process
// joins it.
class DummyJackServer {
 public:
  explicit DummyJackServer(int rate = 48000)
      : rate_(rate),
        output_(std::filesystem::temp_directory_path() / ("lvjackd" + std::to_string(getpid()) + "_" +
                                                          std::to_string(++Serial()) + ".log")) {
    setenv("JACK_DEFAULT_SERVER", JackTestServerName().c_str(), 1);
    if (JackTestServerListening() || access("/usr/bin/jackd", X_OK) != 0) return;
    Start();
  }
  ~DummyJackServer() {
    Kill(SIGTERM);
    std::error_code code;
    std::filesystem::remove(output_, code);
  }
  DummyJackServer(const DummyJackServer&) = delete;
  DummyJackServer& operator=(const DummyJackServer&) = delete;

  // Ends the server this fixture started with `signal`; SIGKILL leaves its
  // files in /dev/shm behind, as a crash does.
  void Kill(int signal) {
    if (pid_ <= 0) return;
    EndChild(pid_, signal);
    pid_ = -1;
  }

  // Starts the server (again, after Kill), first removing what a killed one
  // left, and waits for its files.
  void Start() {
    if (pid_ > 0) return;
    const std::string marker = "_" + JackTestServerName() + "_";
    std::error_code code;
    for (const auto& entry : std::filesystem::directory_iterator("/dev/shm", code)) {
      const std::string name = entry.path().filename().string();
      if (name.find(marker) != std::string::npos || name.ends_with("_" + JackTestServerName()))
        std::filesystem::remove(entry.path(), code);
    }
    const std::string rateText = std::to_string(rate_);
    pid_ = fork();
    if (pid_ == 0) {
      // A test ended from outside (a time-out) takes its server with it:
      // a server left behind holds one of the few places jackd allows.
      prctl(PR_SET_PDEATHSIG, SIGTERM);
      int log = open(output_.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
      dup2(log, 1);
      dup2(log, 2);
      // A long client time-out keeps slow (sanitised) clients connected.
      // Synchronous: in its default mode jackd begins each cycle on time
      // whether or not every client has finished the last one, and a client
      // the scheduler runs late (nothing here has real-time priority, and a
      // sanitised process is slow) reads a period its sender has already
      // refilled: it lacks the period, or reads a mix of two, or one twice,
      // or (RtMidi reading on past the events left) the same event over
      // again. Waiting for every client, the server gives each port every
      // period, in order.
      execl("/usr/bin/jackd", "jackd", "-n", JackTestServerName().c_str(), "--no-realtime", "-S", "-t", "20000",
            "-d", "dummy", "-r", rateText.c_str(), "-p", "1024", static_cast<char*>(nullptr));
      _exit(127);
    }
    // A busy machine can take many seconds to bring jackd up.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!JackTestServerListening() && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }

  // What the server this fixture started has written so far (why a client
  // could not join, for one).
  std::string Output() const {
    std::ifstream in(output_);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

 private:
  static int& Serial() {
    static int serial = 0;
    return serial;
  }

  int rate_;
  std::filesystem::path output_;
  pid_t pid_ = -1;
};

}  // namespace lvtest
