#include "platform/window/window_system.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

// Last: X11 defines macros (Bool, Status, None) that clash with other names.
#include <X11/Xlib.h>

namespace window {

namespace {

bool IsX11Platform(const char* platform) {
  // "xcb" alone or with its options ("xcb:display=...").
  return std::strncmp(platform, "xcb", 3) == 0 && (platform[3] == '\0' || platform[3] == ':');
}

}  // namespace

bool ChooseWindowSystem() {
  const char* asked = std::getenv("QT_QPA_PLATFORM");
  if (asked == nullptr || *asked == '\0') {
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    asked = "xcb";
  }
  // Another platform asked for by the performer is Qt's to open.
  if (!IsX11Platform(asked)) return true;
  // Qt would end with an abort (and a core dump) where it cannot connect.
  const char* name = std::getenv("DISPLAY");
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    if (name == nullptr || *name == '\0')
      std::fprintf(stderr, "lorvan-gpu: no X display to show the program on (DISPLAY is not set)\n");
    else
      std::fprintf(stderr, "lorvan-gpu: the X display \"%s\" cannot be opened\n", name);
    return false;
  }
  XCloseDisplay(display);
  return true;
}

}  // namespace window
