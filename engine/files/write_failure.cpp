#include "files/write_failure.h"

#include <cstring>

namespace lv {

std::string WriteFailure::Reason() const {
  // Without a system error the data itself could not be put together.
  if (error == 0) return "The data could not be written whole";
  return std::strerror(error);
}

}  // namespace lv
