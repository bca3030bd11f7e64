// A command waiting for a pass keeps the windows answering, and nothing that
// runs in the wait's slices starts a command, a wait or a modal window:
// drops are refused, posted boxes and kept actions come after the wait in
// order, the program's own window closes after it, and a dialog's close is
// never held.
#include "platform/window/busy_wait.h"

#include <gtest/gtest.h>

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDialog>
#include <QDropEvent>
#include <QMimeData>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <string>
#include <vector>

#include "fake_prompts.h"
#include "platform/window/message_box.h"

namespace {

using namespace window;

// A few slices of a wait, then its end.
void Wait(int slices = 20) {
  for (int i = 0; i < slices; ++i) BusyWaitSlice();
}

// The program's own window: its close ends the program.
class MainWindow final : public QWidget {
 public:
  std::vector<bool> closesInWait;  // one entry per close handled

 protected:
  void closeEvent(QCloseEvent* event) override {
    closesInWait.push_back(InBusyWait());
    event->accept();
  }
};

TEST(BusyWait, ADialogEndedDuringTheWaitCloses) {
  // A plug-in's dialog that ends itself by a timer while a command it
  // started waits: its close is its own, never held.
  QDialog dialog;
  dialog.show();
  QTimer::singleShot(0, &dialog, [&] { dialog.reject(); });
  Wait();
  EXPECT_FALSE(dialog.isVisible()) << "the dialog's close was swallowed";
  BusyWaitDone();
}

TEST(BusyWait, TheProgramsCloseDuringTheWaitComesAfterItAndClosesTheModalWindowsFirst) {
  MainWindow main;
  HoldClosesDuringWaits(&main);
  main.show();
  QTimer::singleShot(0, &main, [&] { main.close(); });
  Wait();
  EXPECT_TRUE(main.isVisible());
  EXPECT_TRUE(main.closesInWait.empty()) << "the close ran inside the wait";
  BusyWaitDone();
  // The command goes on and opens its own dialog: the close asked during
  // the wait ends it as its Cancel does, then closes the program's window.
  QDialog command(&main);
  EXPECT_EQ(command.exec(), QDialog::Rejected);
  EXPECT_TRUE(QTest::qWaitFor([&] { return !main.isVisible(); }, 5000));
  EXPECT_EQ(main.closesInWait, std::vector<bool>{false});
}

TEST(BusyWait, DropsDuringTheWaitAreRefused) {
  // A file dragged from another program: entering, then dropped.
  struct Target final : QWidget {
    int entered = 0;
    int drops = 0;
    void dragEnterEvent(QDragEnterEvent* event) override {
      ++entered;
      event->acceptProposedAction();
    }
    void dropEvent(QDropEvent* event) override {
      ++drops;
      event->acceptProposedAction();
    }
  } target;
  target.setAcceptDrops(true);
  target.show();
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile("/tmp/clip.avi")});
  auto drag = [&] {
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&target, &enter);
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&target, &drop);
    return enter.isAccepted() || drop.isAccepted();
  };
  bool accepted = true;
  QTimer::singleShot(0, &target, [&] { accepted = drag(); });
  Wait();
  BusyWaitDone();
  EXPECT_EQ(target.entered + target.drops, 0) << "the drag reached the window inside the wait";
  EXPECT_FALSE(accepted);

  // Outside a wait the same drag is taken.
  EXPECT_TRUE(drag());
  EXPECT_EQ(target.entered, 1);
}

TEST(BusyWait, PostedBoxesAndKeptActionsRunAfterTheWaitInOrder) {
  FakePrompts prompts;
  std::vector<std::string> order;
  prompts.answer = kIdOk;
  auto box = [&](const char* text) {
    PostMessageBox({nullptr, text, "Device Lost", MessageBoxButtons::kOk, MessageBoxIcon::kWarning, 0},
                   [&order, text](MessageBoxResult) { order.push_back(text); });
  };
  box("first");
  QTimer::singleShot(0, [&] {
    AfterBusyWait([&] { order.push_back("display change"); });
    box("second");
  });
  Wait();
  EXPECT_TRUE(prompts.Boxes().empty()) << "a box opened inside the wait";
  EXPECT_TRUE(order.empty());
  // A second wait before the kept ones had their turn keeps them still.
  BusyWaitDone();
  Wait();
  EXPECT_TRUE(order.empty());
  BusyWaitDone();
  // Asked now, behind the kept ones: it waits for its turn too.
  AfterBusyWait([&] { order.push_back("after"); });
  EXPECT_TRUE(QTest::qWaitFor([&] { return order.size() == 4; }, 5000));
  EXPECT_EQ(order, (std::vector<std::string>{"first", "display change", "second", "after"}));

  // Nothing kept and no wait: at once.
  AfterBusyWait([&] { order.push_back("now"); });
  EXPECT_EQ(order.back(), "now");
}

}  // namespace
