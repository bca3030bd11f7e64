// The knob shelf: one knob per enabled parameter, the row's layout and
// scrolling, and knob changes reaching the patch and its bindings.
#include <QScrollBar>
#include <QTest>
#include <future>
#include <gtest/gtest.h>
#include <thread>

#include "knobs/knob_shelf.h"
#include "performance/note_slot.h"
#include "performer/performer.h"
#include "test_plug.h"

namespace {

// Parameters past the end of enabled count as enabled, so an empty vector enables them all.
class ShelfPlug final : public lvtest::TestPlug {
 public:
  ShelfPlug() : TestPlug(nullptr, "shelf") {}
  bool IsParamEnabled(int32_t i) override { return i >= static_cast<int32_t>(enabled.size()) || enabled[i]; }
  std::vector<bool> enabled;
};

// The fixture is a 300 by 80 view with a horizontal bar; the shelf has default sources and no
// performer.
struct ShelfTest : ::testing::Test {
  void SetUp() override {
    view.resize(300, 80);
    bar.setOrientation(Qt::Horizontal);
    shelf.Attach(&view, &bar);
    view.show();
  }
  // Each call builds a plug with params rows of range 0..100 and hands it to the slot, which then
  // owns it. The returned reference stays valid only while slot.patch holds that plug.
  ShelfPlug& Patch(int params) {
    auto plug = std::make_unique<ShelfPlug>();
    std::vector<lv::ParamInfo> rows;
    for (int i = 0; i < params; ++i) rows.push_back({0, 100, 0, 0, 0, "P", nullptr});
    plug->SetParams(rows);
    ShelfPlug& result = *plug;
    slot.patch = std::move(plug);
    slot.bindings.Attach(slot.patch.get());
    return result;
  }
  QWidget view;
  QScrollBar bar;
  ui::KnobShelf shelf{ui::KnobSources{}};
  lv::NoteSlot slot;
};

// With nothing enabled the row is 10 px wide, with no knob at index 0. The bar stays hidden
// because 10 px fits the 300 px view.
TEST_F(ShelfTest, NoEnabledParametersGiveACentredEmptyRow) {
  ShelfPlug& plug = Patch(3);
  plug.enabled = {false, false, false};
  shelf.Populate(&slot);
  EXPECT_EQ(shelf.ContentWidth(), 10);
  EXPECT_EQ(shelf.KnobOf(0), nullptr);
  EXPECT_FALSE(bar.isVisible());
}

// Ten knobs 44 px apart give 440 px, with the last one at 9 * 44 = 396. Scrolling right stops at
// 440 - 300 = 140, which shifts the row to -140 and is saved in the slot. A line left takes off
// one knob, giving 96, and a page of 300 clamps at 0.
TEST_F(ShelfTest, TenKnobsScrollWithinThe300PixelView) {
  Patch(10);
  shelf.Populate(&slot);
  EXPECT_EQ(shelf.ContentWidth(), 440);
  EXPECT_EQ(shelf.KnobOf(0)->x(), 0);
  EXPECT_EQ(shelf.KnobOf(9)->x(), 396);
  EXPECT_TRUE(bar.isVisible());
  EXPECT_EQ(bar.maximum() + bar.pageStep(), 440);  // Qt's range leaves the page out
  EXPECT_EQ(bar.pageStep(), 300);
  shelf.Scroll(window::ScrollCode::kRight, 0);
  EXPECT_EQ(shelf.ScrollPosition(), 140);
  EXPECT_EQ(shelf.Row()->x(), -140);
  EXPECT_EQ(slot.shelfScroll, 140u);
  shelf.Scroll(window::ScrollCode::kLineLeft, 0);
  EXPECT_EQ(shelf.ScrollPosition(), 96);
  shelf.Scroll(window::ScrollCode::kPageLeft, 0);
  EXPECT_EQ(shelf.ScrollPosition(), 0);

  // A rebuild for the slot shows its saved place on the bar and the row alike.
  shelf.Scroll(window::ScrollCode::kThumbTrack, 50);
  // Clearing the shelf puts the row back at 0, so the later -50 must come from the slot's saved
  // place.
  shelf.Populate(nullptr);
  EXPECT_EQ(shelf.Row()->x(), 0);
  shelf.Populate(&slot);
  EXPECT_EQ(shelf.ScrollPosition(), 50);
  EXPECT_EQ(bar.value(), 50);
  EXPECT_EQ(shelf.Row()->x(), -50);
}

// The knob for parameter 2 takes id 3, its title from the parameter name and its range and value
// from the parameter row. Its mode, LFO and channel come from the slot's bindings. Parameter 0's
// row differs from parameter 2's by a 0 where the other has 1 in its fourth field, and only
// parameter 2 wraps.
TEST_F(ShelfTest, KnobsCarryTheirParameterAndBinding) {
  ShelfPlug& plug = Patch(3);
  plug.enabled = {true, false, true};
  plug.params[2] = {-10, 10, 0, 1, 0, "Spin", nullptr};
  plug.values[2] = 7;
  slot.bindings.channel = 4;
  slot.bindings.records[2].source = lv::ParamBinding::LfoOutput;
  slot.bindings.records[2].lfo = 12;
  shelf.Populate(&slot);
  EXPECT_EQ(shelf.KnobOf(1), nullptr);
  ui::KnobControl* knob = shelf.KnobOf(2);
  ASSERT_NE(knob, nullptr);
  EXPECT_EQ(knob->Id(), 3);
  EXPECT_EQ(knob->windowTitle(), "Spin");
  EXPECT_EQ(knob->Mode(), ui::KnobControl::LfoSource);
  EXPECT_EQ(knob->LfoIndex(), 12);
  EXPECT_EQ(knob->Channel(), 4);
  EXPECT_EQ(knob->Min(), -10);
  EXPECT_EQ(knob->Max(), 10);
  EXPECT_EQ(knob->Value(), 7);
  EXPECT_TRUE(knob->Wraps());
  EXPECT_FALSE(shelf.KnobOf(0)->Wraps());
}

// A drag 40 px up raises the knob, and the plug's value follows it. Switching to Controller with a
// right click records the controller in the binding and calls SetParam exactly once more with the
// knob's new reading.
TEST_F(ShelfTest, TurningAndSwitchingAKnobReachThePatch) {
  ShelfPlug& plug = Patch(1);
  shelf.Populate(&slot);
  ui::KnobControl* knob = shelf.KnobOf(0);
  QTest::mousePress(knob, Qt::LeftButton, {}, QPoint(20, 40));
  QTest::mouseMove(knob, QPoint(20, 0));
  QTest::mouseRelease(knob, Qt::LeftButton, {}, QPoint(20, 0));
  EXPECT_GT(plug.values[0], 0);
  EXPECT_EQ(plug.values[0], knob->Value());

  const int calls = plug.setParamCalls;
  QTest::mouseClick(knob, Qt::RightButton, {}, QPoint(20, 40));
  EXPECT_EQ(slot.bindings.records[0].source, lv::ParamBinding::Controller);
  EXPECT_EQ(slot.bindings.records[0].controller, knob->ControllerIndex());
  EXPECT_EQ(plug.setParamCalls, calls + 1);
  EXPECT_EQ(plug.values[0], knob->Value());
}

}  // namespace

