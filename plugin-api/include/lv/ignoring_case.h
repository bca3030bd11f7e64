#pragma once
// Letter case ignored the one way the whole tree does it: A-Z and a-z only,
// whatever the locale. Names of files, kinds, devices and resources are
// bytes; the C library's folding follows LC_CTYPE, and in Turkish 'i' and
// 'I' are not cases of one letter, so "clip.avi" would not match "AVI".
#include <string_view>

namespace lv {

constexpr char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c; }
constexpr char AsciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - ('a' - 'A')) : c; }

// True when the texts have the same bytes once A-Z are folded to a-z.
bool EqualIgnoringCase(std::string_view a, std::string_view b);

}  // namespace lv
