/*
 * Tests the window layer's file dialogs, colour picker, clipboard and font list against real Qt
 * widgets. Each dialog test hands WhenModal a lambda for a Qt dialog type, and that lambda checks
 * what the request became (title, name filters, preselected file, file mode, colours) and then
 * accepts or rejects. The call under test then runs and its return value is checked. Filters are
 * NUL-separated name and pattern pairs ending in an empty entry, and Qt shows each pair as "Name
 * (patterns)".
 */
#include <gtest/gtest.h>

#include <QColorDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <filesystem>
#include <fstream>

#include <sys/stat.h>

#include "modal_driver.h"
#include "non_utf8_folder.h"
#include "platform/window/clipboard.h"
#include "platform/window/common_dialogs.h"
#include "platform/window/fonts.h"

namespace {

using namespace std::string_literals;

TEST(FileDialogs, SaveAddsTheDefaultExtensionAndShowsTheFilter) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  window::FileDialogRequest request;
  request.title = "Capture MIDI";
  // The s suffix keeps the embedded NULs in the string; without it the filter would end after its
  // first name.
  request.filter = "Lorvane MIDI capture\0*.midicap\0\0"s;
  request.initialPath = (folder.path() + "/Performance.midicap").toStdString();
  request.defaultExtension = "midicap";
  request.overwritePrompt = true;
  request.pathMustExist = true;
  WhenModal<QFileDialog>([](QFileDialog* dialog) {
    EXPECT_EQ(dialog->windowTitle(), "Capture MIDI");
    EXPECT_EQ(dialog->nameFilters(), QStringList{"Lorvane MIDI capture (*.midicap)"});
    // The file part of initialPath comes up as the preselected name.
    EXPECT_EQ(dialog->selectedFiles().value(0).section('/', -1), "Performance.midicap");
    dialog->selectFile("take2");
    static_cast<QDialog*>(dialog)->accept();  // QFileDialog hides its accept
  });
  // "take2" was typed without an extension, so defaultExtension is appended in the chosen folder,
  // giving folder/take2.midicap.
  const auto chosen = window::GetSaveFileName(request);
  ASSERT_TRUE(chosen.has_value());
  EXPECT_EQ(*chosen, (folder.path() + "/take2.midicap").toStdString());
}

TEST(FileDialogs, OpenGivesTheChosenFileAndNothingOnCancel) {
  QTemporaryDir folder;
  QFile file(folder.path() + "/clip.avi");
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.close();
  window::FileDialogRequest request;
  request.title = "Select a source";
  // Two pairs: "AVIs" with one pattern, and "Images" whose patterns joined by ';' appear in Qt
  // joined by a space.
  request.filter = "AVIs\0*.avi\0Images\0*.bmp;*.png\0\0"s;
  request.filterIndex = 2;
  request.initialPath = folder.path().toStdString();
  request.fileMustExist = true;
  WhenModal<QFileDialog>([](QFileDialog* dialog) {
    EXPECT_EQ(dialog->selectedNameFilter(), "Images (*.bmp *.png)");
    EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFile);
    dialog->selectNameFilter("AVIs (*.avi)");
    dialog->selectFile("clip.avi");
    static_cast<QDialog*>(dialog)->accept();  // QFileDialog hides its accept
  });
  EXPECT_EQ(window::GetOpenFileName(request), (folder.path() + "/clip.avi").toStdString());

  WhenModal<QFileDialog>([](QFileDialog* dialog) { dialog->reject(); });
  // A rejected dialog gives nullopt, not an empty string.
  EXPECT_EQ(window::GetOpenFileName(request), std::nullopt);
}