// Filled after a note by the program itself while a pass runs long: the
// shelf neither waits for the pass nor counts it as stuck; it fills itself
// once the pass has ended.
TEST_F(ShelfTest, AFillDuringALongPassNeitherWaitsNorRefusesAndComesOnceThePassEnds) {
  // The shelf here is tied to a performer whose UI thread is this one. Another thread holds the
  // frame lock until ended is set, and the held promise makes sure the lock is taken before
  // Populate runs. Populate must return with no knobs and without marking the performer as not
  // responding. Once the pass ends, qWaitFor runs the event loop (at most 60 s) until the deferred
  // fill has made the knobs.
  lv::Performer performer;
  performer.SetUserInterfaceThread(std::this_thread::get_id());
  QWidget otherView;
  otherView.resize(300, 80);
  ui::KnobShelf played{ui::KnobSources{}, &performer};
  played.Attach(&otherView, nullptr);
  Patch(3);
  std::promise<void> held;
  std::promise<void> ended;
  std::thread pass([&] {
    std::lock_guard frame(performer.FrameLock());
    held.set_value();
    ended.get_future().wait();
  });
  held.get_future().wait();
  played.Populate(&slot);
  EXPECT_EQ(played.KnobOf(0), nullptr);
  EXPECT_FALSE(performer.NotResponding());
  ended.set_value();
  pass.join();
  EXPECT_TRUE(QTest::qWaitFor([&] { return played.KnobOf(0) != nullptr; }, 60000));
  EXPECT_NE(played.KnobOf(2), nullptr);
  EXPECT_FALSE(performer.NotResponding());
}
