#include "platform/window/busy_wait.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QCursor>
#include <QDropEvent>
#include <QEvent>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QtGui/qguiapplication_platform.h>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <vector>
#include <xcb/xcb.h>

#include "platform/window/modal_windows.h"

// Everything here lives on the user-interface thread.
namespace window {
namespace {

constexpr int kSliceMs = 10;
// How often a kept close looks again whether the modal windows have gone.
constexpr int kCloseRetryMs = 100;

int sliceDepth = 0;
bool cursorShown = false;
std::vector<QPointer<QWidget>> holding;      // windows whose close ends the program
std::vector<QPointer<QWidget>> closesAsked;  // their closes kept for after the wait
bool closesPosted = false;
std::deque<std::function<void()>> kept;  // AfterBusyWait's actions, in order
bool runPosted = false;

bool Held(const QObject* object) {
  return std::any_of(holding.begin(), holding.end(), [object](const QPointer<QWidget>& w) { return w == object; });
}

void CarryOutCloses();

void PostCloses(int afterMs) {
  if (closesPosted || closesAsked.empty()) return;
  closesPosted = true;
  QTimer::singleShot(afterMs, qApp, CarryOutCloses);
}

void AskClose(QWidget* window) {
  if (std::none_of(closesAsked.begin(), closesAsked.end(), [window](const QPointer<QWidget>& w) { return w == window; }))
    closesAsked.emplace_back(window);
}

// The close ends the program, which frees what the callers of open modal
// windows work on: it is made from the top-level loop only, once each modal
// window has been closed as its Cancel does and its caller has gone on.
void CarryOutCloses() {
  closesPosted = false;
  if (closesAsked.empty()) return;
  if (sliceDepth > 0 || CloseInnermostModal() || InNestedEventLoop()) {
    PostCloses(kCloseRetryMs);
    return;
  }
  std::vector<QPointer<QWidget>> closes;
  closes.swap(closesAsked);
  for (const QPointer<QWidget>& widget : closes)
    if (widget != nullptr) widget->close();
}

void RunKept();

void PostKept() {
  if (runPosted || kept.empty()) return;
  runPosted = true;
  QTimer::singleShot(0, qApp, RunKept);
}

void RunKept() {
  runPosted = false;
  if (sliceDepth > 0 || kept.empty()) return;  // the wait's end posts again
  std::function<void()> action = std::move(kept.front());
  kept.pop_front();
  // The next one is posted first, as an ordinary queue would have it: a box
  // this one opens does not hold back a display change behind it.
  PostKept();
  action();
}

// During a slice: drops refused, the held windows' closes kept.
class SliceFilter final : public QObject {
 public:
  bool eventFilter(QObject* watched, QEvent* event) override {
    switch (event->type()) {
      case QEvent::DragEnter:
      case QEvent::DragMove:
      case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        drop->setDropAction(Qt::IgnoreAction);
        drop->ignore();
        return true;
      }
      case QEvent::Close:
        if (!Held(watched)) return false;
        event->ignore();
        AskClose(static_cast<QWidget*>(watched));
        return true;
      default: return false;
    }
  }
};

// The window manager's close counts as the user's input, so a slice leaves
// it queued; it comes with the rest of that input, ahead of anything else
// the window system sends, at the first full pass of the event loop after
// the wait. By then the caller may have opened a modal window, which would
// have the close of the window under it dropped: a close of a held window
// among that input (or, should a slice ever be handed one, in the slice) is
// kept here instead.
class WindowManagerCloses final : public QAbstractNativeEventFilter {
 public:
  explicit WindowManagerCloses(xcb_connection_t* connection)
      : protocols_(Atom(connection, "WM_PROTOCOLS")), deleteWindow_(Atom(connection, "WM_DELETE_WINDOW")) {}

  // True from a wait's end until something other than input has come.
  bool afterWait = false;

  bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
    if ((!afterWait && sliceDepth == 0) || type != "xcb_generic_event_t") return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    const uint8_t kind = event->response_type & 0x7f;
    if (kind == XCB_CLIENT_MESSAGE) {
      const auto* client = reinterpret_cast<const xcb_client_message_event_t*>(event);
      if (client->format == 32 && client->type == protocols_ && client->data.data32[0] == deleteWindow_) {
        for (const QPointer<QWidget>& window : holding) {
          if (window == nullptr || window->internalWinId() != client->window) continue;
          AskClose(window);
          if (sliceDepth == 0) PostCloses(0);
          return true;
        }
        return false;
      }
    }
    if (sliceDepth == 0 && !Input(kind)) afterWait = false;
    return false;
  }

 private:
  static bool Input(uint8_t kind) {
    return (kind >= XCB_KEY_PRESS && kind <= XCB_LEAVE_NOTIFY) || kind == XCB_GE_GENERIC;
  }

  static xcb_atom_t Atom(xcb_connection_t* connection, const char* name) {
    const xcb_intern_atom_cookie_t cookie = xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name);
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    const xcb_atom_t atom = reply != nullptr ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return atom;
  }

  const xcb_atom_t protocols_;
  const xcb_atom_t deleteWindow_;
};

// Made once per application, on the window system that has such closes.
WindowManagerCloses* windowManagerCloses = nullptr;
QCoreApplication* closesWatchedOn = nullptr;

void WatchWindowManagerCloses(QApplication* app) {
  if (closesWatchedOn == app) return;
  closesWatchedOn = app;
  windowManagerCloses = nullptr;
  auto* x11 = app->nativeInterface<QNativeInterface::QX11Application>();
  if (x11 == nullptr || x11->connection() == nullptr) return;
  // Lives as long as the application.
  windowManagerCloses = new WindowManagerCloses(x11->connection());
  app->installNativeEventFilter(windowManagerCloses);
  QObject::connect(app, &QObject::destroyed, [filter = windowManagerCloses] {
    if (windowManagerCloses == filter) windowManagerCloses = nullptr;
    closesWatchedOn = nullptr;
    delete filter;
  });
}

}  // namespace

bool InBusyWait() { return sliceDepth > 0; }

void BusyWaitSlice() {
  auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
  if (app == nullptr || sliceDepth > 0) return;
  if (!cursorShown) {
    cursorShown = true;
    QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
  }
  WatchWindowManagerCloses(app);
  ++sliceDepth;
  SliceFilter filter;
  app->installEventFilter(&filter);
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, kSliceMs);
  app->removeEventFilter(&filter);
  --sliceDepth;
}

void BusyWaitDone() {
  if (sliceDepth > 0) return;
  if (cursorShown) {
    cursorShown = false;
    QApplication::restoreOverrideCursor();
  }
  if (windowManagerCloses != nullptr) windowManagerCloses->afterWait = true;
  PostCloses(0);
  PostKept();
}

void HoldClosesDuringWaits(QWidget* window) {
  if (!Held(window)) holding.emplace_back(window);
}

void AfterBusyWait(std::function<void()> action) {
  if (sliceDepth == 0 && kept.empty()) {
    action();
    return;
  }
  kept.push_back(std::move(action));
  if (sliceDepth == 0) PostKept();
}

}  // namespace window