// Qt holds no name that is not UTF-8; such names still go in and come back
// as their own bytes: a folder the dialog shows and answers in, and a
// suggested file name kept as it is (whose replacement is asked, as Qt asks
// for the names it can see).
TEST(FileDialogs, NamesThatAreNotUtf8ComeBackAsTheirOwnBytes) {
  QTemporaryDir top;
  const NonUtf8Folder odd(top.path().toStdString());
  ASSERT_TRUE(odd.Made());
  const std::string& folder = odd.Path();
  const std::string kept = folder + "/take\xE9.LVP";
  // The file must already exist so that accepting its name unchanged raises the overwrite
  // question.
  std::ofstream(kept) << "old";
  std::ofstream(folder + "/clip.avi") << "clip";

  window::FileDialogRequest request;
  request.filter = "Lorvan Performance\0*.LVP\0\0"s;
  request.defaultExtension = "LVP";
  request.initialPath = kept;
  request.overwritePrompt = true;
  // Accepting unchanged keeps kept. Since that file exists and overwritePrompt is set, a
  // QMessageBox follows, and answering Yes returns the path byte for byte.
  WhenModal<QFileDialog>([](QFileDialog* dialog) { static_cast<QDialog*>(dialog)->accept(); });
  bool asked = false;
  WhenModal<QMessageBox>([&asked](QMessageBox* box) {
    asked = true;
    box->button(QMessageBox::Yes)->click();
  });
  EXPECT_EQ(window::GetSaveFileName(request), kept);
  EXPECT_TRUE(asked);

  WhenModal<QFileDialog>([](QFileDialog* dialog) {
    dialog->selectFile("new");
    static_cast<QDialog*>(dialog)->accept();
  });
  // A typed name in the non-UTF-8 folder still gets defaultExtension appended: folder/new.LVP.
  EXPECT_EQ(window::GetSaveFileName(request), folder + "/new.LVP");

  // Clears every field, so the earlier filter, extension and overwrite prompt do not reach the
  // open call.
  request = {};
  request.initialPath = folder;
  request.fileMustExist = true;
  WhenModal<QFileDialog>([](QFileDialog* dialog) {
    dialog->selectFile("clip.avi");
    static_cast<QDialog*>(dialog)->accept();
  });
  EXPECT_EQ(window::GetOpenFileName(request), folder + "/clip.avi");
}

TEST(ColourDialog, StartsFromTheColourAndKeepsTheCustomTable) {
  std::array<window::ColourRef, 16> custom{};
  // Shows in Qt as QColor(0x99, 0x66, 0x33): red sits in the low byte and blue in the third.
  custom[0] = 0x00336699;
  window::ColourRequest request;
  request.initial = 0x000000FF;  // red in the low byte
  request.customColours = &custom;
  WhenModal<QColorDialog>([](QColorDialog* dialog) {
    EXPECT_EQ(dialog->currentColor(), QColor(255, 0, 0));
    EXPECT_EQ(QColorDialog::customColor(0), QColor(0x99, 0x66, 0x33));
    // A custom colour changed inside the dialog is copied back into the caller's table, so
    // custom[1] reads 0x00030201.
    QColorDialog::setCustomColor(1, QColor(1, 2, 3));
    dialog->setCurrentColor(QColor(0x10, 0x20, 0x30));
    static_cast<QDialog*>(dialog)->accept();  // QFileDialog hides its accept
  });
  // The chosen QColor(0x10, 0x20, 0x30) comes back as 0x00302010, using the same byte order as the
  // initial colour.
  EXPECT_EQ(window::ChooseColour(request), window::ColourRef{0x00302010});
  EXPECT_EQ(custom[1], window::ColourRef{0x00030201});

  WhenModal<QColorDialog>([](QColorDialog* dialog) { dialog->reject(); });
  // Cancelling gives nullopt.
  EXPECT_EQ(window::ChooseColour(request), std::nullopt);
}

TEST(Clipboard, TextRoundTrips) {
  window::SetClipboardText("12.5");
  EXPECT_EQ(window::GetClipboardText(), "12.5");
}

TEST(Fonts, FamiliesAreListed) { EXPECT_FALSE(window::ListFontFamilies().empty()); }

}  // namespace
