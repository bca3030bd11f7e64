// The order and the names of the adapter entries made from a window
// system's displays.
#include "platform/gfx/displays.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using gfx::DisplayInfo;

// Builds a 1280×1024 display at (x, y). Only the name, place and primary flag differ between
// cases.
DisplayInfo At(const char* name, int32_t x, int32_t y, bool primary = false) {
  DisplayInfo display;
  display.name = name;
  display.area = gfx::DisplayArea{x, y, 1280, 1024};
  display.primary = primary;
  return display;
}

// Display names in vector order, for comparing orders.
std::vector<std::string> Names(const std::vector<DisplayInfo>& displays) {
  std::vector<std::string> names;
  for (const DisplayInfo& display : displays) names.push_back(display.name);
  return names;
}

// The primary goes first, or else the first listed stands in for it. The rest follow by place,
// with ties broken by name, so X comes before Y at (1280, 0).
TEST(OrderDisplays, ThePrimaryComesFirstThenTheOthersByPlace) {
  struct Case {
    const char* what;
    std::vector<DisplayInfo> listed;  // in the server's order
    std::vector<std::string> ordered;
  } cases[] = {
      {"projector made primary", {At("VNC-0", 0, 0), At("VNC-1", 1280, 0, true)}, {"VNC-1", "VNC-0"}},
      {"panel primary, listed last", {At("HDMI-1", 1280, 0), At("eDP-1", 0, 0, true)}, {"eDP-1", "HDMI-1"}},
      {"none primary: the first listed stands in",
       {At("B", 1280, 0), At("C", 0, 1024), At("A", 0, 0)},
       {"B", "A", "C"}},
      {"the same place: by name",
       {At("P", 0, 0, true), At("Y", 1280, 0), At("X", 1280, 0), At("Z", -1280, 0)},
       {"P", "Z", "X", "Y"}},
      {"one display", {At("screen", 0, 0)}, {"screen"}},
      {"none", {}, {}},
  };
  // OrderDisplays sorts the vector in place.
  for (Case& c : cases) {
    gfx::OrderDisplays(c.listed);
    EXPECT_EQ(Names(c.listed), c.ordered) << c.what;
  }
}

// The same three displays given in reverse must come out in the same order.
TEST(OrderDisplays, TheOrderDoesNotDependOnTheServersOrder) {
  std::vector<DisplayInfo> one{At("L", 0, 0, true), At("M", 1280, 0), At("R", 2560, 0)};
  std::vector<DisplayInfo> other{At("R", 2560, 0), At("M", 1280, 0), At("L", 0, 0, true)};
  gfx::OrderDisplays(one);
  gfx::OrderDisplays(other);
  EXPECT_EQ(Names(one), Names(other));
}

// The expected form is name, width×height, then the renderer string in parentheses.
TEST(DisplayDescription, NamesTheDisplayAndItsSizeBesideTheRenderer) {
  DisplayInfo display = At("VNC-1", 1280, 0);
  display.area.height = 800;
  EXPECT_EQ(gfx::DisplayDescription(display, "llvmpipe (LLVM 15.0.6, 256 bits)"),
            "VNC-1 1280x800 (llvmpipe (LLVM 15.0.6, 256 bits))");
}

}  // namespace
