#include "platform/window/busy_wait.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QEventLoop>
#include <QPointer>
#include <QWidget>
#include <vector>

namespace window {
namespace {

constexpr int kSliceMs = 10;

int sliceDepth = 0;  // on the user-interface thread only
bool cursorShown = false;
std::vector<QPointer<QWidget>> closesAsked;

// Keeps a window's close (the window manager's close button) for after the
// wait: the close ends the program, which the waiting caller still uses.
class CloseKeeper final : public QObject {
 public:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::Close || !watched->isWidgetType()) return false;
    auto* widget = static_cast<QWidget*>(watched);
    if (!widget->isWindow()) return false;
    event->ignore();
    closesAsked.emplace_back(widget);
    return true;
  }
};

}  // namespace

bool InBusyWait() { return sliceDepth > 0; }

void BusyWaitSlice() {
  auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
  if (app == nullptr || sliceDepth > 0) return;
  if (!cursorShown) {
    cursorShown = true;
    QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
  }
  ++sliceDepth;
  CloseKeeper keeper;
  app->installEventFilter(&keeper);
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, kSliceMs);
  app->removeEventFilter(&keeper);
  --sliceDepth;
}

void BusyWaitDone() {
  if (sliceDepth > 0) return;
  if (cursorShown) {
    cursorShown = false;
    QApplication::restoreOverrideCursor();
  }
  std::vector<QPointer<QWidget>> closes;
  closes.swap(closesAsked);
  for (const QPointer<QWidget>& widget : closes) {
    if (widget != nullptr) QMetaObject::invokeMethod(widget.data(), &QWidget::close, Qt::QueuedConnection);
  }
}

}  // namespace window
