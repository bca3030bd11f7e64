#pragma once
// Where the window manager put the full-screen output window. Most put a
// full-screen window on the display it asks for; a tiling manager maps a
// new window on the display it has focused (sway then makes it full screen
// there, over the main dialog). The X server is asked, not Qt, which is not
// told of every move a manager makes (sway's XWayland windows). The verdict
// comes once the window is on the screen and has kept its place for a
// moment, or when it is still not shown after a while (put on a workspace
// nobody sees).
#include <QObject>
#include <QRect>
#include <QTimer>
#include <QWidget>
#include <functional>

namespace app {

class FullScreenLanding final : public QObject {
 public:
  // `landed` is told true when the window covers the area it was shown for,
  // false when it does not.
  FullScreenLanding(QWidget& window, std::function<void(bool landed)> landed);

  // The window has just been shown to cover `area` (global coordinates).
  void Watch(const QRect& area);
  // The window is hidden: no verdict comes.
  void Stop();
  bool Watching() const { return watching_; }

 private:
  void Look();

  QWidget& window_;
  std::function<void(bool)> landed_;
  QRect area_;
  bool watching_ = false;
  QRect seen_;     // where the window was at the last look, while on the screen
  int sameFor_ = 0;  // looks in a row that found it there
  int looks_ = 0;
  QTimer look_;
};

}  // namespace app
