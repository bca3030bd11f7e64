#pragma once
// Ends of the process that the program does not ask for itself. Qt's X11
// support, on a broken connection to the X server, warns ("The X11
// connection broke ...") and calls exit(1), from whichever thread met the
// break; any library may call exit() too. Each becomes the program's own end
// on the user-interface thread, so what the performer keeps is finished
// first: the warning is caught before exit() runs (nothing is destroyed
// yet), any other exit() as it runs.
#include <functional>

namespace lv {
class ExitWatch;
}

namespace app {

// `end` runs on the user-interface thread with the code the process ends
// with and a line for the log; it does not return. Another thread that meets
// such an end hands it to the user-interface thread and waits there, the
// watch armed, for the process to end. Call from the user-interface thread.
void CatchUnaskedEnds(lv::ExitWatch& watch, std::function<void(int code, const char* why)> end);
// The program ends its own way from here on (its message loop has ended).
void ReleaseUnaskedEnds();

}  // namespace app
