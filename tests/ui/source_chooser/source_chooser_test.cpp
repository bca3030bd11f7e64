// "Select a source" on real widgets: the other-sources list and its
// preselection, "Use This Source", a chosen file, and the file view's mode
// kept between openings.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "host/lorvane_host.h"
#include "modal_driver.h"
#include "non_utf8_folder.h"
#include "registry/plug_registry.h"
#include "source_chooser/source_chooser.h"
#include "test_kinds.h"

namespace {

using ui::SourceChooserDialog;

using lvtest::TestSourceKind;

class SourceChooserTest : public testing::Test {
 protected:
  // Registers one file kind and four other kinds, three of them named FrameBuffer, in the order
  // the others list shows them.
  SourceChooserTest() {
    registry.RegisterSourceKind(&images, nullptr);
    registry.RegisterSourceKind(&camera, nullptr);
    registry.RegisterSourceKind(&frames, nullptr);
    registry.RegisterSourceKind(&work1, nullptr);
    registry.RegisterSourceKind(&work2, nullptr);
  }

  // Asks for png files that must exist, with current as the source to preselect; the explicit
  // length keeps the zero separators and the double zero that ends the filter list.
  static lv::SourceDialogRequest Request(std::string current = "") {
    lv::SourceDialogRequest request;
    request.files.title = "Select a source";
    request.files.filter = std::string("Image Files\0*.png\0\0", 19);
    request.files.fileMustExist = true;
    request.currentSource = std::move(current);
    return request;
  }

  // The others list and Use This Source, found by their numeric object names.
  static QComboBox* Others(QDialog* dialog) { return dialog->findChild<QComboBox*>("1126"); }
  static QPushButton* UseThisSource(QDialog* dialog) { return dialog->findChild<QPushButton*>("1127"); }

