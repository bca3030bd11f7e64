/*
 * Opens JACK clients without starting a server, with libjack's error and info messages silenced,
 * and tells whether a server answers by opening and closing one such client.
 */
#include "platform/jack/server_probe.h"

#include <jack/jack.h>

#include <mutex>

namespace jack {
namespace {

void Quiet(const char*) {}

}  // namespace

jack_client_t* OpenClientQuietly(const char* name) {
  static std::once_flag silenced;
  // The silencing handlers are process-wide, so they are installed once, before the first open.
  std::call_once(silenced, [] {
    jack_set_error_function(&Quiet);
    jack_set_info_function(&Quiet);
  });
  jack_status_t status{};
  // With JackNoStartServer, no running server gives null rather than a new server.
  return jack_client_open(name, JackNoStartServer, &status);
}

bool ServerAnswers() {
  jack_client_t* client = OpenClientQuietly("Lorvan GPU probe");
  if (client == nullptr) return false;
  jack_client_close(client);
  return true;
}

}  // namespace jack
