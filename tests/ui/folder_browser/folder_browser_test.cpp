/*
 * Tests ui::FolderBrowser over a small temporary tree with a folder outside its root. The tests
 * cover the sorted listing of subfolders, opening a folder from the list or from a typed path, and
 * what OK and Cancel answer. They also check that a root confines Back, typed paths and the start
 * folder, that names which are not UTF-8 keep their bytes, that Enter only browses when the
 * browser is shown, and that wildcards are removed from the edit.
 */
#include "folder_browser/folder_browser.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

#include <filesystem>

namespace {

// root/
//   a/ a1/
//   b/
//   bc/   (a sibling whose name starts with "b")
class FolderBrowserTest : public testing::Test {
 protected:
  FolderBrowserTest() {
    QDir top(dir.path());
    top.mkpath("root/a/a1");
    top.mkpath("root/b");
    top.mkpath("root/bc");
    top.mkpath("outside");
    // Cleaned so it compares equal to the paths the browser shows and answers.
    root = QDir::cleanPath(dir.path() + "/root");
  }
  // QTemporaryDir cannot see a name that is not UTF-8, so cannot remove it.
  ~FolderBrowserTest() override { std::filesystem::remove_all(dir.path().toStdString()); }
  // Paths under the root are cleaned, so `At("a/../a")` would give the same string as `At("a")`.
  std::string At(const QString& relative) const { return QDir::cleanPath(root + "/" + relative).toStdString(); }
  // The list's texts in row order, for comparing with the expected sorted names.
  static QStringList Rows(const ui::FolderBrowser& browser) {
    QStringList rows;
    for (int i = 0; i < browser.List().count(); ++i) rows << browser.List().item(i)->text();
    return rows;
  }

