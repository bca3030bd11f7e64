#pragma once
// A file the program could not write, and the system's reason for it, so
// the command that wrote it can tell the performer.
#include <string>

namespace lv {

struct WriteFailure {
  std::string file;
  // errno of the call that failed (open, write, sync, close, rename); 0 when
  // the system gave none.
  int error = 0;

  // The system's words for `error` ("No space left on device").
  std::string Reason() const;
};

}  // namespace lv
