#pragma once
// Closing a JACK client, or a port or the activation of one, is a request
// that the server answers within a few of its cycles. A server busy with a
// client that left without closing (a synchronous server waits out its
// client timeout in the cycle that client never finished) answers none
// until it gives that client up, which can take longer than the program's
// end may. Such a close goes on on a thread of its own instead of holding
// up its caller.
#include <chrono>
#include <functional>

namespace jack {

// How long a close waits for its server.
inline constexpr std::chrono::milliseconds kCloseWait{1000};

// Runs `close` on a thread of its own and waits for it at most `bound`.
// True when it returned within the bound. Otherwise it goes on by itself
// with what it holds (so it must own everything it touches), ends when the
// server answers, or goes with the process.
bool CloseWithin(std::chrono::milliseconds bound, std::function<void()> close);

}  // namespace jack
