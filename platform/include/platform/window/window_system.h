#pragma once
// The window system the program runs on, chosen before the application
// object is made.

namespace window {

// The output window presents into native X11 windows and finds the displays
// through RandR: the X11 platform is taken unless the performer named
// another in QT_QPA_PLATFORM or with Qt's -platform option (a Wayland
// session then runs it on XWayland). Its display is Qt's -display option's,
// or DISPLAY's.
// False, with one line told on stderr, when that platform's display cannot
// be opened; nothing has been made then, and the program ends.
bool ChooseWindowSystem(int argc, char** argv);

}  // namespace window
