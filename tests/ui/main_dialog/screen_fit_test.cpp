// The main dialog on the screen it opens on: in each common desktop font it
// fits a 1024 x 768 screen with room for a title bar and a panel, its texts
// whole and its controls apart; on a shorter screen the patch list gives up
// rows, never below its fewest, and takes them back on a taller one.
#include <QAbstractButton>
#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>

#include "main_dialog/screen_fit.h"
#include "main_dialog_fixture.h"
#include "text_fit.h"

namespace {

using uitest::MainDialogTest;

const QRect kLaptop(0, 0, 1024, 768);

class ScreenFit : public MainDialogTest {
 protected:
  // With keyboard play on, so that its hint and field are laid out too.
  void ShowWithKeyboardPlay() {
    NewPerformance();
    dialog->show();
    static_cast<QAbstractButton*>(dialog->Item(ids::kUseKeyboard))->click();
    QApplication::processEvents();
  }
  QWidget& List() { return dialog->List(); }
  int Bottom(int id) { return dialog->Item(id)->geometry().bottom(); }
};

// At the sizes desktops set (9 points, KDE's 10), as the dialog is built:
// without the program's own output area, which only takes height away.
TEST_F(ScreenFit, FitsALaptopScreenInEveryDesktopFont) {
  const QFont before = QApplication::font();
  for (const char* family : {"DejaVu Sans", "Noto Sans", "Cantarell", "Liberation Sans"}) {
    for (int points : {9, 10}) {
      const std::string what = std::string(family) + " " + std::to_string(points) + " pt";
      QFont font = before;
      font.setFamily(family);
      font.setPointSize(points);
      QApplication::setFont(font);
      ASSERT_EQ(QFontInfo(font).family(), family) << "the tests' fonts hold " << family;
      dialog = std::make_unique<ui::MainDialog>(Services());
      dialog->AttachToPerformer();
      ShowWithKeyboardPlay();
      for (const QRect& available : {kLaptop, QRect(0, 0, 1024, 768 - 44)}) {
        dialog->FitToScreen(kLaptop, available);
        EXPECT_LE(dialog->height(), ui::WindowRoom(kLaptop, available)) << what;
        EXPECT_LE(dialog->width(), kLaptop.width()) << what;
      }
      EXPECT_GE(List().height(), ui::ListHeightForRows(dialog->List(), ui::MainDialog::kFewestRows)) << what;
      for (const std::string& fault : uitest::DialogTextFaults(dialog->centralWidget())) {
        ADD_FAILURE() << what << ": " << fault;
      }
      dialog.reset();
    }
  }
  QApplication::setFont(before);
}

TEST_F(ScreenFit, TheListGivesUpRowsOnAShortScreenAndTakesThemBack) {
  const QRect tall(0, 0, 1920, 1200);
  ShowWithKeyboardPlay();
  dialog->FitToScreen(tall, tall);
  const int fullList = List().height();
  const int fullDialog = dialog->height();
  const int shelfBelowList = dialog->Item(ids::kKnobShelf)->y() - Bottom(ids::kPatchList);

  const QRect shortScreen(0, 0, 1024, 600);
  dialog->FitToScreen(shortScreen, shortScreen);
  const int fewest = ui::ListHeightForRows(dialog->List(), ui::MainDialog::kFewestRows);
  EXPECT_LT(List().height(), fullList);
  EXPECT_GE(List().height(), fewest);
  EXPECT_TRUE(dialog->height() <= ui::WindowRoom(shortScreen, shortScreen) || List().height() == fewest)
      << "the list gives up all it may before the dialog stands over the screen";
  EXPECT_EQ(dialog->Item(ids::kKnobShelf)->y() - Bottom(ids::kPatchList), shelfBelowList)
      << "the knob shelf moves up with the list's bottom";
  EXPECT_LE(Bottom(ids::kKnobShelfScroll), dialog->centralWidget()->height());
  EXPECT_TRUE(uitest::DialogTextFaults(dialog->centralWidget()).empty());

  // Too short for the fewest rows: the list keeps them.
  const QRect tiny(0, 0, 640, 400);
  dialog->FitToScreen(tiny, tiny);
  EXPECT_EQ(List().height(), fewest);

  dialog->FitToScreen(tall, tall);
  EXPECT_EQ(List().height(), fullList);
  EXPECT_EQ(dialog->height(), fullDialog);
}

}  // namespace
