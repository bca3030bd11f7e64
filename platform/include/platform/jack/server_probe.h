#pragma once
// Whether a JACK server answers, asked of libjack itself: jackd and the
// servers standing in for it (PipeWire's libjack) alike. Files a server may
// keep in /dev/shm tell nothing: PipeWire keeps none, and a killed jackd
// leaves its own behind.
struct _jack_client;

namespace jack {

// Opens a client named `name` of the server a new client would join
// (JACK_DEFAULT_SERVER names it, as libjack reads it), never starting one;
// nullptr when none answers. libjack's error and information output is
// silenced for the process first: a missing server is an answer, not a
// fault to print on the console.
_jack_client* OpenClientQuietly(const char* name);

// Whether a server answers now: a client is opened and closed again.
bool ServerAnswers();

}  // namespace jack
