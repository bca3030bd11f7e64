/*
 * Turns dialog layout text into window::DialogTemplate values. Each line is split into tokens. The
 * first meaningful line must be a DIALOG header with width, height and a quoted caption. Every
 * later line describes one control by kind, id, position, size, optional quoted text and flags.
 * ParseDialogLayout walks the text line by line and reports the first bad line with its number.
 * LoadDialogLayouts feeds it every dialog-typed entry of a resource table and keeps what parses.
 */
#include "platform/window/kit/dialog_layout.h"

#include <charconv>

#include <cstring>
#include <vector>

#include "lv/ignoring_case.h"
#include "platform/sys/log.h"

namespace kit {
namespace {

using window::ControlKind;

struct KindName {
  const char* name;
  ControlKind kind;
};
// Kind names are matched by exact, case-sensitive comparison with an unquoted first token, so
// button or a quoted "BUTTON" does not start a control line.
constexpr KindName kKinds[] = {
    {"STATIC", ControlKind::kStatic},       {"BUTTON", ControlKind::kButton},
    {"CHECKBOX", ControlKind::kCheckBox},   {"RADIO", ControlKind::kRadioButton},
    {"GROUPBOX", ControlKind::kGroupBox},   {"EDIT", ControlKind::kEdit},
    {"COMBOBOX", ControlKind::kComboBox},   {"LISTBOX", ControlKind::kListBox},
    {"LISTVIEW", ControlKind::kListView},   {"SPIN", ControlKind::kSpin},
    {"SLIDER", ControlKind::kSlider},       {"HSCROLL", ControlKind::kHScrollBar},
    {"VSCROLL", ControlKind::kVScrollBar},  {"PROGRESS", ControlKind::kProgressBar},
};

struct FlagName {
  const char* name;
  unsigned style;
};
// Flag words come after the optional text and are ORed into the control's style; letter case
// matters here too.
constexpr FlagName kFlags[] = {
    {"default", window::kDefaultButton}, {"group", window::kGroup},       {"readonly", window::kReadOnly},
    {"multiline", window::kMultiLine},   {"disabled", window::kDisabled}, {"hidden", window::kHidden},
    {"number", window::kNumberOnly},
};

// quoted records whether the text stood between double quotes; that tells a caption from a word
// and keeps a quoted "5" from reading as a number.
struct Token {
  std::string text;
  bool quoted = false;
};

// Splits a line into words and quoted texts; false on an unclosed quote.
bool Tokenize(std::string_view line, std::vector<Token>* tokens) {
  // Example: EDIT 3 "a\"b" x gives EDIT, 3, the quoted text a"b, then x. A word stops at a quote,
  // so abc"d" gives the word abc followed by the quoted d.
  size_t i = 0;
  while (i < line.size()) {
    const char c = line[i];
    // '\r' counts as a blank, so lines ending in CRLF tokenize like LF lines.
    if (c == ' ' || c == '\t' || c == '\r') {
      ++i;
    } else if (c == '"') {
      Token token{"", true};
      for (++i;; ++i) {
        if (i >= line.size()) return false;
        if (line[i] == '"') break;
        // A backslash keeps the next character whatever it is. A backslash as the last character
        // is kept itself, and the missing closing quote then fails the line.
        if (line[i] == '\\' && i + 1 < line.size()) ++i;
        token.text += line[i];
      }
      ++i;
      tokens->push_back(std::move(token));
    } else {
      const size_t start = i;
      while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r' && line[i] != '"') ++i;
      tokens->push_back({std::string(line.substr(start, i - start)), false});
    }
  }
  return true;
}

// Accepts only an unquoted token that is wholly a decimal int: "12" and "-3" pass, while "12px",
// "+12" and values beyond int's range fail.
bool ToInt(const Token& token, int* value) {
  if (token.quoted) return false;
  const char* end = token.text.data() + token.text.size();
  const auto [ptr, ec] = std::from_chars(token.text.data(), end, *value);
  return ec == std::errc() && ptr == end;
}

// The caller passes at least one token. A control needs the kind and then five integers: id, x, y,
// width and height, in that order. Only the token right after them may be quoted text. Every
// further token must be a flag word or buddy=<int>, or the line is rejected.
bool ParseControl(const std::vector<Token>& tokens, window::ControlTemplate* control) {
  const KindName* kind = nullptr;
  for (const KindName& k : kKinds) {
    if (!tokens[0].quoted && tokens[0].text == k.name) kind = &k;
  }
  if (kind == nullptr || tokens.size() < 6) return false;
  control->kind = kind->kind;
  if (!ToInt(tokens[1], &control->id) || !ToInt(tokens[2], &control->x) || !ToInt(tokens[3], &control->y) ||
      !ToInt(tokens[4], &control->width) || !ToInt(tokens[5], &control->height)) {
    return false;
  }
  size_t next = 6;
  if (next < tokens.size() && tokens[next].quoted) control->text = tokens[next++].text;
  for (; next < tokens.size(); ++next) {
    const Token& flag = tokens[next];
    if (flag.quoted) return false;
    // rfind at position 0 tests for the prefix only. buddy=7 sets buddyId to 7, while buddy= or
    // buddy=x rejects the line.
    if (flag.text.rfind("buddy=", 0) == 0) {
      if (!ToInt({flag.text.substr(6), false}, &control->buddyId)) return false;
      continue;
    }
    const FlagName* found = nullptr;
    for (const FlagName& f : kFlags) {
      if (flag.text == f.name) found = &f;
    }
    if (found == nullptr) return false;
    control->style |= found->style;
  }
  return true;
}

}  // namespace

// Returns std::nullopt at the first bad line and writes "line N: reason" into *error when error is
// given. Lines count from 1, and blank and comment lines count too.
std::optional<window::DialogTemplate> ParseDialogLayout(int templateId, std::string_view text, std::string* error) {
  window::DialogTemplate layout;
  layout.id = templateId;
  bool haveHeader = false;
  int lineNumber = 0;
  auto fail = [&](const char* why) -> std::optional<window::DialogTemplate> {
    if (error != nullptr) *error = "line " + std::to_string(lineNumber) + ": " + why;
    return std::nullopt;
  };
  while (!text.empty()) {
    ++lineNumber;
    const size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    // With no further newline the rest is the last line. A trailing newline leaves the text empty,
    // so no extra empty line follows.
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    std::vector<Token> tokens;
    if (!Tokenize(line, &tokens)) return fail("unclosed quote");
    // An unquoted token is never empty, so text[0] exists; a first word starting with '#' makes
    // the line a comment.
    if (tokens.empty() || (!tokens[0].quoted && tokens[0].text[0] == '#')) continue;
    if (!haveHeader) {
      // The header is exactly four tokens, e.g. DIALOG 200 120 "Settings". Any other line before
      // it, a control line included, fails.
      if (tokens.size() != 4 || tokens[0].quoted || tokens[0].text != "DIALOG" || !ToInt(tokens[1], &layout.width) ||
          !ToInt(tokens[2], &layout.height) || !tokens[3].quoted) {
        return fail("expected DIALOG <width> <height> \"<caption>\"");
      }
      layout.caption = tokens[3].text;
      haveHeader = true;
      continue;
    }
    window::ControlTemplate control;
    if (!ParseControl(tokens, &control)) return fail("not a control");
    layout.controls.push_back(std::move(control));
  }
  // Text holding only blanks or comments yields no template.
  if (!haveHeader) return fail("no DIALOG line");
  return layout;
}

// A null table gives an empty set. Entries without a type or of another type are skipped, and the
// type is compared ignoring letter case. A layout that fails to parse is logged with its id and
// reason, and the remaining entries still load.
window::DialogTemplateSet LoadDialogLayouts(const sys::ResourceTable* module) {
  window::DialogTemplateSet layouts;
  if (module == nullptr) return layouts;
  for (size_t i = 0; i < module->count; ++i) {
    const sys::ResourceEntry& entry = module->entries[i];
    if (entry.type == nullptr || !lv::EqualIgnoringCase(entry.type, sys::kResourceDialog)) continue;
    const std::string_view text(reinterpret_cast<const char*>(entry.data), entry.size);
    std::string error;
    if (auto layout = ParseDialogLayout(int(entry.id), text, &error)) {
      layouts.Add(std::move(*layout));
    } else {
      sys::Log("Dialog layout %u: %s", entry.id, error.c_str());
    }
  }
  return layouts;
}

}  // namespace kit
