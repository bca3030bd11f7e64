#pragma once
// The window system the program runs on, chosen before the application
// object is made.

namespace window {

// The output window presents into native X11 windows and finds the displays
// through RandR: the X11 platform is taken unless the performer named
// another in QT_QPA_PLATFORM (a Wayland session then runs it on XWayland).
// False, with one line told on stderr, when that platform's display cannot
// be opened; nothing has been made then, and the program ends.
bool ChooseWindowSystem();

}  // namespace window