  // The only kind registered with true in its second field, and the only one left out of the
  // others list.
  TestSourceKind images{"Images", true, false, {"png"}};
  // Named as the program's kinds are: one name for every kind of a sort.
  TestSourceKind camera{"Video Capture", false, false, {"Camera"}};
  TestSourceKind frames{"FrameBuffer", false, false, {"FrameBuffer"}};
  TestSourceKind work1{"FrameBuffer", false, false, {"Work 1"}};
  TestSourceKind work2{"FrameBuffer", false, false, {"Work 2"}};
  lv::PlugRegistry registry;
};

TEST_F(SourceChooserTest, ListsOnlyNonFileKindsAndPreselectsThePrefixWithItsColonAlone) {
  struct Case {
    const char* current;
    int selected;
  };
  // Only a listed prefix with exactly one trailing colon preselects, matched without regard to
  // case. An empty source, text after the colon, a missing or doubled colon fall back to index 0,
  // and Camera: selects index 0 on its own.
  for (const Case& c : {Case{"", 0}, Case{"FrameBuffer:", 1}, Case{"framebuffer:", 1}, Case{"FrameBuffer:2", 0},
                        Case{"FrameBuffer", 0}, Case{"FrameBuffer::", 0}, Case{"Camera:", 0}, Case{"Work 2:", 3},
                        Case{"work 1:", 2}, Case{"Work 1", 0}}) {
    SourceChooserDialog dialog(Request(c.current), &registry);
    QComboBox* others = Others(&dialog);
    ASSERT_EQ(others->count(), 4) << c.current;
    // Kinds sharing a name read apart by the prefix each opens.
    EXPECT_EQ(others->itemText(0).toStdString(), "Video Capture (Camera)");
    EXPECT_EQ(others->itemText(1).toStdString(), "FrameBuffer");
    EXPECT_EQ(others->itemText(2).toStdString(), "FrameBuffer (Work 1)");
    EXPECT_EQ(others->itemText(3).toStdString(), "FrameBuffer (Work 2)");
    EXPECT_EQ(others->currentIndex(), c.selected) << c.current;
    EXPECT_TRUE(UseThisSource(&dialog)->isEnabled());
  }
}

TEST_F(SourceChooserTest, WithoutOtherKindsSaysSoAndCannotBeUsed) {
  lv::PlugRegistry filesOnly;
  filesOnly.RegisterSourceKind(&images, nullptr);
  // A registry holding only the file kind and no registry at all both give just the placeholder
  // entry.
  for (const lv::PlugRegistry* kinds : std::vector<const lv::PlugRegistry*>{&filesOnly, nullptr}) {
    SourceChooserDialog dialog(Request(), kinds);
    ASSERT_EQ(Others(&dialog)->count(), 1);
    EXPECT_EQ(Others(&dialog)->currentText(), "No custom sources available");
    EXPECT_FALSE(UseThisSource(&dialog)->isEnabled());
    // Even a click that gets through chooses nothing.
    UseThisSource(&dialog)->setEnabled(true);
    QTest::mouseClick(UseThisSource(&dialog), Qt::LeftButton);
    EXPECT_TRUE(dialog.Answer().source.empty());
    EXPECT_FALSE(dialog.Answer().file);
  }
}

// Through the host, as a plug-in asks: the chosen kind comes back as its
// prefix and a colon, whatever its entry reads; Cancel gives nothing.
TEST_F(SourceChooserTest, HostReturnsTheChosenPrefixWithAColonOrNothing) {
  // The host gets the registry and a source dialog callback that runs the chooser on it.
  lv::LorvaneHost host{nullptr};
  host.registry.store(&registry);
  host.SetSourceDialog([this](const lv::SourceDialogRequest& request) { return ui::RunSourceChooser(request, &registry); });

  const char* answers[] = {"Camera:", "FrameBuffer:", "Work 1:", "Work 2:"};
  for (int index = 0; index < 4; ++index) {
    std::string preselected;
    // Runs on each opening of the modal chooser: records the preselected entry, then picks the
    // entry at index and clicks Use This Source.
    WhenModal<QDialog>([&preselected, index](QDialog* dialog) {
      preselected = Others(dialog)->currentText().toStdString();
      Others(dialog)->setCurrentIndex(index);
      QTest::mouseClick(UseThisSource(dialog), Qt::LeftButton);
    });
    // The current source FrameBuffer: preselects the plain FrameBuffer entry in every round,
    // whatever was chosen the round before.
    const char* chosen = host.SelectSource(nullptr, "FrameBuffer:");
    EXPECT_EQ(preselected, "FrameBuffer");
    ASSERT_NE(chosen, nullptr) << index;
    EXPECT_STREQ(chosen, answers[index]);
  }

  WhenModal<QDialog>([](QDialog* dialog) { dialog->reject(); });
  // A rejected dialog makes SelectSource return null.
  EXPECT_EQ(host.SelectSource(nullptr, "Camera:"), nullptr);
}

TEST_F(SourceChooserTest, AcceptingAFileAnswersTheFile) {
  QTemporaryDir folder;
  const QString path = folder.filePath("clip.png");
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.close();

  lv::SourceDialogRequest request = Request();
  // Starts the file view in the temporary folder, where selectFile can find the file.
  request.files.initialPath = path.toStdString();
  SourceChooserDialog dialog(request, &registry);
  dialog.Files()->selectFile(path);
  static_cast<QDialog*>(dialog.Files())->accept();  // as Open does
  ASSERT_TRUE(dialog.Answer().file);
  EXPECT_EQ(*dialog.Answer().file, path.toStdString());
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

// The current source's folder, whose name is not UTF-8 (no name Qt can
// hold), is where the list starts, and a file picked there is answered under
// the folder's own bytes.
TEST_F(SourceChooserTest, AFilePickedInAFolderWhoseNameIsNotUtf8KeepsItsBytes) {
  QTemporaryDir top;
  const NonUtf8Folder odd(top.path().toStdString());
  ASSERT_TRUE(odd.Made());
  const std::string& folder = odd.Path();
  std::ofstream(folder + "/old.png") << "old";
  std::ofstream(folder + "/new.png") << "new";

  lv::SourceDialogRequest request = Request(folder + "/old.png");
  request.files.initialPath = folder + "/old.png";
  SourceChooserDialog dialog(request, &registry);
  // Picked by its bare name, relative to the odd folder the view starts in.
  dialog.Files()->selectFile("new.png");
  static_cast<QDialog*>(dialog.Files())->accept();  // as Open does
  ASSERT_TRUE(dialog.Answer().file);
  // The answer joins the folder's raw bytes with the file name.
  EXPECT_EQ(*dialog.Answer().file, folder + "/new.png");
}

TEST_F(SourceChooserTest, TheFileViewModeChosenInOneOpeningStartsTheNext) {
  // Each round sets a mode in one dialog and checks it in a fresh one; the third round checks the
  // switch back to list mode.
  for (const char* button : {"listModeButton", "detailModeButton", "listModeButton"}) {
    {
      SourceChooserDialog dialog(Request(), &registry);
      auto* modeButton = dialog.Files()->findChild<QToolButton*>(button);
      ASSERT_NE(modeButton, nullptr);
      QTest::mouseClick(modeButton, Qt::LeftButton);
      // Rejected, not accepted, yet the mode still carries over to the next opening.
      dialog.reject();
    }
    SourceChooserDialog next(Request(), &registry);
    EXPECT_EQ(next.Files()->viewMode(),
              std::string(button) == "listModeButton" ? QFileDialog::List : QFileDialog::Detail);
    next.reject();
  }
}

}  // namespace
