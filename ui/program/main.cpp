// lorvan-gpu: the live video instrument. Takes no arguments.
//
// Test hook: with LV_DUMP_GEOMETRY set to a file name, the program writes the
// main dialog's visible controls and their screen places there shortly after
// start-up (the end-to-end layout check reads it).
#include <atomic>
#include <csignal>
#include <cstdlib>

#include <QApplication>
#include <QTimer>

#include "app/exit_watch.h"
#include "platform/sys/log.h"
#include "platform/window/application.h"
#include "platform/window/busy_wait.h"
#include "platform/window/modal_windows.h"
#include "platform/window/window_system.h"
#include "program.h"
#include "unasked_end.h"

namespace {
volatile std::sig_atomic_t terminateAsked = 0;
// The terminate request also reaches the exit watch, which ends the process
// should the user-interface thread be stuck and never answer it.
std::atomic<lv::ExitWatch*> exitWatch{nullptr};
}

int main(int argc, char** argv) {
  sys::Log("WinMain started");
  if (!window::ChooseWindowSystem(argc, argv)) {
    sys::Log("No display to show the program on");
    return EXIT_FAILURE;
  }
  window::Application application(argc, argv);
  app::Program program;
  if (!program.InitInstance()) return 0;
  // A terminate request closes the program as the main dialog's close does.
  exitWatch.store(&program.Exits());
  std::signal(SIGTERM, [](int) {
    terminateAsked = 1;
    if (lv::ExitWatch* watch = exitWatch.load()) watch->Terminate();
  });
  // The exit watch's heartbeat has a timer of its own: its slot opens no
  // window, so it fires inside the loop of every prompt and box too, among
  // them the save prompt the terminate slot's close opens (a timer does not
  // fire again while its own slot runs).
  bool closingOnRequest = false;  // the close of a terminate request is running (its prompt may be open)
  bool closeWithoutAsking = false;
  QTimer heartbeat;
  QObject::connect(&heartbeat, &QTimer::timeout, [&program, &closingOnRequest, &closeWithoutAsking] {
    program.Exits().Beat();
    if (!closingOnRequest) return;
    if (terminateAsked) {
      // A second request while the close of the first still asks: nobody is
      // there to answer, so the close goes on without asking, and the
      // changes the first prompt warned of are let go.
      terminateAsked = 0;
      if (!closeWithoutAsking) sys::Log("Terminate requested again: closing without saving the performance");
      closeWithoutAsking = true;
    }
    // The close's windows close as their Cancel does, one at a time, until
    // the close returns to the terminate slot.
    if (closeWithoutAsking && window::InNestedEventLoop() && !window::InBusyWait()) window::CloseInnermostModal();
  });
  heartbeat.start(100);
  QTimer terminateWatch;
  QObject::connect(&terminateWatch, &QTimer::timeout, [&program, &closingOnRequest, &closeWithoutAsking] {
    // A command waiting for a pass goes on first: the close, like every
    // close that ends the program, comes after the wait.
    if (!terminateAsked || window::InBusyWait()) return;
    // The close frees the plug-in libraries whose dialogs may be open, and
    // the objects their callers work on: it runs from the top-level event
    // loop only, once each modal window has been closed as its Cancel does
    // and its caller has gone on.
    if (window::InNestedEventLoop()) {
      window::CloseInnermostModal();
      return;
    }
    // Answered by this close: a save prompt the performer cancels keeps the
    // program open, and asks again only at the next request.
    terminateAsked = 0;
    closingOnRequest = true;
    program.Close();
    closingOnRequest = false;
    if (closeWithoutAsking) program.CloseUnsaved();
  });
  terminateWatch.start(100);
  // The X server going away, or exit() called by a library, ends the program
  // as a close does.
  app::CatchUnaskedEnds(program.Exits(), [&program](int code, const char* why) { program.EndUnasked(code, why); });
  sys::Log("Entering main message loop");
  const int code = application.Run();
  app::ReleaseUnaskedEnds();
  sys::Log("Main message loop ended");
  exitWatch.store(nullptr);  // armed by the close: it watches the destructors on its own
  return code;
}
