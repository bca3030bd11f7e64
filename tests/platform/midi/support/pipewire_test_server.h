#pragma once
// A PipeWire daemon of the test's own standing in for a JACK server, as on
// most performers' machines: its own XDG_RUNTIME_DIR, no D-Bus, no sound
// card (the Dummy and Freewheel drivers), the clock rate the test chooses,
// and one virtual capture device ("Test source": its input ports are fed,
// its capture ports are recorded from). No session manager runs: links are
// made with jack_connect.
//
// The test process reaches it through PipeWire's libjack, which must be the
// one loaded: the test runs with LD_LIBRARY_PATH set to its folder (see
// lv_add_pipewire_test), never with the machine's libjack replaced. Child
// processes (jack_lsp, jack_connect, senders) get Environment().
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "end_child.h"

namespace lvtest {

// PipeWire's libjack folder on this machine ("" when pipewire-jack is missing).
inline std::string PipeWireJackFolder() {
  for (const char* folder : {"/usr/lib/x86_64-linux-gnu/pipewire-0.3/jack", "/usr/lib/aarch64-linux-gnu/pipewire-0.3/jack",
                             "/usr/lib64/pipewire-0.3/jack", "/usr/lib/pipewire-0.3/jack"})
    if (access((std::string(folder) + "/libjack.so.0").c_str(), R_OK) == 0) return folder;
  return "";
}

// Whether the libjack this process loaded is PipeWire's.
inline bool ProcessUsesPipeWireJack() {
  void* symbol = dlsym(RTLD_DEFAULT, "jack_client_open");
  Dl_info info{};
  if (symbol == nullptr || dladdr(symbol, &info) == 0 || info.dli_fname == nullptr) return false;
  return std::string(info.dli_fname).find("pipewire") != std::string::npos;
}

class PipeWireTestServer {
 public:
  // Writes the configuration and starts the daemon; Running() tells whether
  // it answers JACK clients. XDG_RUNTIME_DIR of this process is pointed at
  // the daemon's folder, so that its JACK clients join it.
  explicit PipeWireTestServer(int rate = 48000) : rate_(rate) {
    folder_ = std::filesystem::temp_directory_path() / ("lvpipewire" + std::to_string(getpid()) + "_" +
                                                        std::to_string(++Serial()));
    std::filesystem::create_directories(folder_ / "run");
    std::filesystem::permissions(folder_ / "run", std::filesystem::perms::owner_all);
    WriteConfig();
    setenv("XDG_RUNTIME_DIR", (folder_ / "run").c_str(), 1);
    // pipewire-jack joins the daemon of XDG_RUNTIME_DIR whatever server is named.
    unsetenv("JACK_DEFAULT_SERVER");
    Start();
  }
  ~PipeWireTestServer() {
    Stop();
    std::error_code code;
    std::filesystem::remove_all(folder_, code);
  }
  PipeWireTestServer(const PipeWireTestServer&) = delete;
  PipeWireTestServer& operator=(const PipeWireTestServer&) = delete;

  // Whether the machine has what the daemon needs.
  static bool Available() {
    return access("/usr/bin/pipewire", X_OK) == 0 && access("/usr/bin/pw-jack", X_OK) == 0 &&
           !PipeWireJackFolder().empty();
  }

