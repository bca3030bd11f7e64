#pragma once
// The user-interface thread waiting for something it cannot go on without
// (the render thread's pass in progress): the windows keep painting and
// answering the window system while the user's input waits in the queue
// for after the wait, and the cursor shows that the program is busy.

namespace window {

// One slice of such a wait: the busy cursor is shown, and what the window
// system and timers asked for is done, for a few milliseconds at most. A
// window's close asked for meanwhile is made after the wait. Inside a slice
// (something it ran waits in its turn) this does nothing.
void BusyWaitSlice();

// The wait ended: the cursor goes back, and a close asked for during it is
// made, later, from the event loop.
void BusyWaitDone();

// True while a slice runs on the calling thread.
bool InBusyWait();

}  // namespace window
