#pragma once
// The user-interface thread waiting for something it cannot go on without
// (the render thread's pass in progress): the windows keep painting and
// answering the window system while the user's input waits in the queue
// for after the wait, and the cursor shows that the program is busy.
//
// Nothing that runs in a slice may start a command, a second wait or a modal
// window: the caller that waits is still inside its own command. So, during
// a slice:
//   - drops are refused (the drag sees the drop turned down);
//   - what AfterBusyWait is given (posted boxes, display changes) is kept,
//     and run in the order given once the wait has ended;
//   - a close of a window that ends the program (HoldClosesDuringWaits) is
//     kept for after the wait; the window manager's close, which waits with
//     the user's input and comes after the wait, is kept too. Other windows'
//     closes are never held: a dialog ends by its close.

#include <functional>

class QWidget;

namespace window {

// One slice of such a wait: the busy cursor is shown, and what the window
// system and timers asked for is done, for a few milliseconds at most.
// Inside a slice (something it ran waits in its turn) this does nothing.
void BusyWaitSlice();

// The wait ended: the cursor goes back; what was kept runs later, from the
// event loop.
void BusyWaitDone();

// True while a slice runs on the calling thread.
bool InBusyWait();

// The window's close ends the program: one asked for during a wait (by the
// program or by the window manager) is made after it, from the top-level
// event loop, once the modal windows open by then have been closed as their
// Cancel does. The window's own close handler runs as for any close.
void HoldClosesDuringWaits(QWidget* window);

// On the user-interface thread: runs `action` now; asked during a wait, or
// while actions kept from one still wait for their turn, it is kept and run
// after the wait, from the event loop, in the order asked.
void AfterBusyWait(std::function<void()> action);

}  // namespace window