  // Starts the daemon (again, after Stop) and waits until a JACK client
  // answers; false when it does not within a generous deadline.
  bool Start() {
    if (pid_ > 0) return running_;
    if (!Available()) return false;
    pid_ = fork();
    if (pid_ == 0) {
      prctl(PR_SET_PDEATHSIG, SIGTERM);  // a test ended from outside takes its daemon with it
      int log = open((folder_ / "pipewire.log").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
      int quiet = open("/dev/null", O_RDONLY);
      dup2(quiet, 0);
      dup2(log, 1);
      dup2(log, 2);
      execl("/usr/bin/pipewire", "pipewire", "-c", (folder_ / "pipewire.conf").c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!(running_ = RunJackTool({"jack_lsp"}) == 0) && std::chrono::steady_clock::now() < deadline) {
      if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
        pid_ = -1;
        return false;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return running_;
  }

  // Ends the daemon with `signal` (SIGKILL: it goes away as in a crash) and
  // waits for it.
  void Stop(int signal = SIGTERM) {
    if (pid_ <= 0) return;
    EndChild(pid_, signal);
    pid_ = -1;
    running_ = false;
  }

  bool Running() const { return running_; }
  int rate() const { return rate_; }

  // What the daemon has written so far, for a failed test to show.
  std::string Output() const {
    std::ifstream in(folder_ / "pipewire.log");
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  std::filesystem::path RuntimeFolder() const { return folder_ / "run"; }

  // The environment for a child JACK client of this daemon: the daemon's
  // runtime folder and PipeWire's libjack.
  std::vector<std::string> Environment() const {
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
      const std::string text = *entry;
      if (text.rfind("XDG_RUNTIME_DIR=", 0) == 0 || text.rfind("LD_LIBRARY_PATH=", 0) == 0 ||
          text.rfind("JACK_DEFAULT_SERVER=", 0) == 0)
        continue;
      environment.push_back(text);
    }
    environment.push_back("XDG_RUNTIME_DIR=" + RuntimeFolder().string());
    environment.push_back("LD_LIBRARY_PATH=" + PipeWireJackFolder());
    return environment;
  }

  // Runs a JACK tool (jack_lsp, jack_connect...) against the daemon and
  // returns its exit status (-1 when it could not run or took over 10 s).
  int RunJackTool(const std::vector<std::string>& arguments, std::string* output = nullptr) const {
    const std::filesystem::path out = folder_ / ("tool" + std::to_string(++Serial()) + ".out");
    const pid_t child = Spawn(arguments, out);
    if (child < 0) return -1;
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (waitpid(child, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > deadline) {
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
        return -1;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (output != nullptr) {
      std::ifstream in(out);
      output->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    std::error_code code;
    std::filesystem::remove(out, code);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // Starts a JACK client process of the daemon (its output to `output`, or
  // discarded); the caller ends it with kill and waitpid.
  pid_t Spawn(const std::vector<std::string>& arguments, const std::filesystem::path& output = "/dev/null") const {
    std::vector<std::string> environment = Environment();
    const pid_t child = fork();
    if (child != 0) return child;
    int quiet = open("/dev/null", O_RDONLY);
    int out = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(quiet, 0);
    dup2(out, 1);
    dup2(out, 2);
    std::vector<char*> argv;
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (std::string& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);
    execvpe(argv[0], argv.data(), envp.data());
    _exit(127);
  }

 private:
  static int& Serial() {
    static int serial = 0;
    return serial;
  }

  void WriteConfig() const {
    std::ofstream config(folder_ / "pipewire.conf");
    config << "context.properties = {\n"
              "  core.daemon = true\n"
              "  core.name = pipewire-0\n"
              "  support.dbus = false\n"
              "  default.clock.rate = " << rate_ << "\n"
              "  default.clock.allowed-rates = [ " << rate_ << " ]\n"
              "  default.clock.quantum = 1024\n"
              "  default.clock.min-quantum = 16\n"
              "  default.clock.max-quantum = 2048\n"
              "}\n"
              "context.spa-libs = {\n"
              "  audio.convert.* = audioconvert/libspa-audioconvert\n"
              "  support.* = support/libspa-support\n"
              "}\n"
              "context.modules = [\n"
              "  { name = libpipewire-module-protocol-native }\n"
              "  { name = libpipewire-module-metadata }\n"
              "  { name = libpipewire-module-spa-node-factory }\n"
              "  { name = libpipewire-module-client-node }\n"
              "  { name = libpipewire-module-client-device }\n"
              "  { name = libpipewire-module-adapter }\n"
              "  { name = libpipewire-module-link-factory }\n"
              "  { name = libpipewire-module-access }\n"
              "  { name = libpipewire-module-profiler }\n"
              "  { name = libpipewire-module-session-manager }\n"
              "]\n"
              "context.objects = [\n"
              "  { factory = spa-node-factory\n"
              "    args = { factory.name = support.node.driver node.name = Dummy-Driver\n"
              "             node.group = pipewire.dummy priority.driver = 20000 } }\n"
              "  { factory = spa-node-factory\n"
              "    args = { factory.name = support.node.driver node.name = Freewheel-Driver\n"
              "             priority.driver = 19000 node.group = pipewire.freewheel node.freewheel = true } }\n"
              "  { factory = adapter\n"
              "    args = { factory.name = support.null-audio-sink node.name = lvtest-source\n"
              "             node.description = \"Test source\" media.class = Audio/Source/Virtual\n"
              "             audio.position = [ FL FR ] audio.rate = " << rate_ << " object.linger = true\n"
              "             adapter.auto-port-config = { mode = dsp monitor = true control = false\n"
              "                                          position = preserve } } }\n"
              "]\n";
  }

  int rate_;
  std::filesystem::path folder_;
  pid_t pid_ = -1;
  bool running_ = false;
};

}  // namespace lvtest
