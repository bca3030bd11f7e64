/*
 * Tests the Options sheet's video page against two fake adapters. The adapter, resolution, depth
 * and rate lists must cascade from the performance's mode and from the user's choices, and the
 * adapter list must follow screens added and removed. Accept must store nothing bad when adapters
 * or modes are missing, and custom sizes must be shown, checked against the display's maximum
 * surface size and stored. Each test sets fields on the performance, opens the sheet on the video
 * page and drives controls by id. It then calls accept and checks the performance.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QGuiApplication>
#include <QTest>
#include <algorithm>
#include <functional>

#include "options/video_page.h"
#include "options_fixture.h"

namespace {

using optionstest::OptionsTest;
using ui::OptionsSheet;
using Strings = std::vector<std::string>;
using namespace ui::video_page;

class VideoPageTest : public OptionsTest {
 protected:
  // Screen 0 has a duplicate 640 x 480, 32 bpp, 60 Hz row and rows out of order; the first test
  // shows them collapsed into distinct sizes, depths and rates in first-seen order. Screen 1 has
  // one size at two rates.
  VideoPageTest() {
    display.AddAdapter("Screen 0", {{640, 480, 32, 60},
                                    {640, 480, 32, 75},
                                    {640, 480, 16, 60},
                                    {800, 600, 32, 60},
                                    {640, 480, 32, 60},
                                    {1024, 768, 32, 60}});
    display.AddAdapter("Screen 1", {{1280, 1024, 32, 60}, {1280, 1024, 32, 85}});
  }
  // Valid only after Open has built the sheet.
  ui::VideoPage& Page() const { return *static_cast<ui::VideoPage*>(sheet->Page(OptionsSheet::kVideoPage)); }
};

TEST_F(VideoPageTest, FillsTheModeCascadeForThePerformancesMode) {
  // 75 Hz is the second rate listed for 640 x 480 at 32 bpp, hence index 1 below.
  performance.refreshRate = 75;
  performance.workBuffers = 3;
  Open(OptionsSheet::kVideoPage);
  EXPECT_EQ((Strings{"Screen 0", "Screen 1"}), Items(kAdapterCombo));
  EXPECT_EQ((Strings{"640 x 480", "800 x 600", "1024 x 768"}), Items(kResolutionCombo));
  EXPECT_EQ((Strings{"32 bpp", "16 bpp"}), Items(kDepthCombo));
  EXPECT_EQ((Strings{"60 Hz", "75 Hz"}), Items(kRateCombo));
  EXPECT_EQ(1, Control<QComboBox>(kRateCombo)->currentIndex());
  EXPECT_EQ((Strings{"None", "1", "2", "3", "4"}), Items(kWorkBuffersCombo));
  // The index equals the buffer count because None takes index 0.
  EXPECT_EQ(3, Control<QComboBox>(kWorkBuffersCombo)->currentIndex());
  EXPECT_TRUE(Control<QRadioButton>(kConserveRadio)->isChecked());
  EXPECT_TRUE(Control<QCheckBox>(kHideCursorCheck)->isChecked());
  EXPECT_FALSE(Control<QLineEdit>(kCustomWidthEdit)->isEnabled());
  EXPECT_EQ("640", Control<QLineEdit>(kCustomWidthEdit)->text().toStdString());
}

TEST_F(VideoPageTest, ChoicesCascadeAndOkStoresThem) {
  Open(OptionsSheet::kVideoPage);
  Choose(kDepthCombo, 1);  // 16 bpp: 640 x 480 has only 60 Hz there
  EXPECT_EQ((Strings{"60 Hz"}), Items(kRateCombo));
  Choose(kResolutionCombo, 1);
  // Choosing a resolution changes the working width at once, before accept.
  EXPECT_EQ(800u, Page().WorkingWidth());
  EXPECT_EQ((Strings{"32 bpp"}), Items(kDepthCombo)) << "800 x 600 lists only its own depths";
  EXPECT_EQ(16u, Page().WorkingBits()) << "the working depth stays until a depth is chosen";
  Choose(kWorkBuffersCombo, 2);
  // Preserve, plus unticking the hide-cursor box that opened ticked, is what gives npw2 and hide 0
  // below.
  Click(kPreserveRadio);
  Click(kHideCursorCheck);
  // Accept takes the depth from the depth list's shown entry, 32 bpp, not from the working 16
  // bits, and the rate from the rate list's single entry.
  sheet->accept();
  EXPECT_EQ(800, performance.width);
  EXPECT_EQ(600, performance.height);
  EXPECT_EQ(32, performance.bitsPerPixel) << "what the depth list shows";
  EXPECT_EQ(60, performance.refreshRate);
  EXPECT_EQ(2, performance.workBuffers);
  EXPECT_EQ(0, performance.npw2);
  EXPECT_EQ(0, performance.hide);
  EXPECT_EQ(0, performance.cust);
  EXPECT_EQ(1, performance.modified);
}

// The open sheet's list follows the displays; the display chosen stays
// chosen by its name wherever it moves in the list, and while it is gone the
// first is.
TEST_F(VideoPageTest, TheOpenListFollowsDisplaysPluggedInAndOut) {
  // The second adapter is chosen, so its name must follow it when a new adapter is put in front.
  performance.displayAdapter = 1;
  Open(OptionsSheet::kVideoPage);
  // Installs change as the adapter hook and emits the given screen signal. It then waits, up to
  // qWaitFor's default timeout, for the adapter combo to show count entries, since the list only
  // changes once the sheet calls Refresh.
  auto plug = [this](void (QGuiApplication::*signal)(QScreen*), std::function<void()> change, size_t count) {
    display.plugged = std::move(change);
    (qGuiApp->*signal)(QGuiApplication::primaryScreen());
    EXPECT_TRUE(QTest::qWaitFor([&] { return Items(kAdapterCombo).size() == count; }));
  };
  plug(&QGuiApplication::screenAdded, [this] {
    display.AddAdapter("Screen 2", {{1920, 1080, 32, 60}});
    // Rotating puts the new adapter first and moves Screen 1 from index 1 to 2, so keeping the
    // choice by index would pick Screen 0.
    std::rotate(display.adapters.begin(), display.adapters.end() - 1, display.adapters.end());
  }, 3);
  EXPECT_EQ((Strings{"Screen 2", "Screen 0", "Screen 1"}), Items(kAdapterCombo));
  EXPECT_EQ("Screen 1", Control<QComboBox>(kAdapterCombo)->currentText().toStdString());
  EXPECT_EQ((Strings{"1280 x 1024"}), Items(kResolutionCombo)) << "the modes of the display chosen";
  // Popping the last adapter removes Screen 1; with the chosen name gone, index 0 is chosen and
  // its modes are listed.
  plug(&QGuiApplication::screenRemoved, [this] { display.adapters.pop_back(); }, 2);
  EXPECT_EQ((Strings{"Screen 2", "Screen 0"}), Items(kAdapterCombo));
  EXPECT_EQ(0, Control<QComboBox>(kAdapterCombo)->currentIndex());
  EXPECT_EQ((Strings{"1920 x 1080"}), Items(kResolutionCombo));
}

TEST_F(VideoPageTest, ANewAdapterShowsItsFirstSizeButKeepsTheWorkingSize) {
  performance.bitsPerPixel = 24;  // no adapter lists it
  performance.refreshRate = 50;
  Open(OptionsSheet::kVideoPage);
  // Screen 1 lists only its own sizes, but the working size stays 640 x 480, which it lacks, so
  // the depth and rate lists come out empty.
  Choose(kAdapterCombo, 1);
  EXPECT_EQ((Strings{"1280 x 1024"}), Items(kResolutionCombo));
  EXPECT_EQ(640u, Page().WorkingWidth());
  EXPECT_TRUE(Items(kDepthCombo).empty()) << "depths of the working size, which this adapter lacks";
  EXPECT_TRUE(Items(kRateCombo).empty());
  // The size comes from the resolution list's shown entry, 1280 x 1024, while the empty depth and
  // rate lists leave 24 and 50 as they were.
  sheet->accept();
  EXPECT_EQ(1, performance.displayAdapter);
  EXPECT_EQ(1280, performance.width);
  EXPECT_EQ(1024, performance.height);
  EXPECT_EQ(24, performance.bitsPerPixel) << "an empty list keeps the performance's value";
  EXPECT_EQ(50, performance.refreshRate);
}

TEST_F(VideoPageTest, WithoutAdaptersOrModesNothingGarbageIsStored) {
  // With no adapters, accept keeps the adapter index and mode as they were and still stores the
  // work buffer choice.
  display.adapters.clear();
  performance.displayAdapter = 1;
  Open(OptionsSheet::kVideoPage);
  Choose(kWorkBuffersCombo, 4);
  sheet->accept();
  EXPECT_EQ(1, performance.displayAdapter);
  EXPECT_EQ(640, performance.width);
  EXPECT_EQ(480, performance.height);
  EXPECT_EQ(32, performance.bitsPerPixel);
  EXPECT_EQ(60, performance.refreshRate);
  EXPECT_EQ(4, performance.workBuffers);

  // An adapter with no modes: its index is stored, but the mode stays 640 x 480 at 32 bits.
  display.AddAdapter("Headless", {});
  context.services.display = &display;
  Open(OptionsSheet::kVideoPage);
  Choose(kAdapterCombo, 0);
  sheet->accept();
  EXPECT_EQ(0, performance.displayAdapter);
  EXPECT_EQ(640, performance.width);
  EXPECT_EQ(32, performance.bitsPerPixel);

  // With no display service at all, the page still opens and accept leaves the width alone.
  context.services.display = nullptr;
  Open(OptionsSheet::kVideoPage);
  Click(kHideCursorCheck);
  sheet->accept();
  EXPECT_EQ(640, performance.width);
}

TEST_F(VideoPageTest, CustomSizeEnablesItsFieldsAndIsStored) {
  Open(OptionsSheet::kVideoPage);
  // Ticking custom enables both size fields and disables the resolution list.
  Click(kCustomCheck);
  EXPECT_TRUE(Control<QLineEdit>(kCustomWidthEdit)->isEnabled());
  EXPECT_TRUE(Control<QLineEdit>(kCustomHeightEdit)->isEnabled());
  EXPECT_FALSE(Control<QComboBox>(kResolutionCombo)->isEnabled());
  Type(kCustomWidthEdit, "720");
  // The leading space still parses, giving a height of 576.
  Type(kCustomHeightEdit, " 576");
  sheet->accept();
  EXPECT_EQ(QDialog::Accepted, sheet->result());
  EXPECT_EQ(720, performance.width);
  EXPECT_EQ(576, performance.height);
  EXPECT_EQ(1, performance.cust);
}

TEST_F(VideoPageTest, AShowAtASizeTheAdapterDoesNotListKeepsItAsTheCustomSize) {
  performance.width = 720;  // saved at a custom size; the project does not keep CUST
  performance.height = 576;
  Open(OptionsSheet::kVideoPage);
  // 720 x 576 is not in Screen 0's list, so the page opens with custom ticked and the fields
  // filled.
  EXPECT_TRUE(Control<QCheckBox>(kCustomCheck)->isChecked());
  EXPECT_TRUE(Control<QLineEdit>(kCustomWidthEdit)->isEnabled());
  EXPECT_EQ("720", Control<QLineEdit>(kCustomWidthEdit)->text().toStdString());
  EXPECT_EQ("576", Control<QLineEdit>(kCustomHeightEdit)->text().toStdString());
  EXPECT_FALSE(Control<QComboBox>(kResolutionCombo)->isEnabled());
  Choose(kWorkBuffersCombo, 2);  // the only change
  sheet->accept();
  EXPECT_EQ(720, performance.width);
  EXPECT_EQ(576, performance.height);
  EXPECT_EQ(0, performance.cust) << "only shown as custom: the show's flag (and its full screen) stays";
  EXPECT_EQ(2, performance.workBuffers);

  // Ticking the box again (off and on) makes it the show's custom size.
  Open(OptionsSheet::kVideoPage);
  // Unticking and ticking again is a user choice, and only that sets cust on accept.
  Click(kCustomCheck);
  Click(kCustomCheck);
  sheet->accept();
  EXPECT_EQ(1, performance.cust);

  // A listed size is shown on the list, as before.
  performance.width = 800;
  performance.height = 600;
  performance.cust = 0;
  Open(OptionsSheet::kVideoPage);
  EXPECT_FALSE(Control<QCheckBox>(kCustomCheck)->isChecked());
  EXPECT_EQ("800 x 600", Control<QComboBox>(kResolutionCombo)->currentText().toStdString());
}

TEST_F(VideoPageTest, ACustomSizeTypedAndConfirmedWithOkIsApplied) {
  performance.cust = 1;
  Open(OptionsSheet::kVideoPage);
  // Selecting all and typing replaces the text key by key, so the edit handlers run as they would
  // for a user, unlike Type.
  for (auto [id, text] : {std::pair{kCustomWidthEdit, "960"}, std::pair{kCustomHeightEdit, "540"}}) {
    QLineEdit* field = Control<QLineEdit>(id);
    field->selectAll();
    QTest::keyClicks(field, text);
  }
  sheet->accept();
  EXPECT_EQ(QDialog::Accepted, sheet->result());
  EXPECT_TRUE(context.Changed()) << "the display is rebuilt for the new size";
  EXPECT_EQ(960, performance.width);
  EXPECT_EQ(540, performance.height);
  EXPECT_EQ(1, performance.modified);
}

TEST_F(VideoPageTest, ACustomSizeTheDisplayCannotMakeIsRefusedWithAMessage) {
  display.maxSize = 4096;
  // Each pair is out of the 1 to maxSize range or does not parse: too large, one past 4096, zero,
  // not a number, negative, and empty.
  const char* refused[][2] = {{"70000", "480"}, {"4097", "480"}, {"0", "480"}, {"640", "abc"}, {"-640", "480"}, {"", "480"}};
  for (const auto& size : refused) {
    Open(OptionsSheet::kVideoPage);
    Click(kCustomCheck);
    Type(kCustomWidthEdit, size[0]);
    Type(kCustomHeightEdit, size[1]);
    // Counted before accept so exactly one new box is checked for each refused size.
    const size_t before = boxes.Boxes().size();
    sheet->accept();
    // A refused size keeps the dialog from being accepted.
    EXPECT_NE(QDialog::Accepted, sheet->result()) << size[0] << " x " << size[1];
    ASSERT_EQ(before + 1, boxes.Boxes().size());
    EXPECT_EQ("The custom resolution must be from 1 x 1 to 4096 x 4096.", boxes.Boxes().back().text);
    EXPECT_EQ("Custom Resolution", boxes.Boxes().back().caption);
    EXPECT_EQ(640, performance.width);
    EXPECT_EQ(0, performance.cust) << "nothing is applied while the sheet stays open";
  }

  // The bounds are inclusive: 4096 x 1 is applied.
  Open(OptionsSheet::kVideoPage);
  Click(kCustomCheck);
  Type(kCustomWidthEdit, "4096");
  Type(kCustomHeightEdit, "1");
  sheet->accept();
  EXPECT_EQ(4096, performance.width);
  EXPECT_EQ(1, performance.height);
}

}  // namespace