  // Holds the tree; the destructor removes it by bytes, since names that are not UTF-8 are created
  // under it.
  QTemporaryDir dir;
  QString root;
};

TEST_F(FolderBrowserTest, ListsSubfoldersSortedAndOpensThemFromTheList) {
  ui::FolderBrowser browser(root.toStdString(), "");
  EXPECT_EQ(QStringList({"a", "b", "bc"}), Rows(browser));
  EXPECT_EQ(root, browser.PathLine().text());

  browser.List().setCurrentRow(0);
  browser.OpenSelected();
  EXPECT_EQ(At("a"), browser.CurrentFolder());
  EXPECT_EQ(QStringList({"a1"}), Rows(browser));
}

// Selecting row 1 already writes that folder into the path line, and OK answers it. Cancel answers
// the start exactly as passed, with its unclean "a/../a" left unresolved.
TEST_F(FolderBrowserTest, OkAnswersTheSelectedSubfolderAndCancelTheStartAsPassed) {
  {
    ui::FolderBrowser browser(root.toStdString(), "");
    browser.List().setCurrentRow(1);
    EXPECT_EQ(At("b"), browser.PathLine().text().toStdString());
    browser.accept();
    EXPECT_EQ(At("b"), browser.Path());
  }
  {
    const std::string start = (root + "/a/../a").toStdString();  // not clean on purpose
    ui::FolderBrowser browser(start, "");
    browser.List().setCurrentRow(0);
    browser.reject();
    EXPECT_EQ(start, browser.Path());
  }
}

// Back stops at the root, and a typed ".." above it leaves the folder unchanged. "rootx" and "bc"
// are refused even though they start with "root" and "b" as strings. A start outside the root is
// moved to the root.
TEST_F(FolderBrowserTest, TheRootConfinesBackTypedPathsAndTheStart) {
  ui::FolderBrowser browser(At("a"), root.toStdString());
  QTest::mouseClick(&browser.BackButton(), Qt::LeftButton);
  EXPECT_EQ(root.toStdString(), browser.CurrentFolder());
  browser.Back();
  EXPECT_EQ(root.toStdString(), browser.CurrentFolder());

  browser.Edit().setText(QDir(root).filePath(".."));
  browser.GoToTypedPath();
  EXPECT_EQ(root.toStdString(), browser.CurrentFolder());
  // A sibling that only shares the root's name as a string prefix.
  EXPECT_FALSE(browser.Navigate((dir.path() + "/rootx").toStdString()));
  ui::FolderBrowser inB(At("b"), At("b"));
  EXPECT_FALSE(inB.Navigate(At("bc")));

  ui::FolderBrowser outside((dir.path() + "/outside").toStdString(), root.toStdString());
  EXPECT_EQ(root.toStdString(), outside.CurrentFolder());
}

TEST_F(FolderBrowserTest, TypedPathsResolveRelativeOrAbsoluteElseNothingChanges) {
  ui::FolderBrowser browser(root.toStdString(), "");
  struct Case {
    QString typed;
    std::string expected;
  } cases[] = {
      {"a", At("a")},
      {"a1", At("a/a1")},
      {"missing", At("a/a1")},
      {QString::fromStdString(At("bc")), At("bc")},
  };
  // The cases run in order on one browser. So "a1" resolves under a, which the first case opened.
  // "missing" leaves a/a1 in place, and an absolute path is taken as is. The edit is emptied after
  // each Return.
  for (const Case& c : cases) {
    QTest::keyClicks(&browser.Edit(), c.typed);
    QTest::keyClick(&browser.Edit(), Qt::Key_Return);
    EXPECT_EQ(c.expected, browser.CurrentFolder()) << c.typed.toStdString();
    EXPECT_TRUE(browser.Edit().text().isEmpty());
  }
}

// A folder whose name is not UTF-8 (Qt can hold no such name) is started
// in, listed, opened and answered under its own bytes.
TEST_F(FolderBrowserTest, FoldersWhoseNamesAreNotUtf8KeepTheirBytes) {
  const std::string odd = At("a") + "/bad\xFF\xFE dir";
  ASSERT_EQ(mkdir(odd.c_str(), 0700), 0);
  ASSERT_EQ(mkdir((odd + "/inner\xE9").c_str(), 0700), 0);
  ui::FolderBrowser browser(odd, "");
  EXPECT_EQ(odd, browser.CurrentFolder());
  // Only "inner\xE9" lies inside, so that is the single row.
  ASSERT_EQ(browser.List().count(), 1);
  browser.List().setCurrentRow(0);
  browser.accept();
  EXPECT_EQ(odd + "/inner\xE9", browser.Path());

  ui::FolderBrowser fromAbove(At("a"), "");
  // The row shows the name as Qt decodes the bytes, yet opening it reaches the exact bytes on
  // disk.
  EXPECT_EQ(QStringList({"a1", QString::fromUtf8("bad\xFF\xFE dir")}), Rows(fromAbove));
  fromAbove.List().setCurrentRow(1);
  fromAbove.OpenSelected();
  EXPECT_EQ(odd, fromAbove.CurrentFolder());
  fromAbove.Back();
  EXPECT_EQ(At("a"), fromAbove.CurrentFolder());
}

// Shown, as the performer meets it: Enter in the edit and in the list
// browses, and only OK ends the browser.
TEST_F(FolderBrowserTest, EnterBrowsesAndNeverEndsTheShownBrowser) {
  ui::FolderBrowser browser(root.toStdString(), "");
  browser.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&browser));
  QTest::keyClicks(&browser.Edit(), "a");
  QTest::keyClick(&browser.Edit(), Qt::Key_Return);
  EXPECT_EQ(At("a"), browser.CurrentFolder());
  EXPECT_TRUE(browser.isVisible());
  browser.List().setCurrentRow(0);
  QTest::keyClick(&browser.List(), Qt::Key_Return);
  EXPECT_EQ(At("a/a1"), browser.CurrentFolder());
  EXPECT_TRUE(browser.isVisible());
  // Neither Return ended the dialog, so its result is still Rejected.
  EXPECT_EQ(QDialog::Rejected, browser.result());
}

TEST_F(FolderBrowserTest, WildcardsAreRemovedAsTyped) {
  ui::FolderBrowser browser(root.toStdString(), "");
  // "?" and "*" are dropped as they are typed, leaving "sub".
  QTest::keyClicks(&browser.Edit(), "su?b*");
  EXPECT_EQ("sub", browser.Edit().text());
}

}  // namespace
