#pragma once
// Third-party JACK clients for the tests that feed and record a real server
// (jackd, or PipeWire through its libjack): they run as child processes with
// this process's environment, which names the test's server.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace servertest {

inline bool HasTool(const char* path) { return access(path, X_OK) == 0; }

// Starts a client, its output to `output`; the caller ends it with Stop (or
// waits with Wait).
inline pid_t Spawn(const std::vector<std::string>& arguments, const std::string& output = "/dev/null") {
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  pid_t pid = -1;
  if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

// Whether the client has ended, waiting for it up to `limit`.
inline bool Wait(pid_t pid, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (waitpid(pid, nullptr, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

inline void Stop(pid_t pid) {
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  if (!Wait(pid, std::chrono::seconds(10))) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
}

// A tool's standard output (jack_lsp, jack_connect); a tool that has not
// ended after ten seconds (a client that cannot reach a busy server can
// wait on it for ever) is ended, and gives what it wrote so far.
inline std::string Run(const std::string& command) {
  std::string output;
  if (FILE* pipe = popen(("timeout -s KILL 10 " + command + " 2>/dev/null").c_str(), "r")) {
    char chunk[512];
    size_t n;
    while ((n = fread(chunk, 1, sizeof chunk, pipe)) > 0) output.append(chunk, n);
    pclose(pipe);
  }
  return output;
}

// The server's ports whose full names contain `part`, in jack_lsp's order.
inline std::vector<std::string> Ports(const std::string& part) {
  std::vector<std::string> ports;
  std::istringstream lines(Run("jack_lsp"));
  for (std::string line; std::getline(lines, line);)
    if (line.find(part) != std::string::npos) ports.push_back(line);
  return ports;
}

// Waits, up to a generous deadline, until `count` ports containing `part`
// exist; returns them (fewer on time-out).
inline std::vector<std::string> AwaitPorts(const std::string& part, size_t count) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  std::vector<std::string> ports;
  while ((ports = Ports(part)).size() < count && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  return ports;
}

inline bool Connected(const std::string& from, const std::string& to) {
  std::istringstream lines(Run("jack_lsp -c '" + from + "'"));
  for (std::string line; std::getline(lines, line);)
    if (line.find(to) != std::string::npos) return true;
  return false;
}

// Connects the ports and waits, up to a generous deadline, until the
// server lists the connection; a tool that could not reach a busy server is
// run again.
inline bool Connect(const std::string& from, const std::string& to) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  for (;;) {
    Run("jack_connect '" + from + "' '" + to + "'");
    if (Connected(from, to)) return true;
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

}  // namespace servertest
