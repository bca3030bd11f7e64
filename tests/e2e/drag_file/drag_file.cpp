// Another program's file dragged onto the program under test, as a file
// manager does it (XDND): a small window titled "lv drag source" starts the
// drag of the file named on its command line when the mouse is pressed in it
// and moved; the test moves the pointer and lets go with xdotool. It prints
// what the drop target answered ("accepted" or "refused") and ends.
#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>
#include <QWidget>
#include <cstdio>

namespace {

class DragSource final : public QWidget {
 public:
  explicit DragSource(QString path) : path_(std::move(path)) {
    setWindowTitle(QStringLiteral("lv drag source"));
    resize(120, 120);
  }

 protected:
  void mousePressEvent(QMouseEvent*) override { pressed_ = true; }
  void mouseMoveEvent(QMouseEvent*) override {
    if (!pressed_) return;
    pressed_ = false;
    auto* data = new QMimeData;
    data->setUrls({QUrl::fromLocalFile(path_)});
    auto* drag = new QDrag(this);
    drag->setMimeData(data);
    const Qt::DropAction action = drag->exec(Qt::CopyAction, Qt::CopyAction);
    std::printf("%s\n", action == Qt::IgnoreAction ? "refused" : "accepted");
    std::fflush(stdout);
    QApplication::quit();
  }

 private:
  QString path_;
  bool pressed_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc < 2) return 2;
  DragSource source(QString::fromLocal8Bit(argv[1]));
  source.move(0, 0);
  source.show();
  return QApplication::exec();
}
