#pragma once
// The displays of a window system as the adapters list them. Adapter 0 is
// the primary display, where programs expect the desktop to be; the others
// follow from left to right, then top to bottom, so that an adapter index a
// performer saved names the same display whatever order the server reports
// them in.
#include <string>
#include <vector>

#include "platform/gfx/graphics_system.h"

namespace gfx {

struct DisplayInfo {
  std::string name;  // the window system's: an output ("HDMI-1") or a monitor
  DisplayArea area;
  bool primary = false;
  std::vector<DisplayMode> modes;
};

// Puts the displays in adapter order. Where none is marked primary, the
// first the server lists stands in for it, as desktops take it.
void OrderDisplays(std::vector<DisplayInfo>& displays);

// What the adapter's entry reads: "VNC-1 1280x1024 (llvmpipe ...)".
std::string DisplayDescription(const DisplayInfo& display, const std::string& renderer);

}  // namespace gfx
