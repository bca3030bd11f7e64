#include "platform/window/window_system.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

// Last: X11 defines macros (Bool, Status, None) that clash with other names.
#include <X11/Xlib.h>

namespace window {

namespace {

bool IsX11Platform(const char* platform) {
  // "xcb" alone or with its options ("xcb:display=...").
  return std::strncmp(platform, "xcb", 3) == 0 && (platform[3] == '\0' || platform[3] == ':');
}

}  // namespace

bool ChooseWindowSystem(int argc, char** argv) {
  // Qt's own options on the command line come before the environment.
  const char* platformOption = nullptr;
  const char* displayOption = nullptr;
  for (int i = 1; i + 1 < argc; ++i) {
    const std::string option = argv[i];
    if (option == "-platform" || option == "--platform") platformOption = argv[i + 1];
    if (option == "-display" || option == "--display") displayOption = argv[i + 1];
  }
  const char* asked = platformOption != nullptr ? platformOption : std::getenv("QT_QPA_PLATFORM");
  if (asked == nullptr || *asked == '\0') {
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    asked = "xcb";
  }
  // Another platform asked for by the performer is Qt's to open.
  if (!IsX11Platform(asked)) return true;
  // Qt would end with an abort (and a core dump) where it cannot connect.
  const char* name = displayOption != nullptr ? displayOption : std::getenv("DISPLAY");
  Display* display = XOpenDisplay(displayOption);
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
