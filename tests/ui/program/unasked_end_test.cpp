// Ends the program does not ask for become its own end on the user-interface
// thread, whichever thread meets them. Each case runs in a child process of
// its own, whose end reports its code and reason on a pipe.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QTimer>
#include <QtGlobal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

#include "app/exit_watch.h"
#include "unasked_end.h"

namespace {

constexpr int kEndedOffset = 40;  // the program's end adds this to the code it is given

struct Ending {
  int status;
  std::string told;
};

// Forks a child that runs a QGuiApplication with unasked ends caught, or released first, and
// schedules body on its event loop. A caught end writes "code reason" to the pipe and exits with
// kEndedOffset plus the code. The parent closes its own write end, so reading stops only when the
// child's end is closed. It then reaps the child and returns its exit status and the text.
Ending RunChild(const std::function<void()>& body, bool released) {
  int pipeEnds[2];
  EXPECT_EQ(pipe(pipeEnds), 0);
  const pid_t child = fork();
  if (child == 0) {
    close(pipeEnds[0]);
    const int told = pipeEnds[1];
    int argc = 1;
    char name[] = "unasked_end_test";
    char* argv[] = {name, nullptr};
    QGuiApplication application(argc, argv);
    lv::ExitWatch watch(60000, [] { _exit(99); });
    app::CatchUnaskedEnds(watch, [told](int code, const char* why) {
      dprintf(told, "%d %s", code, why);
      // _exit runs no atexit handlers or static destructors, so the status is exactly the offset
      // plus the code.
      _exit(kEndedOffset + code);
    });
    if (released) app::ReleaseUnaskedEnds();
    QTimer::singleShot(0, &application, body);
    application.exec();
    // Reached only if the event loop returns, as in the warning case; _exit keeps the child from
    // going on into the parent's test code.
    _exit(0);
  }
  close(pipeEnds[1]);
  std::string told;
  char buffer[256];
  // Loops because a single read may return only part of the text.
  for (ssize_t got; (got = read(pipeEnds[0], buffer, sizeof buffer)) > 0;) told.append(buffer, static_cast<size_t>(got));
  close(pipeEnds[0]);
  int status = 0;
  EXPECT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status));
  return {WEXITSTATUS(status), told};
}

// Detached and never joined; whatever end the body triggers comes from a thread that is not the
// user-interface thread.
void OnAnotherThread(std::function<void()> body) { std::thread(std::move(body)).detach(); }

TEST(UnaskedEnds, BecomeTheProgramsEndOnTheUserInterfaceThread) {
  const std::string displayGone = "The display is gone: the program ends";
  const std::string exitCalled = "exit() was called: the program ends";
  const struct {
    const char* name;
    std::function<void()> body;
    bool released;
    int status;
    std::string told;
  } cases[] = {
      {"the connection broke", [] {
         qWarning("The X11 connection broke (error 1). Did the X11 server die?");
         std::exit(1);
       }, false, kEndedOffset + 1, "1 " + displayGone},
      {"the connection broke on another thread", [] {
         OnAnotherThread([] {
           qWarning("The X11 connection broke: I/O error (code 1)");
           std::exit(1);
         });
       }, false, kEndedOffset + 1, "1 " + displayGone},
      {"exit()", [] { std::exit(3); }, false, kEndedOffset + 3, "3 " + exitCalled},
      {"exit() on another thread", [] { OnAnotherThread([] { std::exit(5); }); }, false, kEndedOffset + 5,
       "5 " + exitCalled},
      {"another warning", [] {
         // A warning without the broken-connection text is ignored: the loop ends normally, with
         // status 0 and nothing told.
         qWarning("a warning of no consequence");
         QCoreApplication::exit(0);
       }, false, 0, ""},
      {"exit() once released", [] { std::exit(3); }, true, 3, ""},
  };
  for (const auto& c : cases) {
    const Ending ending = RunChild(c.body, c.released);
    EXPECT_EQ(ending.status, c.status) << c.name;
    EXPECT_EQ(ending.told, c.told) << c.name;
  }
}

}  // namespace
