/*
 * Compares byte by byte after A-Z folding, and texts of different lengths never match.
 */
#include "lv/ignoring_case.h"

namespace lv {

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  }
  return true;
}

}  // namespace lv
