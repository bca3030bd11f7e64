/*
 * Puts the primary display first and the rest by left edge, then top edge, then name, and formats
 * a display's name, size and renderer as one line.
 */
#include "platform/gfx/displays.h"

#include <algorithm>
#include <tuple>

namespace gfx {

void OrderDisplays(std::vector<DisplayInfo>& displays) {
  if (displays.empty()) return;
  auto primary = std::find_if(displays.begin(), displays.end(), [](const DisplayInfo& d) { return d.primary; });
  if (primary == displays.end()) primary = displays.begin();
  // Moves only the primary to the front; when none is marked primary, the first display stays
  // first.
  std::rotate(displays.begin(), primary, primary + 1);
  std::stable_sort(displays.begin() + 1, displays.end(), [](const DisplayInfo& l, const DisplayInfo& r) {
    return std::tie(l.area.x, l.area.y, l.name) < std::tie(r.area.x, r.area.y, r.name);
  });
}

std::string DisplayDescription(const DisplayInfo& display, const std::string& renderer) {
  return display.name + " " + std::to_string(display.area.width) + "x" + std::to_string(display.area.height) + " (" +
         renderer + ")";
}

}  // namespace gfx
