#include "unasked_end.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QMetaObject>
#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>

#include <unistd.h>

#include "app/exit_watch.h"

namespace app {
namespace {

constexpr int kDisplayLostCode = EXIT_FAILURE;  // what Qt ends with
constexpr const char* kDisplayLost = "The display is gone: the program ends";
constexpr const char* kExitCalled = "exit() was called: the program ends";

std::atomic<bool> catching{false};
std::function<void(int, const char*)> endProgram;
lv::ExitWatch* exitWatch = nullptr;
std::thread::id userInterfaceThread;
xcb_connection_t* connection = nullptr;
QtMessageHandler previousHandler = nullptr;
bool ending = false;  // on the user-interface thread only

void EndProgram(int code, const char* why);

[[noreturn]] void WaitForTheEnd() {
  for (;;) pause();
}

void EndProgram(int code, const char* why) {
  if (std::this_thread::get_id() != userInterfaceThread) {
    // Going on would end the process here and now, before the files are
    // finished: this thread stops, and the user-interface thread ends it.
    exitWatch->Arm();
    QMetaObject::invokeMethod(qApp, [code, why] { EndProgram(code, why); }, Qt::QueuedConnection);
    WaitForTheEnd();
  }
  // A warning (or worse) met on the way out leaves the end in hand.
  if (ending) return;
  ending = true;
  endProgram(code, why);
  std::_Exit(code);
}

bool ConnectionBroken(const QString& message) {
  // Checked on the connection itself; the warning's words stand in when the
  // break was met on a connection of another thread first.
  return (connection != nullptr && xcb_connection_has_error(connection) != 0) ||
         message.startsWith(QLatin1String("The X11 connection broke"));
}

void OnMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (previousHandler != nullptr) {
    previousHandler(type, context, message);
  } else {
    std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
  }
  if (catching.load() && ConnectionBroken(message)) EndProgram(kDisplayLostCode, kDisplayLost);
}

// Registered once and never removed: it does nothing once released.
void OnExit(int status, void*) {
  if (catching.load()) EndProgram(status, kExitCalled);
}

}  // namespace

void CatchUnaskedEnds(lv::ExitWatch& watch, std::function<void(int code, const char* why)> end) {
  endProgram = std::move(end);
  exitWatch = &watch;
  userInterfaceThread = std::this_thread::get_id();
  if (auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()) connection = x11->connection();
  static const bool registered = [] {
    previousHandler = qInstallMessageHandler(OnMessage);
    on_exit(OnExit, nullptr);
    return true;
  }();
  (void)registered;
  catching.store(true);
}

void ReleaseUnaskedEnds() { catching.store(false); }

}  // namespace app
